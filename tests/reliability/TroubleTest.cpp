// Trouble is not damage. A full disk, a read-only file, a lock, failing reads, or
// another kind of file where a store should be: the player's file stays exactly as it
// is, the game reads what it can, says why progress is not being saved, and saves
// again once the trouble is gone. Damage (here: a database of another program) is kept
// aside byte for byte. One table of cases, each run on the settings and on the cloud.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/store/Store.hpp"
#include "platform/world/Log.hpp"
#include "services/LocalGameServices.hpp"
#include "support/FaultyDisk.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::FaultyDisk;
using Fault = FaultyDisk::Fault;
using Client = tv::GameServicesClient;

// One of the two stores, seen the same way: a best that is read and written.
class Subject {
public:
    virtual ~Subject() = default;
    virtual const char* name() const = 0;
    // The file as the game leaves it, holding this best.
    virtual void makeHealthy(const fs::path& p, const std::string& best) = 0;
    virtual void open(const fs::path& p) = 0;
    virtual void close() = 0;
    virtual std::string best() = 0;                   // what the game can read; empty when nothing
    virtual bool write(const std::string& best) = 0;  // true when it reached the file
    virtual std::string problem() = 0;
    virtual bool unusable() = 0;
    // How often the player was told something containing part; -1 where not counted.
    virtual int told(const std::string& part) = 0;
};

class Settings : public Subject {
public:
    Settings() { log_.setEcho(false); }
    const char* name() const override { return "settings"; }
    void makeHealthy(const fs::path& p, const std::string& best) override {
        tv::Store s(log_);
        ASSERT_TRUE(s.open(p.string()));
        s.setString("Best", best);
        s.flush();
    }
    void open(const fs::path& p) override {
        log_.clearRecent();
        store_ = std::make_unique<tv::Store>(log_);
        store_->open(p.string());
    }
    void close() override { store_.reset(); }
    std::string best() override { return store_->getString("Best"); }
    bool write(const std::string& best) override {
        store_->setString("Best", best);
        store_->save();
        return store_->saving() && !store_->dirty();
    }
    std::string problem() override { return store_->problem(); }
    bool unusable() override { return store_->unusable(); }
    int told(const std::string& part) override {
        int n = 0;
        for (const std::string& line : log_.recent()) n += line.find(part) != std::string::npos;
        return n;
    }

private:
    tv::Log log_;
    std::unique_ptr<tv::Store> store_;
};

class Cloud : public Subject {
public:
    const char* name() const override { return "cloud"; }
    void makeHealthy(const fs::path& p, const std::string& best) override {
        tolvane::LocalGameServices c(options(p));
        ASSERT_TRUE(commit(c, best));
    }
    void open(const fs::path& p) override { client_ = std::make_unique<tolvane::LocalGameServices>(options(p)); }
    void close() override { client_.reset(); }
    std::string best() override {
        const std::vector<std::uint8_t> bytes = client_->latestSave("Best");
        return std::string(bytes.begin(), bytes.end());
    }
    bool write(const std::string& best) override { return commit(*client_, best); }
    std::string problem() override { return client_->problem(); }
    bool unusable() override { return client_->cloudUnusable(); }
    int told(const std::string&) override { return -1; }

private:
    static tolvane::LocalGameServices::Options options(const fs::path& p) {
        tolvane::LocalGameServices::Options o;
        o.cloudPath = p.string();
        o.playerId = "ana";
        o.playerName = "Ana";
        return o;
    }
    // Signs in and commits the save as the game does; true when the commit succeeded.
    static bool commit(tolvane::LocalGameServices& c, const std::string& record) {
        c.initialize();
        c.activate();
        c.signIn({});
        c.pump();
        Client::SaveHandle handle;
        c.openSave("Best", Client::DataSource::ReadCacheOrNetwork, Client::ConflictPolicy::UseMostRecentlySaved,
                   [&](Client::Status, Client::SaveHandle h) { handle = h; });
        c.pump();
        bool ok = false;
        if (handle.valid())
            c.commitSave(handle, "test", std::vector<std::uint8_t>(record.begin(), record.end()),
                         [&](Client::Status s, Client::SaveHandle) { ok = s == Client::Status::Success; });
        c.pump();
        return ok;
    }
    std::unique_ptr<tolvane::LocalGameServices> client_;
};

