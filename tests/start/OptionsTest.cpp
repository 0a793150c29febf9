/*
 * Feeds command lines, folders and server addresses to the start-up code and checks the results,
 * including how a refusal is worded. Command lines go through parse(), which adds the program's
 * name and fills a new Options, so a value seen there is a default or comes from that command
 * line. Tables hold the accepted and refused cases, and a failing row doesn't stop the rows after
 * it. The folder tests share a fixture that gives them a directory on disk and removes it
 * afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "start/Options.hpp"

namespace {

using tolvane::start::Options;

// Takes the vector by value, so putting the program's name in front leaves the caller's table as
// it was. The name stands where main's argv[0] would, so a test lists just the arguments a player
// would type.
bool parse(std::vector<const char*> args, Options& out, std::string& error) {
    args.insert(args.begin(), "tolvane");
    return tolvane::start::parseOptions(static_cast<int>(args.size()), args.data(), out, error);
}

// frames and seed are optionals: no value means not given, which for the seed differs from a given
// 0. The default window is half the screen in both directions, 540x960 for 1080x1920.
TEST(Options, DefaultsWithoutArguments) {
    Options o;
    std::string error;
    ASSERT_TRUE(parse({}, o, error)) << error;
    EXPECT_EQ(o.screenWidth, 1080);
    EXPECT_EQ(o.screenHeight, 1920);
    EXPECT_EQ(o.windowWidth, 540);
    EXPECT_EQ(o.windowHeight, 960);
    EXPECT_EQ(o.fps, 60);
    EXPECT_FALSE(o.headless);
    EXPECT_FALSE(o.frames.has_value());
    EXPECT_FALSE(o.seed.has_value());
    EXPECT_TRUE(o.scene.empty());
    EXPECT_EQ(o.autoplay, 0);
}

struct Good {
    std::vector<const char*> args;
    // A predicate instead of an expected value, because the rows look at fields of different
    // types.
    std::function<bool(const Options&)> holds;
    const char* what;
};

// A value may follow as its own argument or after an equals sign. The large seed is 2^64 - 1, the
// highest 64-bit value, so reading it as signed or through a double would lose it. Comparing an
// optional with a number is false while it is empty, so seed 0 passes when it was really stored,
// not when it was left out.
TEST(Options, AcceptsEveryOptionInBothSpellings) {
    const Good cases[] = {
        {{"--size", "1080x2220"},
         [](const Options& o) { return o.screenWidth == 1080 && o.screenHeight == 2220; },
         "size"},
        {{"--size=1200x2000"},
         [](const Options& o) { return o.screenWidth == 1200 && o.screenHeight == 2000; },
         "size="},
        {{"--window", "300x500"},
         [](const Options& o) { return o.windowWidth == 300 && o.windowHeight == 500; },
         "window"},
        {{"--data-dir", "some/dir"}, [](const Options& o) { return o.dataDir == "some/dir"; }, "data-dir"},
        {{"--seed", "18446744073709551615"},
         [](const Options& o) { return o.seed == 18446744073709551615ull; },
         "seed"},
        {{"--seed=0"}, [](const Options& o) { return o.seed == 0u; }, "seed 0"},
        {{"--scene", "MainMenu"}, [](const Options& o) { return o.scene == "MainMenu"; }, "scene"},
        {{"--headless"}, [](const Options& o) { return o.headless; }, "headless"},
        {{"--frames", "12"}, [](const Options& o) { return o.frames == 12; }, "frames"},
        {{"--fps", "30"}, [](const Options& o) { return o.fps == 30; }, "fps"},
        {{"--screenshot", "out.png"}, [](const Options& o) { return o.screenshot == "out.png"; }, "screenshot"},
        {{"--verbose"}, [](const Options& o) { return o.verbose; }, "verbose"},
        {{"--renderer", "software"}, [](const Options& o) { return o.renderer == "software"; }, "renderer"},
        {{"--help"}, [](const Options& o) { return o.help; }, "help"},
        {{"--version"}, [](const Options& o) { return o.version; }, "version"},
        {{"--record", "a.rec"}, [](const Options& o) { return o.record == "a.rec"; }, "record"},
        {{"--replay", "a.rec"}, [](const Options& o) { return o.replay == "a.rec"; }, "replay"},
        {{"--autoplay", "3"}, [](const Options& o) { return o.autoplay == 3; }, "autoplay"},
        {{"--size", "10x10", "--size", "20x30"},
         [](const Options& o) { return o.screenWidth == 20 && o.screenHeight == 30; },
         "last wins"},
    };
    for (const Good& c : cases) {
        // A new Options for this row, so that a flag set by an earlier row can't make it pass.
        Options o;
        std::string error;
        EXPECT_TRUE(parse(c.args, o, error)) << c.what << ": " << error;
        EXPECT_TRUE(c.holds(o)) << c.what;
    }
}

// The rows cover malformed sizes, numbers out of range or not whole, missing and empty values, a
// value given to a plain flag, unknown arguments, and recording together with replaying.
TEST(Options, RejectsBadCommandLinesWithOneLineNamingTheOption) {
    const std::vector<std::vector<const char*>> cases = {
        {"--size", "1080"},
        {"--size", "0x100"},
        {"--size", "-5x10"},
        {"--size", "axb"},
        {"--size", "10x20x30"},
        {"--size", "99999x10"},
        {"--size"},
        {"--window", "540"},
        {"--frames", "0"},
        {"--frames", "-1"},
        {"--frames", "2.5"},
        {"--fps", "0"},
        {"--fps", "10000"},
        {"--seed", "abc"},
        {"--seed", "-1"},
        {"--seed", "1e3"},
        {"--autoplay", "0"},
        {"--autoplay", "x"},
        {"--record"},
        {"--scene="},
        {"--headless=yes"},
        {"--bogus"},
        {"stray"},
        {"-x"},
        {"--record", "a", "--replay", "b"},
        {"--renderer"},
    };
    for (const auto& args : cases) {
        Options o;
        std::string error;
        // A row must begin with the argument its message is to name, since this first one is both
        // the label and the source of the name looked for. For the pair of --record and --replay,
        // that makes the message mention --record.
        const std::string line = args[0];
        EXPECT_FALSE(parse(args, o, error)) << line;
        EXPECT_FALSE(error.empty()) << line;
        // Finds a line break at the end of the message too, not just one in the middle.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // The message says which argument was wrong.
        const std::string name = line.substr(0, line.find('='));
        // For "--scene=" the name looked for is "--scene". Without an equals sign find gives npos
        // and substr keeps the whole argument, as with "stray".
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
}

// The names are written out by hand, so an option is checked here once it has been added to the
// list.
TEST(Options, HelpListsEveryOption) {
    const std::string text = tolvane::start::usage();
    for (const char* name :
         {"--size", "--window", "--data-dir", "--seed", "--scene", "--headless", "--frames", "--fps", "--screenshot",
          "--record", "--replay", "--autoplay", "--renderer", "--verbose", "--version", "--help"})
        EXPECT_NE(text.find(name), std::string::npos) << name;
}

// GoogleTest makes a new fixture object for each test, so SetUp and TearDown run around each one
// and no folder passes from one test to the next.
class DataDir : public ::testing::Test {
protected:
    void SetUp() override {
        // The object's address may come round again in a later run, so the name alone doesn't
        // promise a new folder. Clearing it first keeps leftovers of an aborted run from being
        // taken for folders the test made.
        root = std::filesystem::temp_directory_path() /
               ("tolvane-options-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    std::filesystem::path root;
};

// Two levels are missing below root, and both must come out private: checking the last one alone
// would miss a parent left open to others.
TEST_F(DataDir, MakesMissingFoldersOwnerOnly) {
    const std::string dir = (root / "a" / "b").string();
    std::string error;
    ASSERT_TRUE(tolvane::start::prepareDataDir(dir, error)) << error;
    for (const auto& p : {root / "a", root / "a" / "b"}) {
        // The word struct is needed here, because stat is also the name of the function called
        // below.
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // The mask drops the file type bits that st_mode also carries. 0700 is read, write and
        // enter for the owner and nothing for group or others.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
    }
    // A folder that is already there is fine.
    EXPECT_TRUE(tolvane::start::prepareDataDir(dir + "/", error)) << error;
}

// A plain file as the parent makes creation fail whoever runs the test, whereas a folder with its
// permissions taken away would not stop root.
TEST_F(DataDir, FailsWithTheReasonWhenAFileIsInTheWay) {
    const auto file = root / "plain";
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    std::string error;
    EXPECT_FALSE(tolvane::start::prepareDataDir((file / "sub").string(), error));
    // A message that names the folder asked for passes too, since its path begins with the file's.
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
}

}  // namespace

namespace {

// Services addresses: TLS or plain, the port left out for the scheme's own (a page's
// origin), never another scheme, a path or a port out of range.
TEST(Options, ServicesAddresses) {
    struct Case {
        const char* url;
        bool valid;
    };
    const Case cases[] = {
        {"https://127.0.0.1:8443", true},
        {"http://localhost:8765/", true},
        {"https://game.example", true},
        {"ftp://game.example:21", false},
        {"https://", false},
        {"https://:8443", false},
        {"game.example:8443", false},
        {"https://game.example:0", false},
        {"https://game.example:70000", false},
        {"https://game.example/v1", false},
        {"https://a b:1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(tolvane::start::validServicesUrl(c.url), c.valid) << c.url;
}

// The account's actions take the services server they act on.
TEST(Options, AccountActions) {
    Options o;
    std::string error;
    // --link takes the code as its value and fills two fields, the action and the code.
    ASSERT_TRUE(parse({"--services", "https://127.0.0.1:8443", "--link", "ABCDE-23456"}, o, error)) << error;
    EXPECT_EQ(o.accountAction, "link");
    EXPECT_EQ(o.accountCode, "ABCDE-23456");
    Options p;
    // --sign-out-everywhere takes no value, so the argument after it is read as an option of its
    // own. No --services is given here, and the line still parses.
    ASSERT_TRUE(parse({"--sign-out-everywhere", "--services-ca", "ca.pem"}, p, error)) << error;
    EXPECT_EQ(p.accountAction, "sign-out-everywhere");
    EXPECT_EQ(p.servicesCa, "ca.pem");
}

}  // namespace
