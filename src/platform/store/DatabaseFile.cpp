#include "store/DatabaseFile.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "store/Quarantine.hpp"
#include "store/ReadErrorVfs.hpp"
#include "store/RegularFile.hpp"

namespace tv {

namespace {

// Two programs may share a file (two games on one cloud); the other's write takes
// milliseconds. Waited at a start only: an owner whose frames run waits for nothing.
constexpr int kBusyMs = 250;

// What a failure means for the player and what fixes it: by the system's error first
// (it is the more precise), then by SQLite's.
struct Cause {
    int sqlite;  // primary SQLite code, or 0
    int sys;     // errno, or 0
    const char* says;
    const char* fix;
};
constexpr Cause kCauses[] = {
    {0, ENOSPC, "cannot be written: the disk is full", "free some disk space"},
    {0, EDQUOT, "cannot be written: the disk quota is used up", "free some space"},
    {0, EFBIG, "cannot grow: the file size limit is reached", "raise the limit or free some space"},
    {0, EROFS, "is on a read-only disk", "make the disk writable"},
    {0, EACCES, "may not be written by this user", "give this user write permission on it and its folder"},
    {0, EPERM, "may not be written by this user", "give this user write permission on it and its folder"},
    {SQLITE_FULL, 0, "cannot be written: the disk is full", "free some disk space"},
    {SQLITE_READONLY, 0, "is read-only", "make it and its folder writable"},
    {SQLITE_PERM, 0, "may not be written by this user", "give this user write permission on it"},
    {SQLITE_BUSY, 0, "is locked by another program", "close the other program that uses it"},
    {SQLITE_LOCKED, 0, "is locked by another program", "close the other program that uses it"},
    {SQLITE_IOERR, 0, "cannot be read or written (an input/output error)", "check the disk"},
    {SQLITE_CANTOPEN, 0, "cannot be opened", "check the file and its folder"},
};

const Cause& causeOf(int rc, int sysErr) {
    for (const Cause& c : kCauses)
        if (c.sys && c.sys == sysErr) return c;
    for (const Cause& c : kCauses)
        if (c.sqlite && c.sqlite == (rc & 0xff)) return c;
    static constexpr Cause kOther{0, 0, "cannot be written", "check the file and its folder"};
    return kOther;
}

bool damaged(int rc) {
    return rc == DatabaseFile::kForeign || (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}

// The file as an SQLite URI that reads it without locks, journals or the index beside
// it (and so writes nothing there).
std::string unchangingUri(const std::string& path) {
    std::string uri = path.front() == '/' ? "file://" : "file:";
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[static_cast<unsigned char>(c) >> 4];
            uri += kHex[c & 15];
        } else {
            uri += c;
        }
    }
    return uri + "?immutable=1";
}

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// What a quick check's first line says: "ok", damage, or a page it could not read. The
// last is SQLite's own I/O error ("unable to get the page. error code=266"), told as a
// line rather than returned: a disk that failed a read, not a damaged file.
int checkAnswer(std::string_view line) {
    if (line == "ok") return SQLITE_OK;
    constexpr std::string_view kCode = "error code=";
    const std::size_t at = line.find(kCode);
    if (at == std::string_view::npos) return SQLITE_CORRUPT;
    int code = 0;
    for (std::size_t i = at + kCode.size(); i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        code = code * 10 + (line[i] - '0');
    return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB || code == SQLITE_OK ? SQLITE_CORRUPT
                                                                                                  : code;
}

int quickCheck(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        const unsigned char* t = rc == SQLITE_ROW ? sqlite3_column_text(st, 0) : nullptr;
        if (rc == SQLITE_ROW) rc = t ? checkAnswer(reinterpret_cast<const char*>(t)) : SQLITE_CORRUPT;
    }
    sqlite3_finalize(st);
    return rc;
}

// SQLite's longest path on this system; a longer one is refused as "unable to open".
constexpr std::size_t kLongestPath = 512;
// The fixed header every SQLite database begins with.
constexpr off_t kHeaderBytes = 100;

std::string sqliteSays(sqlite3* db, int rc) {
    if (rc == DatabaseFile::kForeign) return "it holds tables of another program";
    // The connection's own words while they are about this error (a rollback after it
    // has its own), else SQLite's words for the code.
    return std::string("SQLite: ") +
           (db && sqlite3_extended_errcode(db) == rc ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

}  // namespace

DatabaseFile::DatabaseFile(Owner owner) : owner_(std::move(owner)), patienceMs_(kBusyMs) {}

void DatabaseFile::setPatience(int ms) {
    patienceMs_ = ms;
    if (db_) sqlite3_busy_timeout(db_, ms);
}

DatabaseFile::~DatabaseFile() { close(); }

void DatabaseFile::close() {
    // A connection closes only once its statements are gone.
    for (auto& entry : kept_) sqlite3_finalize(entry.second);
    kept_.clear();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    state_ = State::Closed;
}

sqlite3_stmt* DatabaseFile::prepared(std::string_view sql) {
    if (!db_) return nullptr;
    if (auto it = kept_.find(sql); it != kept_.end()) {
        sqlite3_reset(it->second);
        sqlite3_clear_bindings(it->second);
        return it->second;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK || !st) {
        sqlite3_finalize(st);
        return nullptr;
    }
    kept_.emplace(std::string(sql), st);
    return st;
}

int DatabaseFile::run(std::string_view sql) {
    sqlite3_stmt* st = prepared(sql);
    if (!st) return db_ ? sqlite3_errcode(db_) : SQLITE_MISUSE;
    int rc = sqlite3_step(st);
    while (rc == SQLITE_ROW) rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void DatabaseFile::tell(std::string message) {
    problem_ = message;
    if (owner_.tell) owner_.tell(problem_);
}

int DatabaseFile::readShape(sqlite3* db, const char* table, TableShape& shape) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db,
                                "SELECT count(*), sum(name = ?1), (SELECT group_concat(name || ':' || pk, ',') FROM "
                                "(SELECT name, pk FROM pragma_table_info(?1) ORDER BY cid)) FROM sqlite_master "
                                "WHERE type IN ('table', 'view', 'trigger') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                                -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        shape.objects = sqlite3_column_int(st, 0);
        shape.named = sqlite3_column_int(st, 1) == 1;
        const unsigned char* columns = sqlite3_column_text(st, 2);
        shape.columns = columns ? reinterpret_cast<const char*>(columns) : "";
        rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    return rc;
}

bool DatabaseFile::openable(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && notRegular(path + "-wal", false).empty() &&
           notRegular(path + "-shm", false).empty();
}

bool DatabaseFile::absent(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT && notRegular(path + "-wal", false).empty() &&
           notRegular(path + "-shm", false).empty();
}

DatabaseFile::State DatabaseFile::attach(const std::string& path) {
    close();
    path_ = path;
    sqliteName_ = withFoldersResolved(path);
    keptAs_.clear();
    fresh_ = false;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string kind = notRegular(path + suffix, false);
        if (!kind.empty())
            return unusable(path + suffix + " is " + kind + ", not a file" +
                            (kind == "a symbolic link" ? " (the game does not follow links for its files)" : ""));
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT) return startFresh();
        if (err == ENAMETOOLONG || err == ENOTDIR) return unusable(path + ": " + std::strerror(err));
        return trouble(SQLITE_CANTOPEN, err, std::strerror(err));
    }
    // A file shorter than a database's header is none, whatever SQLite makes of it (one
    // byte it would take for an empty database and write over).
    const bool tooShort = st.st_size > 0 && st.st_size < kHeaderBytes;
    // SQLite may make the journal files to read a WAL database, even read-only.
    const bool hadWal = ::lstat((path + "-wal").c_str(), &st) == 0, hadShm = ::lstat((path + "-shm").c_str(), &st) == 0;
    int rc = tooShort ? SQLITE_NOTADB : look(SQLITE_OPEN_READWRITE);
    // A read that failed can pass for damage (a page of zeros, a cut-off answer): only
    // damage found again by a second, independent look is damage.
    if (damaged(rc) && !tooShort) rc = look(SQLITE_OPEN_READWRITE);
    if (rc == SQLITE_OK) {
        int sysErr = 0;
        std::string why;
        rc = makeWritable(sysErr, why);
        return rc == SQLITE_OK ? state_ : trouble(rc, sysErr, why);
    }
    if (!damaged(rc)) {
        const int sysErr = db_ ? sqlite3_system_errno(db_) : 0;
        const std::string why = sqliteSays(db_, rc);
        // A full disk or a folder the game may not write keeps SQLite from making the
        // index it reads a WAL database with. With no log beside it the file alone is
        // the whole database: read as unchanging, it still shows the player's best. Not
        // while another program holds a lock: it may be writing the file.
        const bool locked = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
        const bool noLog = ::lstat((path + "-wal").c_str(), &st) == 0 ? st.st_size == 0 : errno == ENOENT;
        if (!locked && noLog)
            if (look(SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, unchangingUri(sqliteName_)) != SQLITE_OK) close();
        return trouble(rc, sysErr, why);
    }