// Every entry of a folder, as a later look can compare it: bytes and mode of files,
// the target of links, folders and FIFOs by kind.
std::map<std::string, std::string> entries(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        std::string what = std::to_string(st.st_mode);
        if (S_ISREG(st.st_mode)) {
            std::ifstream in(e.path(), std::ios::binary);
            what += ":" + std::string(std::istreambuf_iterator<char>(in), {});
        } else if (S_ISLNK(st.st_mode)) {
            what += ":" + fs::read_symlink(e.path()).string();
        }
        out[fs::relative(e.path(), dir).string()] = what;
    }
    return out;
}

// Holds a database's lock, as another program would, until it goes.
std::shared_ptr<sqlite3> lockHeld(const fs::path& p) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // An exclusive transaction with nothing in it: the lock, and no change.
    sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    return {db, sqlite3_close};
}

enum class Expect { Trouble, Unusable, Damaged };

struct Case {
    const char* what;
    Fault fault;
    // Changes the healthy file's place (within the test's folder); what it returns is
    // held until the trouble ends.
    std::function<std::shared_ptr<void>(const fs::path& file)> setUp;
    Expect expect;
    bool readable;     // the stored best can still be read
    const char* says;  // part of what the player is told
};

const Case kCases[] = {
    {"a full disk", Fault::Full, {}, Expect::Trouble, true, "the disk is full"},
    {"a read-only file", Fault::ReadOnly, {}, Expect::Trouble, true, "read-only"},
    {"reads that fail", Fault::BrokenReads, {}, Expect::Trouble, false, "input/output error"},
    {"a lock held by another program", Fault::None, [](const fs::path& f) { return lockHeld(f); }, Expect::Trouble,
     false, "locked"},
    {"a folder in the file's place", Fault::None,
     [](const fs::path& f) {
         fs::remove(f);
         fs::create_directory(f);
         return nullptr;
     },
     Expect::Unusable, false, "is a folder"},
    {"a folder in the journal's place", Fault::None,
     [](const fs::path& f) {
         fs::create_directory(f.string() + "-wal");
         return nullptr;
     },
     Expect::Unusable, false, "-wal is a folder"},
    {"a FIFO in the file's place", Fault::None,
     [](const fs::path& f) {
         fs::remove(f);
         ::mkfifo(f.c_str(), 0600);
         return nullptr;
     },
     Expect::Unusable, false, "is a FIFO"},
    {"a link to a file elsewhere", Fault::None,
     [](const fs::path& f) {
         const fs::path elsewhere = f.parent_path() / "elsewhere";
         fs::create_directory(elsewhere);
         fs::rename(f, elsewhere / "theirs.db");
         fs::permissions(elsewhere / "theirs.db", fs::perms::owner_read | fs::perms::owner_write |
                                                      fs::perms::group_read | fs::perms::others_read);
         fs::create_symlink("elsewhere/theirs.db", f);
         return nullptr;
     },
     Expect::Unusable, false, "symbolic link"},
    {"a settings table without a unique key", Fault::None,
     [](const fs::path& f) {
         fs::remove(f);
         sqlite3* db = nullptr;
         sqlite3_open(f.c_str(), &db);
         sqlite3_exec(
             db, "CREATE TABLE settings (key TEXT, type INTEGER, value); INSERT INTO settings VALUES ('Best', 2, '99')",
             nullptr, nullptr, nullptr);
         sqlite3_close(db);
         return nullptr;
     },
     Expect::Damaged, false, "another program"},
};

