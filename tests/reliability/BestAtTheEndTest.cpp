// A best a result screen showed is never lost between the device, the cloud and the
// board, whatever the moment the program ends: killed at any write of the best's
// transaction or of the reports after it, the device holds at least what the board
// holds, and the next launch levels all three; a clean exit on the frame after a best
// leaves it in all three.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/GameRun.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::runGame;

// One value of a query on a database file, or none (no file, no row, no table).
std::optional<std::string> valueOf(const fs::path& file, const char* sql) {
    if (!fs::exists(file)) return std::nullopt;
    sqlite3* db = nullptr;
    std::optional<std::string> out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            if (const unsigned char* t = sqlite3_column_text(st, 0)) out = reinterpret_cast<const char*>(t);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

int number(const std::optional<std::string>& v) { return v ? std::stoi(v->substr(0, v->find('|'))) : 0; }

struct BestAtTheEnd : testing::Test {
    fs::path dir = fs::path(testing::TempDir()) / ("best-at-the-end-" + std::to_string(::getpid()));
    fs::path data = dir / "device", cloud = dir / "cloud" / "cloud.db";
    void SetUp() override {
        if (!fs::exists(testing_support::gameProgram())) GTEST_SKIP() << "the game program is not built";
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::vector<std::string> game(std::vector<std::string> more) const {
        std::vector<std::string> args{"--headless", "--fps",      "25",          "--seed",  "5",           "--player",
                                      "ana",        "--data-dir", data.string(), "--cloud", cloud.string()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    int device() const {
        return number(valueOf(data / "settings.db", "SELECT value FROM settings WHERE key = 'Best'"));
    }
    int board() const { return number(valueOf(cloud, "SELECT score FROM scores WHERE player = 'ana'")); }
    int cloudRecord() const {
        return number(valueOf(cloud, "SELECT data FROM saves WHERE player = 'ana' ORDER BY version DESC"));
    }
    // The next launch: the menu, the sign-in and its reading of the cloud.
    void launchAgain() const {
        const testing_support::Exit e = runGame(game({"--frames", "400"}), dir / "again.txt");
        ASSERT_EQ(e.status, 0) << e.err;
    }
};

TEST_F(BestAtTheEnd, ACleanExitOnTheFrameAfterABestLeavesItOnTheDeviceTheBoardAndTheCloud) {
    const testing_support::Exit e = runGame(game({"--autoplay", "1", "--verbose"}), dir / "err.txt");
    ASSERT_EQ(e.status, 0) << e.err;
    std::ifstream out(dir / "err.out");
    const std::string shown(std::istreambuf_iterator<char>(out), {});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(shown, m, std::regex("mark best-stored ([0-9]+)"))) << shown;
    const int best = std::stoi(m[1]);
    ASSERT_GT(best, 0);
    EXPECT_EQ(device(), best);
    EXPECT_EQ(board(), best);
    EXPECT_EQ(cloudRecord(), best) << "the cloud is written before the program ends, not at the next launch";
}

// Another program holds the cloud's lock for the whole game, with and without the
// marks --verbose prints after every frame: the game plays on (no frame waits out the
// lock), says so once, keeps its best on the device, and the launch after the lock is
// gone levels the board and the cloud.
TEST_F(BestAtTheEnd, ALockedCloudNeitherStopsTheGameNorCostsTheBest) {
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "with --verbose" : "without --verbose");
        fs::remove_all(dir);
        fs::create_directories(cloud.parent_path());
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(cloud.c_str(), &other), SQLITE_OK);
        sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        std::vector<std::string> more{"--autoplay", "1"};
        if (verbose) more.push_back("--verbose");
        const testing_support::Exit e = runGame(game(more), dir / "err.txt");
        sqlite3_close(other);
        ASSERT_EQ(e.status, 0) << e.err;
        EXPECT_NE(e.err.find("locked by another program"), std::string::npos) << e.err;
        EXPECT_EQ(e.err.find("locked by another program"), e.err.rfind("locked by another program")) << "told once";
        const int kept = device();
        EXPECT_GT(kept, 0);
        launchAgain();
        EXPECT_EQ(board(), kept);
        EXPECT_EQ(cloudRecord(), kept);
    }
}

// strace counts the game's pwrite64 calls: one run finds which of them write the best's
// transaction (those just before the game says it stored the best) and the cloud's
// after it; each of the first, and the first and last of the others, is then the
// moment of a SIGKILL in a run of its own.
TEST_F(BestAtTheEnd, AKillAtAnyWriteOfTheBestNeverLeavesTheBoardAboveTheDevice) {
    const fs::path traced = dir / "trace.txt";
    testing_support::Exit e =
        runGame(game({"--autoplay", "1", "--verbose"}), dir / "err.txt", -1, {},
                {"strace", "-qq", "-y", "-o", traced.string(), "-e", "trace=pwrite64,write", "-e", "signal=none"});
    if (e.status == 127) GTEST_SKIP() << "no strace here";
    if (e.status != 0 && e.err.rfind("strace:", 0) == 0) GTEST_SKIP() << "strace cannot trace here: " << e.err;
    ASSERT_EQ(e.status, 0) << e.err;
    // The ordinal of every pwrite64, by the file it wrote; where the mark was written.
    std::vector<std::string> files;
    std::size_t mark = 0;
    std::ifstream trace(traced);
    for (std::string line; std::getline(trace, line);) {
        if (line.find("mark best-stored") != std::string::npos) mark = files.size();
        const std::size_t at = line.find("pwrite64(");
        if (at == std::string::npos) continue;
        const std::size_t open = line.find('<', at), close = line.find('>', open);
        files.push_back(line.substr(open + 1, close - open - 1));
    }
    ASSERT_GT(mark, 0u) << "the run stored a best";
    std::vector<std::size_t> aims;
    for (std::size_t i = mark; i-- > 0 && files[i].find("settings.db") != std::string::npos;) aims.push_back(i);
    ASSERT_FALSE(aims.empty());
    // Of the cloud's writes after it (the report, the save), the first and the last.
    std::size_t last = mark;
    while (last + 1 < files.size() && files[last + 1].find("cloud.db-wal") != std::string::npos) ++last;
    if (mark < files.size() && files[mark].find("cloud.db-wal") != std::string::npos) {
        aims.push_back(mark);
        if (last != mark) aims.push_back(last);
    }
    for (const std::size_t aim : aims) {
        SCOPED_TRACE("killed at pwrite64 " + std::to_string(aim + 1) + " of " + files[aim]);
        fs::remove_all(data);
        fs::remove_all(cloud.parent_path());
        e = runGame(game({"--autoplay", "1"}), dir / "err.txt", -1, {},
                    {"strace", "-qq", "-o", (dir / "kill-trace.txt").string(), "-e", "trace=pwrite64", "-e",
                     "signal=none", "-e", "inject=pwrite64:signal=SIGKILL:when=" + std::to_string(aim + 1)});
        EXPECT_NE(e.status, 0) << "killed";
        EXPECT_GE(device(), board()) << "the board never holds more than the device";
        const int kept = device();
        launchAgain();
        EXPECT_EQ(device(), kept);
        EXPECT_EQ(board(), kept) << "the next launch levels the board";
        EXPECT_EQ(cloudRecord(), kept) << "and the cloud";
    }
}

}  // namespace
