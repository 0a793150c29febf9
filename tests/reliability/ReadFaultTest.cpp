// A disk that fails a read or an open is trouble, never damage. Each fault is aimed at
// one read (or open) of a healthy file: the file is never set aside, what it holds is
// read or tried again, and what play did while it could not be read never writes over
// it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/StoredBest.hpp"
#include "platform/store/Store.hpp"
#include "platform/world/Log.hpp"
#include "services/CloudDatabase.hpp"
#include "support/FaultyDisk.hpp"
#include "support/FaultyReads.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::FaultyDisk;

struct ReadFaults : ::testing::Test {
    fs::path dir = fs::path(testing::TempDir()) / ("read-faults-" + std::to_string(::getpid()) + "-" +
                                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    tv::Log log;
    ReadFaults() {
        fs::remove_all(dir);
        fs::create_directories(dir);
        log.setEcho(false);
    }
    ~ReadFaults() override { fs::remove_all(dir); }
    std::string settings() const { return (dir / "settings.db").string(); }
    void makeSettings(const std::string& best, const std::string& time) {
        tv::Store s(log);
        ASSERT_TRUE(s.open(settings()));
        s.setString("Best", best);
        s.setString("BestTime", time);
        s.setFloat("EffectVolume", 0.25f);
        s.flush();
    }
    int setAside() const {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir))
            n += e.path().filename().string().find(".damaged-") != std::string::npos;
        return n;
    }
    bool integrityOk(const std::string& path) const {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        bool ok = false;
        sqlite3_exec(
            db, "PRAGMA integrity_check",
            [](void* out, int, char** v, char**) {
                *static_cast<bool*>(out) = v[0] && std::string(v[0]) == "ok";
                return 0;
            },
            &ok, nullptr);
        sqlite3_close(db);
        return ok;
    }
};

// Every read of opening a healthy settings file and a healthy cloud, failed once with
// an I/O error or cut short: never set aside, and the best is read at this start (the
// store tries again before the first frame) or the next.
TEST_F(ReadFaults, AFailedReadAtAnyMomentOfOpeningNeverSetsAHealthyFileAside) {
    makeSettings("46", "01:02:03");
    const std::string cloud = (dir / "cloud.db").string();
    {
        tolvane::CloudDatabase c(cloud);
        ASSERT_TRUE(c.enrol("ana", "Ana"));
        ASSERT_TRUE(c.commit("ana", "Best", "test", {'4', '6'}));
    }
    // How many reads a clean open of each makes: the fault is aimed at each in turn.
    int settingsReads = 0, cloudReads = 0;
    {
        FaultyDisk disk;
        tv::Store s(log);
        s.open(settings());
        settingsReads = FaultyDisk::reads();
    }
    {
        FaultyDisk disk;
        tolvane::CloudDatabase c(cloud);
        c.newestVersion("ana", "Best");
        cloudReads = FaultyDisk::reads();
    }
    ASSERT_GT(settingsReads, 2);
    ASSERT_GT(cloudReads, 2);
    for (const bool zeros : {false, true}) {
        for (int at = 0; at < settingsReads; ++at) {
            SCOPED_TRACE("settings, read " + std::to_string(at) + (zeros ? " cut short" : " failed"));
            {
                FaultyDisk disk;
                disk.failReads(at, 1, zeros);
                tv::Store s(log);
                s.open(settings());
                EXPECT_EQ(s.getString("Best"), "46");
                EXPECT_EQ(s.quarantined(), "") << s.problem();
            }
            EXPECT_EQ(setAside(), 0);
            EXPECT_TRUE(integrityOk(settings()));
        }
        for (int at = 0; at < cloudReads; ++at) {
            SCOPED_TRACE("cloud, read " + std::to_string(at) + (zeros ? " cut short" : " failed"));
            {
                FaultyDisk disk;
                disk.failReads(at, 1, zeros);
                tolvane::CloudDatabase c(cloud);
                c.newestVersion("ana", "Best");
                EXPECT_EQ(c.keptAs(), "");
            }
            EXPECT_EQ(setAside(), 0);
            tolvane::CloudDatabase c(cloud);
            std::vector<std::uint8_t> data;
            EXPECT_TRUE(c.readVersion("ana", "Best", 1, data));
            EXPECT_EQ(std::string(data.begin(), data.end()), "46");
        }
    }
}