TEST(Trouble, ThePlayersFileStaysAsItIsAndTheNextWriteLandsOnceTheTroubleIsGone) {
    const fs::path root = fs::path(testing::TempDir()) / ("trouble-" + std::to_string(::getpid()));
    Settings settings;
    Cloud cloud;
    for (Subject* subject : {static_cast<Subject*>(&settings), static_cast<Subject*>(&cloud)}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(subject->name()) + ": " + c.what);
            const fs::path dir = root / (std::string(subject->name()) + "-" + std::to_string(&c - kCases));
            fs::create_directories(dir);
            const fs::path file = dir / "store.db";
            subject->makeHealthy(file, "58");
            std::shared_ptr<void> held = c.setUp ? c.setUp(file) : nullptr;
            const auto before = entries(dir);
            FaultyDisk disk;
            disk.set(c.fault);

            subject->open(file);
            EXPECT_EQ(subject->best(), c.readable ? "58" : "") << "what could be read is shown";
            const bool landed = subject->write("60");
            EXPECT_EQ(subject->unusable(), c.expect == Expect::Unusable);
            EXPECT_NE(subject->problem().find(c.says), std::string::npos) << subject->problem();
            const auto after = entries(dir);
            if (c.expect == Expect::Damaged) {
                EXPECT_TRUE(landed) << "a fresh file takes the writes";
                // Kept aside as the player had it, byte for byte.
                std::string kept;
                for (const auto& [name, what] : after)
                    if (name.find("store.db.damaged-") == 0 && name.find("-wal") == std::string::npos &&
                        name.find("-shm") == std::string::npos)
                        kept = what;
                EXPECT_EQ(kept, before.at("store.db"));
            } else {
                EXPECT_FALSE(landed);
                if (c.expect == Expect::Trouble) {
                    EXPECT_NE(subject->problem().find("(SQLite: "), std::string::npos) << "names SQLite's error";
                }
                // Untouched: every entry as it was, nothing renamed; SQLite may only
                // have added the journal files it reads a database with.
                for (const auto& [name, what] : before) {
                    ASSERT_TRUE(after.count(name)) << name << " is gone";
                    EXPECT_EQ(after.at(name), what) << name << " changed";
                }
                for (const auto& [name, what] : after)
                    EXPECT_TRUE(before.count(name) || name == "store.db-wal" || name == "store.db-shm") << name;
                EXPECT_FALSE(subject->write("61")) << "still in trouble";
                EXPECT_LE(subject->told("not being saved"), 1) << "told once";
            }
            if (c.expect == Expect::Unusable) {
                subject->close();
                continue;
            }
            // The trouble ends: the next write lands, and the next launch reads it.
            disk.set(Fault::None);
            held.reset();
            EXPECT_TRUE(subject->write("62"));
            if (c.expect == Expect::Trouble) {
                EXPECT_NE(subject->problem().find("saved again"), std::string::npos) << subject->problem();
            }
            subject->close();
            subject->open(file);
            EXPECT_EQ(subject->best(), "62");
            subject->close();
        }
    }
    fs::remove_all(root);
}

// A link as the file is refused (above); a link on the way to its folder is the
// player's own layout (a home on another disk, say) and is followed.
TEST(Trouble, AFolderReachedThroughALinkIsUsed) {
    const fs::path root = fs::path(testing::TempDir()) / ("linked-" + std::to_string(::getpid()));
    Settings settings;
    Cloud cloud;
    for (Subject* subject : {static_cast<Subject*>(&settings), static_cast<Subject*>(&cloud)}) {
        SCOPED_TRACE(subject->name());
        fs::remove_all(root);
        fs::create_directories(root / "real");
        fs::create_directory_symlink("real", root / "link");
        subject->makeHealthy(root / "link" / "store.db", "58");
        subject->open(root / "link" / "store.db");
        EXPECT_EQ(subject->best(), "58");
        EXPECT_TRUE(subject->write("60"));
        EXPECT_EQ(subject->problem(), "");
        subject->close();
        subject->open(root / "real" / "store.db");
        EXPECT_EQ(subject->best(), "60");
        subject->close();
    }
    fs::remove_all(root);
}

}  // namespace
