// One rule for every file the game writes, held over every file and every kind of
// thing that can stand in its place: a link is never written through (the files the
// player names may be links to their own files), a FIFO is never waited on, a folder
// or a FIFO stays as it was, a short database is kept aside, and nothing of the
// player's is lost. Each case is one run of the game.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/GameRun.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::runGame;

enum class Kind { Link, Fifo, Folder, Device, OneByte };
constexpr const char* kKindNames[] = {"a link", "a FIFO", "a folder", "a device", "a 1-byte file"};

struct GameFile {
    const char* name;               // its name in the data folder, or the file the command line names
    bool database;                  // kept aside when damaged
    bool playerNamed;               // a file the player names: a link to their file is written through
    bool writtenWhole;              // the game writes it anew: a 1-byte file is simply replaced
    std::vector<std::string> args;  // what makes the game write it; FILE stands for its path
};

// A loopback port nothing listens on: the services' files are opened, the server is never reached.
int closedPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(s);
    return ntohs(a.sin_port);
}

std::string contentOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(GameFiles, EveryFileTheGameWritesKeepsOneRuleForWhatStandsInItsPlace) {
    if (!fs::exists(testing_support::gameProgram())) GTEST_SKIP() << "the game program is not built";
    const fs::path root = fs::path(testing::TempDir()) / ("game-files-" + std::to_string(::getpid()));
    const std::string services = "http://127.0.0.1:" + std::to_string(closedPort());
    const std::vector<GameFile> files = {
        {"settings.db", true, false, false, {"--frames", "30"}},
        {"tolvane.log", false, false, false, {"--frames", "30"}},
        {"cloud.db", true, false, false, {"--autoplay", "1"}},
        {"best-run.rec", false, false, true, {"--autoplay", "1"}},
        {"recording.rec", false, true, true, {"--frames", "30", "--record", "FILE"}},
        {"screenshot.png", false, true, true, {"--frames", "5", "--screenshot", "FILE"}},
        {"services-outbox.db", true, false, false, {"--frames", "30", "--services", services}},
        {"services-account", false, false, false, {"--frames", "30", "--services", services}},
    };
    for (const GameFile& f : files) {
        for (const Kind kind : {Kind::Link, Kind::Fifo, Kind::Folder, Kind::Device, Kind::OneByte}) {
            SCOPED_TRACE(std::string(f.name) + " as " + kKindNames[static_cast<int>(kind)]);
            fs::remove_all(root);
            const fs::path data = root / "data", theirs = root / "theirs.txt";
            fs::create_directories(data);
            std::ofstream(theirs) << "theirs";
            // The cloud and the files the command line names live in the data folder too.
            const fs::path place = data / f.name;
            switch (kind) {
                case Kind::Link:
                    fs::create_symlink(theirs, place);
                    break;
                case Kind::Fifo:
                    ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0);
                    break;
                case Kind::Folder:
                    fs::create_directory(place);
                    std::ofstream(place / "inside") << "inside";
                    break;
                case Kind::Device:
                    // The system's empty device, made here; only where this user may make one.
                    if (::mknod(place.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) continue;
                    break;
                case Kind::OneByte:
                    std::ofstream(place) << "x";
                    break;
            }
            std::vector<std::string> args{"--headless",  "--fps",   "25",
                                          "--seed",      "5",       "--data-dir",
                                          data.string(), "--cloud", (data / "cloud.db").string()};
            for (const std::string& a : f.args) args.push_back(a == "FILE" ? place.string() : a);
            const testing_support::Exit e = runGame(args, root / "err.txt");
            EXPECT_GE(e.status, 0) << "ended by itself, never waiting on a FIFO: " << e.err;

            switch (kind) {
                case Kind::Link:
                    EXPECT_TRUE(fs::is_symlink(place)) << "the link is left as it is";
                    if (!f.playerNamed) {
                        EXPECT_EQ(contentOf(theirs), "theirs") << "never written through";
                        EXPECT_NE(e.err.find("symbolic link"), std::string::npos) << e.err;
                    }
                    break;
                case Kind::Fifo:
                    EXPECT_EQ(fs::symlink_status(place).type(), fs::file_type::fifo);
                    EXPECT_NE(e.err.find("is a FIFO"), std::string::npos) << e.err;
                    break;
                case Kind::Folder:
                    EXPECT_EQ(contentOf(place / "inside"), "inside");
                    EXPECT_NE(e.err.find("is a folder"), std::string::npos) << e.err;
                    break;
                case Kind::Device:
                    EXPECT_EQ(fs::symlink_status(place).type(), fs::file_type::character);
                    EXPECT_NE(e.err.find("is a device"), std::string::npos) << e.err;
                    break;
                case Kind::OneByte: {
                    // The byte is still the player's: in its place, or kept aside, unless
                    // the game writes that file anew on purpose.
                    bool kept = fs::is_regular_file(place) && contentOf(place) == "x";
                    for (const auto& entry : fs::directory_iterator(data))
                        kept = kept ||
                               (entry.path().filename().string().rfind(std::string(f.name) + ".damaged-", 0) == 0 &&
                                contentOf(entry.path()) == "x");
                    if (f.database) {
                        EXPECT_TRUE(kept) << "a database shorter than its header is kept aside";
                        EXPECT_NE(e.err.find("damaged"), std::string::npos) << e.err;
                    } else if (!f.writtenWhole) {
                        EXPECT_TRUE(kept || f.name == std::string("tolvane.log")) << "the log only grows";
                    }
                    break;
                }
            }
        }
    }
    fs::remove_all(root);
}

}  // namespace
