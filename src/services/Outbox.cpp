#include "services/Outbox.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "platform/Quarantine.hpp"
#include "platform/RegularFile.hpp"

namespace tolvane {

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS outbox (id INTEGER PRIMARY KEY AUTOINCREMENT, method TEXT NOT NULL,"
    " path TEXT NOT NULL, body TEXT NOT NULL)";

// Outboxes written before writes named their server hold only the server's writes
// the program was last started with; they are read as anyone's.
bool addServerColumn(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    bool has = false;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM pragma_table_info('outbox') WHERE name = 'server'", -1, &st, nullptr) !=
        SQLITE_OK)
        return false;
    has = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return has || sqlite3_exec(db, "ALTER TABLE outbox ADD COLUMN server TEXT NOT NULL DEFAULT ''", nullptr, nullptr,
                               nullptr) == SQLITE_OK;
}

bool prepare(sqlite3* db) {
    sqlite3_busy_timeout(db, 5000);
    // WAL with full syncs: a write is on disk once its statement is done.
    return sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr) ==
               SQLITE_OK &&
           sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK && addServerColumn(db) &&
           sqlite3_exec(db, "SELECT COUNT(*) FROM outbox", nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

Outbox::Outbox(const std::string& path, std::string server) : server_(std::move(server)) {
    // Only a regular file of the data folder's own: never through a link to a file
    // elsewhere, nor into a FIFO or a folder.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        if (const std::string kind = tv::notRegular(path + suffix, false); !kind.empty()) {
            problem_ = "The outbox " + path + suffix + " is " + kind +
                       ", not a file; requests that find the server unreachable are kept only until the game ends. "
                       "Move it away to keep them.";
            return;
        }
    }
    std::string error;
    const int fd = tv::openRegular(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600, error);
    if (fd >= 0) ::close(fd);
    const std::string sqliteName = tv::withFoldersResolved(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (sqlite3_open_v2(sqliteName.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                            nullptr) == SQLITE_OK &&
            prepare(db_))
            return;
        const int code = db_ ? sqlite3_errcode(db_) : SQLITE_CANTOPEN;
        sqlite3_close(db_);
        db_ = nullptr;
        if (attempt == 1 || (code != SQLITE_CORRUPT && code != SQLITE_NOTADB)) {
            problem_ = "The outbox " + path + " cannot be written (" + sqlite3_errstr(code) +
                       "); requests that find the server unreachable are kept only until the game ends. "
                       "Free some space or make the data folder writable.";
            return;
        }
        // Damaged: kept aside, never deleted, and a new outbox started.
        std::error_code ec;
        const std::string aside = tv::keepAside(path, ec);
        problem_ = ec ? "The outbox " + path + " is damaged and could not be moved aside (" + ec.message() + ")."
                      : "The outbox " + path + " was damaged; it was kept as " + aside + ".";
        if (ec) return;
    }
}

Outbox::~Outbox() { sqlite3_close(db_); }

std::int64_t Outbox::add(const std::string& method, const std::string& path, const std::string& body) {
    if (!db_) return 0;
    sqlite3_stmt* st = nullptr;
    std::int64_t id = 0;
    if (sqlite3_prepare_v2(db_, "INSERT INTO outbox (method, path, body, server) VALUES (?1, ?2, ?3, ?4)", -1, &st,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, method.data(), static_cast<int>(method.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, path.data(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, server_.data(), static_cast<int>(server_.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_DONE) id = sqlite3_last_insert_rowid(db_);
    }
    sqlite3_finalize(st);
    return id;
}

void Outbox::remove(std::int64_t id) {
    if (!db_ || id == 0) return;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "DELETE FROM outbox WHERE id = ?1", -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(st, 1, id);
        sqlite3_step(st);
    }
    sqlite3_finalize(st);
}

std::vector<Outbox::Entry> Outbox::all() const {
    std::vector<Entry> out;
    if (!db_) return out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT id, method, path, body FROM outbox WHERE server IN (?1, '') ORDER BY id", -1,
                           &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, server_.data(), static_cast<int>(server_.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            auto text = [&](int c) {
                const unsigned char* t = sqlite3_column_text(st, c);
                return t ? std::string(reinterpret_cast<const char*>(t),
                                       static_cast<std::size_t>(sqlite3_column_bytes(st, c)))
                         : std::string();
            };
            out.push_back({sqlite3_column_int64(st, 0), text(1), text(2), text(3)});
        }
    }
    sqlite3_finalize(st);
    return out;
}

}  // namespace tolvane
