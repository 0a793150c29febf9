// Damaged settings files: each one opens with a clear message, is kept aside byte for
// byte, and the game goes on with a store that saves again.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/store/Store.hpp"
#include "platform/world/Log.hpp"
#include "support/FaultyDisk.hpp"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeAll(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// A real settings file with a best in it, as the game leaves it.
std::string goodFile(const fs::path& dir) {
    const fs::path p = dir / "good.db";
    tv::Log log;
    log.setEcho(false);
    {
        tv::Store s(log);
        s.open(p.string());
        s.setString("Best", "41");
        s.setString("BestTime", "02:10:04");
        s.flush();
    }
    std::string bytes = readAll(p);
    fs::remove(p);
    return bytes;
}

struct StoreFolder : testing::Test {
    fs::path dir = fs::path(testing::TempDir()) / ("damaged-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override {
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }
};

TEST_F(StoreFolder, DamagedFilesAreKeptAsideAndTheGameSavesAgain) {
    const std::string good = goodFile(dir);
    std::mt19937 rng(5);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(rng());
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"random bytes", noise},
        {"a text file", "Best=40\n"},
        {"a bare database header", good.substr(0, 100)},
        {"a database cut in half", good.substr(0, good.size() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts in an empty folder: a journal left by the last case's store
        // would be read as part of this file.
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path p = dir / "settings.db";
        writeAll(p, c.bytes);
        tv::Log log;
        log.setEcho(false);
        tv::Store s(log);
        EXPECT_TRUE(s.open(p.string()));
        ASSERT_FALSE(s.quarantined().empty());
        EXPECT_EQ(readAll(s.quarantined()), c.bytes);  // kept, not changed
        EXPECT_GE(log.recent().size(), 1u);
        EXPECT_NE(log.recent().back().find("kept as"), std::string::npos);
        s.setString("Best", "3");
        s.flush();
        EXPECT_FALSE(s.dirty());
    }
}

TEST_F(StoreFolder, AnEmptyFileOrAnotherSchemaLosesNothingReadable) {
    const fs::path p = dir / "settings.db";
    writeAll(p, "");
    {
        tv::Log log;
        log.setEcho(false);
        tv::Store s(log);
        EXPECT_TRUE(s.open(p.string()));
        EXPECT_EQ(s.getString("Best", "0"), "0");
    }
    fs::remove(p);
    // Another program's database in our file: it is kept aside untouched, with its
    // data, and the game starts a file of its own.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(p.string().c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('x', 9)", nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);
    tv::Log log;
    log.setEcho(false);
    tv::Store s(log);
    EXPECT_TRUE(s.open(p.string()));
    ASSERT_FALSE(s.quarantined().empty());
    ASSERT_EQ(sqlite3_open(s.quarantined().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT points FROM scores WHERE name = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, "x", -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 9);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(StoreFolder, AReadOnlyFolderSaysSoAndKeepsPlayInMemory) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    tv::Log log;
    log.setEcho(false);
    tv::Store s(log);
    EXPECT_FALSE(s.open((dir / "settings.db").string()));
    EXPECT_NE(log.recent().back().find("not being saved"), std::string::npos);
    s.setString("Best", "7");
    s.flush();
    EXPECT_EQ(s.getString("Best"), "7");
}

TEST_F(StoreFolder, AFullDiskKeepsTheChangeAndWritesItOnceThereIsRoom) {
    const fs::path p = dir / "settings.db";
    tv::Log log;
    log.setEcho(false);
    testing_support::FaultyDisk disk;  // SQLite's file layer under the store from its start
    tv::Store s(log);
    ASSERT_TRUE(s.open(p.string()));
    s.flush();
    std::string big(200000, 'x');
    s.setString("Best", "12");
    s.setString("BestTime", big);
    disk.set(testing_support::FaultyDisk::Fault::Full);
    s.flush();
    EXPECT_TRUE(s.dirty());
    EXPECT_EQ(s.getString("Best"), "12");  // kept in memory
    disk.set(testing_support::FaultyDisk::Fault::None);
    s.flush();
    EXPECT_FALSE(s.dirty());
    tv::Store again(log);
    ASSERT_TRUE(again.open(p.string()));
    EXPECT_EQ(again.getString("Best"), "12");
    EXPECT_EQ(again.getString("BestTime"), big);
}

}  // namespace
