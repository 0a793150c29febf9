/*
 * Runs the settings store against real files in a folder made for each test, mostly by writing
 * with one store and reading with another. The first tests cover values, their types, and when a
 * commit or a new version is due. The next ones hand the store damaged or foreign databases, some
 * built directly through SQLite, and check that the original is set aside unchanged while the
 * store goes on with a usable file. The last cover a folder that cannot be written and a file
 * whose making is put off.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/store/Store.hpp"
#include "platform/world/Log.hpp"

namespace fs = std::filesystem;

namespace {

// The log is a member, so it outlives the stores that the test bodies create with it.
struct StoreFile : ::testing::Test {
    fs::path dir;
    tv::Log log;
    StoreFile() {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders. Whatever an earlier process with the same id left behind is removed
        // first.
        dir = fs::temp_directory_path() / ("tolvane-store-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        log.setEcho(false);
    }
    ~StoreFile() override { fs::remove_all(dir); }
    std::string db() const { return (dir / "settings.db").string(); }
    // Lists the databases set aside, leaving out a write-ahead log that went with one, so one
    // damaged file counts as one. The order is whatever the directory gives, so callers check for
    // a single entry before using the first.
    std::vector<fs::path> asideFiles() const {
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find(".damaged-") != std::string::npos &&
                e.path().extension() != ".db-wal")
                out.push_back(e.path());
        return out;
    }
};

TEST_F(StoreFile, ValuesRoundTripThroughTheDiskAtTheEndOfTheFrame) {
    {
        // The inner scope ends this store before the next one opens, so the values read below can
        // come only from the disk.
        tv::Store s(log);
        ASSERT_TRUE(s.open(db()));
        s.setInt("Score", 12);
        s.setFloat("EffectVolume", 0.5f);
        s.setString("Best", "12");
        // The quote would end a string literal if the value were pasted into the SQL text.
        s.setString("quote", "it's; DROP TABLE settings; --");
        s.flush();  // what the engine does at the end of every frame
    }
    tv::Store s(log);
    ASSERT_TRUE(s.open(db()));
    EXPECT_EQ(s.getInt("Score"), 12);
    EXPECT_EQ(s.getFloat("EffectVolume"), 0.5f);
    EXPECT_EQ(s.getString("Best", "0"), "12");
    EXPECT_EQ(s.getString("quote"), "it's; DROP TABLE settings; --");
    struct stat st {};
    ASSERT_EQ(::stat(db().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "readable by its user alone";
}

TEST_F(StoreFile, DefaultsForMissingKeysAndForValuesOfAnotherType) {
    tv::Store s(log);
    s.openInMemory();
    s.setString("Best", "7");
    s.setInt("FirstTime", 0);
    // Types are not converted: the stored "7" could be read as a number, yet the answer is the
    // default 3.
    EXPECT_EQ(s.getInt("Best", 3), 3) << "a text read as an int gives the default";
    EXPECT_EQ(s.getString("FirstTime", "x"), "x");
    EXPECT_EQ(s.getFloat("missing", 0.75f), 0.75f);
    EXPECT_EQ(s.getInt("missing"), 0);
    EXPECT_EQ(s.getString("missing"), "");
    EXPECT_TRUE(s.hasKey("Best"));
    EXPECT_FALSE(s.hasKey("best")) << "keys are case-sensitive";
}

TEST_F(StoreFile, UnchangedValuesAreNotWrittenAgain) {
    tv::Store s(log);
    ASSERT_TRUE(s.open(db()));
    s.setInt("Score", 3);
    s.flush();
    // Opening and the first write may commit as well, so only the growth from here on counts.
    const auto commits = s.commits();
    for (int i = 0; i < 100; ++i) {
        s.setInt("Score", 3);
        s.flush();
    }
    EXPECT_EQ(s.commits(), commits);
}

// A reader that looks at a key only when the version moved must see every change.
TEST_F(StoreFile, TheVersionMovesWithEveryChangeOfAValueAndOnlyThen) {
    {
        tv::Store s(log);
        ASSERT_TRUE(s.open(db()));
        s.setString("Best", "7");
    }
    tv::Store s(log);
    // Each call also moves the mark, so a change is reported once and a second call in a row gives
    // false. The mark is first taken before open(), which lets the load itself count as a change.
    auto moved = [&s, last = s.version()]() mutable {
        const bool m = s.version() != last;
        last = s.version();
        return m;
    };
    ASSERT_TRUE(s.open(db()));
    EXPECT_TRUE(moved()) << "the file's values were read";
    s.setString("Best", "7");
    // Zero is also what getInt() gives for a missing key, yet storing it makes a new key and must
    // move the version.
    s.setInt("Score", 0);
    s.flush();
    EXPECT_TRUE(moved()) << "a new key";
    s.setString("Best", "7");
    s.setInt("Score", 0);
    s.deleteKey("none");
    EXPECT_FALSE(moved()) << "nothing changed";
    // The plus turns each lambda into a plain function pointer, giving the list one common type.
    // The order matters: Score is already the int 2 when it is set to the float 2.0, so there only
    // the type changes, and Best must still exist to be deleted.
    for (auto change : {+[](tv::Store& t) { t.setString("Best", "8"); }, +[](tv::Store& t) { t.setInt("Score", 2); },
                        +[](tv::Store& t) { t.setFloat("Score", 2.0f); }, +[](tv::Store& t) { t.deleteKey("Best"); },
                        +[](tv::Store& t) { t.openInMemory(); }}) {
        change(s);
        EXPECT_TRUE(moved());
    }
}

TEST_F(StoreFile, ADamagedFileIsKeptAsideAndTheGameStartsOnDefaults) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string garbage(4096, '\0');
    // A fixed pattern rather than real randomness, so every run sees the same bytes. As 7919 is
    // odd, each stretch of 256 bytes holds every byte value once.
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919) & 0xff);
    // The explicit length of 16 keeps the zero byte that ends SQLite's header string; built from
    // the bare literal, the string would stop before it.
    for (const Case& c : {Case{"random bytes", garbage}, Case{"a text file", "Best=40\n"},
                          Case{"a truncated database", std::string("SQLite format 3\0", 16) + std::string(100, 'x')}}) {
        // Emptied for each case, or the files set aside by earlier cases would break the count of
        // one.
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(db(), std::ios::binary) << c.bytes;
        tv::Store s(log);
        EXPECT_TRUE(s.open(db())) << c.what;
        EXPECT_EQ(s.getString("Best", "0"), "0") << c.what;
        ASSERT_EQ(asideFiles().size(), 1u) << c.what;
        std::ifstream kept(asideFiles()[0], std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), c.bytes) << c.what << " kept unchanged";
        s.setString("Best", "5");
        s.flush();
        // The first store is still open here, so the value has to be on disk through flush() and
        // not through closing.
        tv::Store again(log);
        EXPECT_TRUE(again.open(db()));
        EXPECT_EQ(again.getString("Best"), "5") << c.what << ": the fresh file works";
    }
}

TEST_F(StoreFile, WhatADamagedFileStillHoldsIsCarriedOver) {
    {
        tv::Store s(log);
        ASSERT_TRUE(s.open(db()));
        s.setString("Best", "42");
        s.setString("BestTime", "01:02:03");
        // Enough rows to span many pages, so a cut loses only the later ones.
        for (int i = 0; i < 2000; ++i) s.setString("filler" + std::to_string(i), std::string(60, 'x'));
        s.flush();
        sqlite3* raw = nullptr;
        sqlite3_open(db().c_str(), &raw);
        // Moves the rows from the write-ahead log into the database file. Otherwise the file could
        // lack them, and the damage done below would not hit the pages it is meant for.
        sqlite3_exec(raw, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }
    {
        // Scribble over the last quarter: the later pages are lost, the first still read.
        const auto size = fs::file_size(db());
        std::fstream f(db(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(size * 3 / 4));
        for (auto i = size * 3 / 4; i < size; ++i) f.put(static_cast<char>((i * 37) & 0xff));
    }
    // A log left here could supply whole copies of the pages just overwritten.
    fs::remove(db() + "-wal");
    tv::Store s(log);
    EXPECT_TRUE(s.open(db()));
    EXPECT_EQ(asideFiles().size(), 1u);
    EXPECT_EQ(s.getString("Best"), "42") << "the first rows were still readable";
    EXPECT_EQ(s.getString("BestTime"), "01:02:03");
    // A second store shows that the rescued values were written to the new file and not just held
    // in memory by the first.
    tv::Store again(log);
    EXPECT_TRUE(again.open(db()));
    EXPECT_EQ(again.getString("Best"), "42") << "and are on disk again";
}

TEST_F(StoreFile, ADamagedFileAndTheLogOfAKilledWriteAreKeptAsTheyWere) {
    auto readAll = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The file and its log as a game killed mid-play leaves them: the last write is in
    // the log only.
    std::string file, wal;
    {
        sqlite3* raw = nullptr;
        sqlite3_open(db().c_str(), &raw);
        // With automatic checkpoints off, the explicit one puts the table and its 2000 rows into
        // the file and empties the log. The insert of Best after it then stays in the log alone.
        sqlite3_exec(raw,
                     "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                     "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value NOT NULL);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                     "INSERT INTO settings SELECT 'filler' || i, 2, printf('%.60c', 'x') FROM n;"
                     "PRAGMA wal_checkpoint(TRUNCATE); INSERT INTO settings VALUES ('Best', 2, '42')",
                     nullptr, nullptr, nullptr);
        // Both files are read while the connection is open, because closing the last connection
        // would copy the log into the database and delete it.
        file = readAll(db());
        wal = readAll(db() + "-wal");
        sqlite3_close(raw);
    }
    ASSERT_FALSE(wal.empty());
    // Clears away what the clean close left, so that only the two saved copies are put back.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Scribbled over its last quarter, which the log does not cover.
    for (std::size_t i = file.size() * 3 / 4; i < file.size(); ++i) file[i] = static_cast<char>((i * 37) & 0xff);
    std::ofstream(db(), std::ios::binary) << file;
    std::ofstream(db() + "-wal", std::ios::binary) << wal;
    tv::Store s(log);
    EXPECT_TRUE(s.open(db()));
    ASSERT_FALSE(s.quarantined().empty());
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole databases.
    EXPECT_TRUE(readAll(s.quarantined()) == file) << "the kept file was changed (the log copied into it?)";
    EXPECT_TRUE(readAll(s.quarantined() + "-wal") == wal) << "the log went aside with its file, unchanged";
}

TEST_F(StoreFile, ADatabaseOfAnotherProgramIsKeptAsideUntouched) {
    sqlite3* raw = nullptr;
    sqlite3_open(db().c_str(), &raw);
    // A sound SQLite file, but without the settings table: being readable is not enough for the
    // store to adopt it.
    sqlite3_exec(raw, "CREATE TABLE scores(name TEXT, points INT); INSERT INTO scores VALUES('x', 1)", nullptr, nullptr,
                 nullptr);
    sqlite3_close(raw);
    tv::Store s(log);
    EXPECT_TRUE(s.open(db()));
    ASSERT_EQ(asideFiles().size(), 1u);
    sqlite3_open(asideFiles()[0].c_str(), &raw);
    // Starting from 0 makes a failed open or query fail the test. Only the scores table may be
    // counted, and a settings table added to the file would raise the number.
    int tables = 0;
    sqlite3_exec(
        raw, "SELECT count(*) FROM sqlite_master",
        [](void* n, int, char** v, char**) {
            *static_cast<int*>(n) = std::atoi(v[0]);
            return 0;
        },
        &tables, nullptr);
    sqlite3_close(raw);
    EXPECT_EQ(tables, 1) << "nothing of ours was written into it";
}

TEST_F(StoreFile, AReadOnlyFolderKeepsChangesInMemory) {
    // Root is not held back by the permissions set below, so open() would not fail as expected.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    tv::Store s(log);
    EXPECT_FALSE(s.open(db()));
    s.setInt("Score", 4);
    s.flush();
    EXPECT_EQ(s.getInt("Score"), 4);
    // Entries can be deleted only from a writable folder, and the fixture's destructor removes
    // this one. The checks above are EXPECT, not ASSERT, so a failing one still gets here.
    fs::permissions(dir, fs::perms::owner_all);
}

// A first start leaves its file for later: none is made at the open, what is set and
// flushed meanwhile waits, and all of it is in the file once made. A file already
// there is read at once, as open() reads it.
TEST_F(StoreFile, AFirstStartMakesItsFileLaterWithEverythingSetMeanwhile) {
    {
        tv::Store s(log);
        s.openOrMakeLater(db());
        EXPECT_TRUE(s.fileLeftForLater());
        EXPECT_TRUE(s.keepsFile()) << "a best waits for the file, not for nothing";
        s.setInt("Score", 3);
        s.setString("Best", "3");
        // Set, deleted and set again while there is no file: only the final "7" may end up in it.
        s.deleteKey("Best");
        s.setString("Best", "7");
        s.flush();
        EXPECT_FALSE(fs::exists(db())) << "no file before makeFile()";
        // A flush without a file must not count the changes as saved, or makeFile() would have
        // nothing left to write.
        EXPECT_TRUE(s.dirty());
        s.makeFile();
        EXPECT_FALSE(s.fileLeftForLater());
        EXPECT_FALSE(s.dirty());
        s.setFloat("MusicVolume", 0.25f);
        s.flush();
    }
    tv::Store again(log);
    again.openOrMakeLater(db());
    EXPECT_FALSE(again.fileLeftForLater()) << "a file already there is opened at once";
    EXPECT_EQ(again.getInt("Score"), 3);
    EXPECT_EQ(again.getString("Best"), "7");
    EXPECT_EQ(again.getFloat("MusicVolume"), 0.25f);

    // Ended before the file was made: the last attempt makes it.
    fs::remove(db());
    {
        tv::Store s(log);
        s.openOrMakeLater(db());
        s.setInt("Score", 9);
        std::string unwritten;
        // Neither flush() nor makeFile() was called, so this one call has to create the file and
        // write Score. The string is shown if it fails.
        EXPECT_TRUE(s.lastAttempt(unwritten)) << unwritten;
    }
    tv::Store last(log);
    ASSERT_TRUE(last.open(db()));
    EXPECT_EQ(last.getInt("Score"), 9);
}

}  // namespace
