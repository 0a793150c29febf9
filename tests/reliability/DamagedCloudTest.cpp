// Damaged game-services files: the game starts with a clear message, the file is kept
// aside byte for byte, every row that could still be read is in the new cloud, and
// the cloud works again.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <tuple>

#include "core/Catalog.hpp"
#include "services/CloudFile.hpp"
#include "services/GPGSIds.hpp"
#include "services/PlayServicesManager.hpp"
#include "support/FaultyDisk.hpp"
#include "support/Harness.hpp"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using Client = tv::GameServicesClient;
using testing_support::CloudFile;
using testing_support::Harness;

// A file that cannot be opened reads as an empty string, just like an empty file, so a result of
// "" does not prove that the file is there.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces what the file held. The stream is a temporary that closes at the end of the statement,
// so the bytes are written out before the next line of a test opens the file.
void writeAll(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// The handle comes through openSave's callback, so the first pump() has to run before commitSave
// uses it. The callback holds a reference to a local variable and must not run after this function
// returns.
void commit(LocalGameServices& c, const std::string& record) {
    Client::SaveHandle handle;
    c.openSave(saves::Best, Client::DataSource::ReadCacheOrNetwork, Client::ConflictPolicy::UseMostRecentlySaved,
               [&](Client::Status, Client::SaveHandle h) { handle = h; });
    c.pump();
    c.commitSave(handle, "seed", std::vector<std::uint8_t>(record.begin(), record.end()), {});
    c.pump();
}

std::string record(const LocalGameServices& c) {
    const std::vector<std::uint8_t> bytes = c.latestSave(saves::Best);
    return {bytes.begin(), bytes.end()};
}

// A cloud with many save versions (so a cut leaves whole pages), a score and an unlock.
std::string goodCloud(const CloudFile& cloud) {
    {
        LocalGameServices c(cloud.options("ana", "Ana"));
        c.initialize();
        c.activate();
        c.signIn({});
        c.pump();
        // Version 7, for example, is "7|01:00:00" and 200 dots, 210 bytes in all; the padding
        // makes each row take up real room in the file.
        for (int v = 1; v <= 300; ++v) commit(c, std::to_string(v) + "|01:00:00" + std::string(200, '.'));
        c.reportScore(41, GPGSIds::leaderboard_best_score, {});
        c.unlockAchievement(GPGSIds::achievement_tolvane_pro, {});
        c.pump();
    }
    // Read only after the client's scope has ended, so these are the bytes a closed client leaves.
    // The file is then removed, and the path is free for whatever a case puts there.
    std::string bytes = readAll(cloud.path());
    fs::remove(cloud.path());
    return bytes;
}

// A sound SQLite database that has no saves table. It borrows the caller's path and clears it
// again, so it must be called before the file under test is written there.
std::string otherSchema(const fs::path& p) {
    sqlite3* db = nullptr;
    sqlite3_open(p.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('x', 9)", nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);
    std::string bytes = readAll(p);
    fs::remove(p);
    return bytes;
}

// The save rows (player, version, data) that a file still gives, up to its first
// damaged page.
std::set<std::tuple<std::string, std::int64_t, std::string>> readableSaves(const std::string& path) {
    // A set lets two files be compared by membership, whatever order their rows come in. It stays
    // empty when the file is no database or has no saves table.
    std::set<std::tuple<std::string, std::int64_t, std::string>> rows;
    sqlite3* db = nullptr;
    // Opened read-only, so looking into the kept file can neither change it nor create one that is
    // not there.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT player, version, data FROM saves", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) {
                // SQLite gives a null pointer for a blob of length zero, hence the fallback to "".
                const auto* p = static_cast<const char*>(sqlite3_column_blob(st, 2));
                rows.emplace(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_int64(st, 1),
                             std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 2))));
            }
        // The statement goes before the connection, as sqlite3_close refuses to close while one is
        // open. If the prepare failed, st is still null and finalizing it does nothing.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