// The system itself fails the reads with EIO, which SQLite would report as a malformed
// database: a healthy file in trouble, never set aside, read once the disk answers.
TEST_F(ReadFaults, TheSystemsInputOutputErrorIsNeverTakenForDamage) {
    // As a killed game leaves it: the best in the log beside the file, not yet in it.
    {
        tv::Store s(log);
        ASSERT_TRUE(s.open(settings()));
        s.setString("Best", "46");
        s.flush();
        fs::copy_file(settings(), dir / "kept.db");
        fs::copy_file(settings() + "-wal", dir / "kept.db-wal");
    }
    for (const char* file : {"/settings.db", "/settings.db-wal"})
        for (const int failures : {1, 3, 1000}) {
            SCOPED_TRACE(std::string(file) + ", " + std::to_string(failures) + " reads failed by the system");
            fs::remove(settings() + "-shm");
            fs::copy_file(dir / "kept.db", settings(), fs::copy_options::overwrite_existing);
            fs::copy_file(dir / "kept.db-wal", settings() + "-wal", fs::copy_options::overwrite_existing);
            {
                testing_support::FaultyReads faults(file, failures, EIO);
                tv::Store s(log);
                s.open(settings());
                EXPECT_EQ(s.quarantined(), "") << s.problem();
                if (failures == 1000) {
                    EXPECT_NE(s.problem().find("input/output error"), std::string::npos) << s.problem();
                }
                EXPECT_GT(testing_support::FaultyReads::failed(), 0);
            }
            EXPECT_EQ(setAside(), 0);
            tv::Store s(log);
            s.open(settings());
            EXPECT_EQ(s.getString("Best"), "46");
        }
}

// The file cannot be read at the start and play goes on from defaults; once it can,
// the file's best meets the one play reached by the result screen's measure, and
// nothing was written to the file before that.
TEST_F(ReadFaults, WhatPlayDidBeforeTheFileCouldBeReadNeverWritesOverIt) {
    struct Case {
        const char* what;
        const char* best;
        const char* time;
        const char* keptBest;
        const char* keptTime;
    } cases[] = {
        {"a lower best reached blind", "42", "00:30:01", "46", "01:02:03"},
        {"a higher best reached blind", "50", "02:00:00", "50", "02:00:00"},
        {"the same best reached sooner", "46", "00:59:00", "46", "00:59:00"},
        {"the same best reached later", "46", "01:10:00", "46", "01:02:03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        makeSettings("46", "01:02:03");
        {
            FaultyDisk disk;
            disk.set(FaultyDisk::Fault::BrokenReads);
            tv::Store s(log);
            s.setSettle(tolvane::StoredBest::settle);
            s.open(settings());
            EXPECT_FALSE(s.read());
            EXPECT_EQ(s.getString("Best"), "") << "nothing could be read";
            s.setString("Best", c.best);
            s.setString("BestTime", c.time);
            s.setFloat("MusicVolume", 0.5f);
            for (int frame = 0; frame < 40; ++frame) s.flush();
            s.save();
            EXPECT_TRUE(s.dirty()) << "not written while the file is unread";
            disk.set(FaultyDisk::Fault::None);
            s.save();
            EXPECT_TRUE(s.read());
            EXPECT_FALSE(s.dirty());
            EXPECT_EQ(s.getString("Best"), c.keptBest);
            EXPECT_EQ(s.getString("BestTime"), c.keptTime);
        }
        tv::Store s(log);
        s.open(settings());
        EXPECT_EQ(s.getString("Best"), c.keptBest);
        EXPECT_EQ(s.getString("BestTime"), c.keptTime);
        EXPECT_EQ(s.getFloat("EffectVolume"), 0.25f) << "the file's other values stay";
        EXPECT_EQ(s.getFloat("MusicVolume"), 0.5f) << "and what the player changed stays too";
        EXPECT_EQ(setAside(), 0);
    }
}

// An open the system refuses at the first start: said as it is, tried again, and no
// word of a path too long.
TEST_F(ReadFaults, AnOpenThatFailsAtTheFirstStartIsTriedAgainAndToldAsItIs) {
    for (const int failures : {1, 100}) {
        SCOPED_TRACE(std::to_string(failures) + " failed opens");
        fs::remove_all(dir);
        fs::create_directories(dir);
        FaultyDisk disk;
        disk.failOpens(failures);
        tv::Store s(log);
        const bool saving = s.open(settings());
        EXPECT_FALSE(s.unusable());
        EXPECT_EQ(s.problem().find("too long"), std::string::npos) << s.problem();
        if (failures == 1) {
            EXPECT_TRUE(saving) << s.problem();
            continue;
        }
        EXPECT_FALSE(saving);
        EXPECT_NE(s.problem().find("cannot be opened"), std::string::npos) << s.problem();
        EXPECT_NE(s.problem().find("unable to open"), std::string::npos) << s.problem();
        disk.failOpens(0);
        s.setString("Best", "7");
        s.save();
        EXPECT_TRUE(s.saving());
        EXPECT_FALSE(s.dirty());
    }
}

}  // namespace