    const std::string why = sqliteSays(db_, rc);
    close();
    // Journal files the look made are not the player's: the kept file goes aside as
    // it was found, alone if it was alone. An empty log and the index derived from it
    // are all SQLite can have put there.
    if (!hadShm && notRegular(path + "-shm", false).empty()) ::unlink((path + "-shm").c_str());
    if (!hadWal && ::lstat((path + "-wal").c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
        ::unlink((path + "-wal").c_str());
    std::error_code ec;
    keptAs_ = keepAside(path, ec);
    if (ec) {
        tell("The " + owner_.what + " " + path + " is damaged (" + why + ") and could not be moved aside (" +
             ec.message() + "). Progress is not being saved; move that file away to save again.");
        troubleTold_ = true;
        state_ = State::Trouble;
        return state_;
    }
    tell("The " + owner_.what + " " + path + " was damaged (" + why + "). It was kept as " + keptAs_ +
         ", unchanged; whatever could still be read was carried over into a new file. Nothing was deleted.");
    return startFresh();
}

int DatabaseFile::connect(int flags, const std::string& name) {
    close();
    ReadErrorVfs::install();
    const int rc =
        sqlite3_open_v2(name.empty() ? sqliteName_.c_str() : name.c_str(), &db_, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc == SQLITE_OK) sqlite3_busy_timeout(db_, patienceMs_);
    return rc;
}

int DatabaseFile::look(int flags, const std::string& name) {
    // One connection checks the file and, once it has passed, writes to it. Reading
    // writes nothing of the player's; the one exception is SQLite rolling back a hot
    // journal of a killed write, which is its own recovery of the file, not a change
    // of ours.
    int rc = connect(flags, name);
    if (rc == SQLITE_OK) {
        // A damaged file is closed as it was found: no log of a killed write is
        // copied into it on the way.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        rc = owner_.read(db_);
    }
    if (rc == SQLITE_OK) rc = quickCheck(db_);
    return rc;
}

int DatabaseFile::makeWritable(int& sysErr, std::string& why) {
    // SQLite opens a file it may not write read-only, without a word.
    int rc = sqlite3_db_readonly(db_, "main") == 1 ? SQLITE_READONLY : SQLITE_OK;
    // The file has passed its check: only now may anything write to it. WAL with
    // NORMAL sync survives a killed process without an fsync per frame.
    if (rc == SQLITE_OK) rc = exec(db_, "PRAGMA journal_mode=WAL");
    if (rc == SQLITE_OK) rc = exec(db_, "PRAGMA synchronous=NORMAL");
    if (rc == SQLITE_OK) rc = exec(db_, (std::string("BEGIN;") + owner_.schema + ";COMMIT").c_str());
    if (rc != SQLITE_OK) {
        sysErr = sqlite3_system_errno(db_);
        why = rc == SQLITE_READONLY ? "SQLite: attempt to write a readonly database" : sqliteSays(db_, rc);
        // What could be read stays readable through it.
        exec(db_, "ROLLBACK");
        return rc;
    }
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    if (owner_.tighten) {
        // Through the open file, never by a path that could lead elsewhere, and only a
        // file of this user's.
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            (st.st_mode & 0077) != 0)
            ::fchmod(fd, st.st_mode & 0700);
        if (fd >= 0) ::close(fd);
    }
    // Not yet "saved again": that is for the first write that lands.
    state_ = State::Writable;
    return SQLITE_OK;
}

DatabaseFile::State DatabaseFile::startFresh() {
    close();
    // Made here, for this user alone, before SQLite opens it; SQLite gives its journal
    // files the same mode.
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        if (err == ENAMETOOLONG || err == ENOTDIR) return unusable(path_ + ": " + std::strerror(err));
        return trouble(SQLITE_CANTOPEN, err, std::strerror(err));
    }
    ::fchmod(fd, 0600);
    ::close(fd);
    fresh_ = true;
    int sysErr = 0;
    std::string why;
    int rc = connect(SQLITE_OPEN_READWRITE);
    if (rc == SQLITE_OK) {
        rc = makeWritable(sysErr, why);
    } else {
        sysErr = sqlite3_system_errno(db_);
        why = sqliteSays(db_, rc);
    }
    if (rc == SQLITE_OK) return state_;
    close();  // a fresh file has nothing to read
    // The empty file made just now goes again: the next attach starts afresh.
    ::unlink(path_.c_str());
    fresh_ = false;
    // The system made the file but SQLite refuses a name that long: no attach ever will.
    if ((rc & 0xff) == SQLITE_CANTOPEN && sqliteName_.size() >= kLongestPath)
        return unusable(path_ + " (" + why + "; the path is too long for SQLite)");
    return trouble(rc, sysErr, why + (sysErr ? std::string("; ") + std::strerror(sysErr) : std::string()));
}

DatabaseFile::State DatabaseFile::trouble(int rc, int sysErr, const std::string& detail) {
    state_ = State::Trouble;
    if (troubleTold_) return state_;
    troubleTold_ = true;
    const Cause& c = causeOf(rc, sysErr);
    tell("Progress is not being saved: the " + owner_.what + " " + path_ + " " + c.says + " (" + detail +
         "). The game plays on with your changes in memory and tries again; " + c.fix + " to save them.");
    return state_;
}

DatabaseFile::State DatabaseFile::unusable(const std::string& why) {
    close();
    state_ = State::Unusable;
    tell("The " + owner_.what + " cannot be kept where it should be: " + why + ". Nothing there was changed.");
    return state_;
}

void DatabaseFile::wrote(int rc) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE) {
        if (troubleTold_) {
            troubleTold_ = false;
            tell("The " + owner_.what + " " + path_ + " is being saved again.");
        }
        return;
    }
    // The connection still writes: the next write simply tries again.
    const State keep = state_;
    trouble(rc, db_ ? sqlite3_system_errno(db_) : 0, sqliteSays(db_, rc));
    state_ = keep;
}

}  // namespace tv