TEST(DamagedCloud, KeptAsideWithEveryReadableRowAndTheCloudWorksAgain) {
    CloudFile cloud;
    const std::string good = goodCloud(cloud);
    // The fixed seed gives the same noise in every run, so a failing case can be repeated.
    std::mt19937 rng(11);
    auto noise = [&](std::size_t n) {
        std::string s(n, '\0');
        for (char& c : s) c = static_cast<char>(rng());
        return s;
    };
    std::string scribbled = good;
    // The length stays the same only if at least 8192 bytes follow the middle: a file of 20000
    // bytes has 10000 there, while one under 16 KB would grow.
    scribbled.replace(good.size() / 2, 8192, noise(8192));
    struct Case {
        const char* what;
        std::string bytes;
        bool keptAside;
    } cases[] = {
        {"empty file: a new cloud, nothing to keep", "", false},
        {"cut in half", good.substr(0, good.size() / 2), true},
        {"scribbled over in the middle", scribbled, true},
        {"random bytes", noise(8192), true},
        {"another program's database", otherSchema(cloud.path()), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(cloud.path(), c.bytes);
        Harness h;
        LocalGameServices& client = cloud.attach(h.engine);
        ASSERT_TRUE(client.cloudOpen());
        const std::string aside = client.keptAs();
        if (c.keptAside) {
            ASSERT_FALSE(aside.empty());
            EXPECT_NE(client.problem().find("kept as " + aside), std::string::npos) << client.problem();
            // Compared inside EXPECT_TRUE so that a failure does not print two whole binary files.
            EXPECT_TRUE(readAll(aside) == c.bytes) << "the kept file was changed";
            // Nothing the damaged file still gives is lost.
            const auto before = readableSaves(aside), after = readableSaves(cloud.path());
            // Checked one way only: the new cloud may hold more rows than the kept file still
            // gives. For the random bytes and the other program's database the first set is empty,
            // so those cases rest on the byte comparison and on the saving below.
            for (const auto& row : before) EXPECT_TRUE(after.count(row)) << "version " << std::get<1>(row) << " lost";
        } else {
            EXPECT_TRUE(aside.empty());
            EXPECT_TRUE(client.problem().empty()) << client.problem();
        }
        // The game starts and the new cloud takes the device's best.
        h.engine.store().setString(keys::Best, "7");
        h.engine.store().setString(keys::BestTime, "00:20:00");
        auto& m = h.engine.world().create(names::PlayServicesManager).add<PlayServicesManager>();
        h.frames(1);
        m.SignIn();
        h.frames(10);
        m.Save();
        h.frames(5);
        EXPECT_EQ(record(client), "7|00:20:00");
        // The services leave the engine before their files are deleted. The client reference must
        // not be used after this line.
        h.engine.setServices(nullptr);
        if (!aside.empty()) fs::remove(aside);
        fs::remove(cloud.path());
    }
}

// No folder can be made for the cloud: the game says so and plays on, signed out.
TEST(DamagedCloud, AFolderThatCannotBeMadeLeavesTheGameSignedOut) {
    // A plain file stands where the path needs a folder, so making "cloud" below it fails with the
    // system's "Not a directory", which the message has to pass on.
    CloudFile cloud;
    const std::string plain = cloud.path() + "-a-file";
    writeAll(plain, "x");
    LocalGameServices::Options o = cloud.options("ana", "Ana");
    o.cloudPath = plain + "/cloud/cloud.db";
    Harness h;
    auto owned = std::make_unique<LocalGameServices>(o);
    // Taken before the move, so the test can still question the client once the engine owns it. It
    // is good for as long as the engine keeps these services.
    LocalGameServices& client = *owned;
    h.engine.setServices(std::move(owned));
    EXPECT_FALSE(client.cloudOpen());
    EXPECT_TRUE(client.cloudUnusable());
    EXPECT_NE(client.problem().find("Not a directory"), std::string::npos) << client.problem();
    EXPECT_EQ(readAll(plain), "x");
    auto& m = h.engine.world().create(names::PlayServicesManager).add<PlayServicesManager>();
    h.frames(1);
    m.SignIn();
    h.frames(5);
    EXPECT_FALSE(m.IsAuthenticated());
}

// A full disk under the cloud: the device keeps its best and the first reading after
// the disk has room again writes it.
TEST(DamagedCloud, AFailedWriteKeepsTheBestForTheNextReading) {
    // The cloud gets "10|00:30:00" while the disk still works, so the later client opens a sound
    // file and only its writing fails.
    CloudFile cloud;
    {
        LocalGameServices seed(cloud.options("ana", "Ana"));
        seed.initialize();
        seed.activate();
        seed.signIn({});
        seed.pump();
        commit(seed, "10|00:30:00");
    }
    // Declared before the harness and therefore destroyed after it: the client is gone before the
    // faulty file layer is. The fault is set before attach, so the opening of the cloud meets the
    // full disk too.
    testing_support::FaultyDisk disk;
    disk.set(testing_support::FaultyDisk::Fault::Full);
    Harness h;
    LocalGameServices& client = cloud.attach(h.engine);
    EXPECT_TRUE(client.keptAs().empty()) << "a full disk is not damage";
    h.engine.store().setString(keys::Best, "20");
    h.engine.store().setString(keys::BestTime, "01:00:00");
    auto& m = h.engine.world().create(names::PlayServicesManager).add<PlayServicesManager>();
    h.frames(1);
    m.SignIn();
    h.frames(10);
    // The device's 20 beats the cloud's 10, but the write fails, so each side keeps its own value
    // until there is room.
    EXPECT_EQ(record(client), "10|00:30:00");
    EXPECT_NE(client.problem().find("the disk is full"), std::string::npos) << client.problem();
    EXPECT_EQ(h.engine.store().getString(keys::Best), "20");
    disk.set(testing_support::FaultyDisk::Fault::None);
    // Load, not Save: reading a cloud that is behind the device must be enough to bring it up to
    // date.
    m.Load();
    h.frames(10);
    EXPECT_EQ(record(client), "20|01:00:00");
}

// Each save keeps a short history, not every commit: the game writes back on many
// menu visits.
TEST(DamagedCloud, ASaveKeepsAFewVersions) {
    CloudFile cloud;
    LocalGameServices c(cloud.options("ana", "Ana"));
    c.initialize();
    c.activate();
    c.signIn({});
    c.pump();
    for (int i = 1; i <= 20; ++i) commit(c, std::to_string(i) + "|00:10:00");
    // Versions go on being numbered after old rows are dropped, so this is 20 although far fewer
    // rows are left. If 4 older versions were kept, there would be 5 rows, versions 16 to 20, with
    // 16 the lowest.
    EXPECT_EQ(c.saveVersions(saves::Best), 20);
    EXPECT_EQ(record(c), "20|00:10:00");
    sqlite3* db = nullptr;
    // A second connection, opened while the client still lives, counts the rows in the file itself
    // and not what the client reports.
    ASSERT_EQ(sqlite3_open(cloud.path().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*), min(version) FROM saves", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), LocalGameServices::kOlderVersionsKept + 1);
    EXPECT_EQ(sqlite3_column_int(st, 1), 20 - LocalGameServices::kOlderVersionsKept);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

}  // namespace
}  // namespace tolvane
