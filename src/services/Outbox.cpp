#include "services/Outbox.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <string_view>

namespace tolvane {

namespace {

using State = tv::DatabaseFile::State;

// AUTOINCREMENT never hands out a deleted row's number again, so a number waiting in gone_ cannot
// come to mean a newer write.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS outbox (id INTEGER PRIMARY KEY AUTOINCREMENT, method TEXT NOT NULL,"
    " path TEXT NOT NULL, body TEXT NOT NULL, server TEXT NOT NULL DEFAULT '')";
// Writes held while the file is in trouble are tried again this often (the outbox is
// small, and looking at it again reads and checks it whole).
constexpr auto kRetryEvery = std::chrono::seconds(1);

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// The length comes from the column's byte count, so text with a zero byte inside survives; NULL
// becomes an empty string.
std::string text(sqlite3_stmt* st, int c) {
    const unsigned char* t = sqlite3_column_text(st, c);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(st, c)))
             : std::string();
}

}  // namespace

Outbox::Outbox(const std::string& path, std::string server)
    : server_(std::move(server)),
      file_({"game-services outbox", kSchema, [this](sqlite3* db) { return read(db); },
             [this](const std::string& message) { messages_.push_back(message); }}) {
    std::lock_guard lock(mutex_);
    file_.attach(path);
    attachLocked();
    // Writes come from the game's frames too: a lock is trouble at once, never a wait.
    file_.setPatience(0);
    if (file_.state() == State::Unusable)
        messages_.push_back("Requests that find the server unreachable are kept only until the game ends.");
}

Outbox::~Outbox() {
    std::lock_guard lock(mutex_);
    // The last chance to reach the disk, so the wait after a failure is skipped.
    flushLocked(true);
    file_.close();
}

int Outbox::read(sqlite3* db) {
    // Ours is the one table, with the columns it has always had (an outbox written
    // before writes named their server has no server column: its writes are anyone's),
    // or an empty file. Anything else is another program's database.
    tv::DatabaseFile::TableShape shape;
    int rc = tv::DatabaseFile::readShape(db, "outbox", shape);
    if (rc != SQLITE_OK) return rc;
    if (shape.objects == 0) return SQLITE_OK;
    const bool withServer = shape.columns == "id:1,method:0,path:0,body:0,server:0";
    if (shape.objects != 1 || !shape.named || (!withServer && shape.columns != "id:1,method:0,path:0,body:0"))
        return tv::DatabaseFile::kForeign;
    sqlite3_stmt* st = nullptr;
    hasServerColumn_ = withServer;
    rc = sqlite3_prepare_v2(db,
                            withServer ? "SELECT id, method, path, body, server FROM outbox ORDER BY id"
                                       : "SELECT id, method, path, body, '' FROM outbox ORDER BY id",
                            -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    // Rows read stay even if a later one is damaged: a fresh file gets them. A row
    // already held (read at an earlier look) or already answered is not taken again.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const std::int64_t row = sqlite3_column_int64(st, 0);
        // A row in gone_ is still in the file although its write was answered. If row 7 was
        // removed while the file could not be written, the next look finds it again, and without
        // this test it would be sent twice.
        const bool known = std::any_of(kept_.begin(), kept_.end(), [row](const Kept& k) { return k.row == row; }) ||
                           std::find(gone_.begin(), gone_.end(), row) != gone_.end();
        if (known) continue;
        kept_.push_back({{nextId_++, text(st, 1), text(st, 2), text(st, 3)}, text(st, 4), row});
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void Outbox::attachLocked() {
    if (file_.fresh()) {
        // A new file (the first, or one after a damaged outbox) gets everything held.
        for (Kept& k : kept_) k.row = 0;
        gone_.clear();
        hasServerColumn_ = true;
    }
    if (!file_.writable()) return;
    // A write is on disk once its statement is done.
    exec(file_.db(), "PRAGMA synchronous=FULL");
    writeLocked();
}

bool Outbox::dueLocked() const {
    return !gone_.empty() || std::any_of(kept_.begin(), kept_.end(), [](const Kept& k) { return !k.row; });
}

// Nothing here runs by a timer: a held change waits for the next add, remove or retry. If a write
// fails at 10.0 s, one added at 10.4 s stays in memory, and the first call from 11.0 s on tries
// both.
void Outbox::flushLocked(bool now) {
    if (!dueLocked() || file_.state() == State::Unusable || file_.state() == State::Closed) return;
    // After a failure, not before the wait is over: a change meanwhile is held.
    const auto t = std::chrono::steady_clock::now();
    if (!now && t < retryAt_) return;
    if (file_.writable()) return writeLocked();
    file_.attach();
    attachLocked();
    if (!file_.writable()) retryAt_ = t + kRetryEvery;
}

void Outbox::writeLocked() {
    if (!dueLocked()) return;
    std::vector<std::int64_t> rows;
    const int rc = write(rows);
    file_.wrote(rc);
    if (rc != SQLITE_OK) {
        retryAt_ = std::chrono::steady_clock::now() + kRetryEvery;
        return;
    }
    // write() went through kept_ in this same order, so the new numbers fit the zeros one by one:
    // rows 4, 0, 0 with inserts 5 and 6 become 4, 5, 6.
    std::size_t i = 0;
    for (Kept& k : kept_)
        if (!k.row) k.row = rows[i++];
    gone_.clear();
}

// One transaction for everything due, so a failure leaves the file as it was and the lists can
// simply be tried again. IMMEDIATE takes the write lock at the start, before any row is touched.
int Outbox::write(std::vector<std::int64_t>& rows) {
    sqlite3* db = file_.db();
    int rc = exec(db, "BEGIN IMMEDIATE");
    // Must come before the INSERT is prepared, which names the column. A rollback undoes it too,
    // so the flag is set only after the commit.
    if (rc == SQLITE_OK && !hasServerColumn_)
        rc = exec(db, "ALTER TABLE outbox ADD COLUMN server TEXT NOT NULL DEFAULT ''");
    sqlite3_stmt* add = nullptr;
    sqlite3_stmt* del = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, "INSERT INTO outbox (method, path, body, server) VALUES (?1, ?2, ?3, ?4)", -1, &add,
                                nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, "DELETE FROM outbox WHERE id = ?1", -1, &del, nullptr);
    for (const Kept& k : kept_) {
        if (rc != SQLITE_OK) break;
        if (k.row) continue;
        const Entry& e = k.entry;
        sqlite3_bind_text(add, 1, e.method.data(), static_cast<int>(e.method.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(add, 2, e.path.data(), static_cast<int>(e.path.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(add, 3, e.body.data(), static_cast<int>(e.body.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(add, 4, k.server.data(), static_cast<int>(k.server.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(add) == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db);
        sqlite3_reset(add);
        rows.push_back(sqlite3_last_insert_rowid(db));
    }
    for (const std::int64_t row : gone_) {
        if (rc != SQLITE_OK) break;
        sqlite3_bind_int64(del, 1, row);
        rc = sqlite3_step(del) == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db);
        sqlite3_reset(del);
    }
    sqlite3_finalize(add);
    sqlite3_finalize(del);
    if (rc == SQLITE_OK) rc = exec(db, "COMMIT");
    // A failed BEGIN also ends here; its ROLLBACK has nothing to undo and the result is ignored.
    // The collected row numbers are dropped because those rows no longer exist.
    if (rc != SQLITE_OK) {
        exec(db, "ROLLBACK");
        rows.clear();
    } else {
        hasServerColumn_ = true;
    }
    return rc;
}

// The id comes from a counter of its own, not from the table, so it is valid even if the write has
// not reached the disk, and it stays the same when a fresh file renumbers the rows.
std::int64_t Outbox::add(const std::string& method, const std::string& path, const std::string& body) {
    std::lock_guard lock(mutex_);
    const std::int64_t id = nextId_++;
    kept_.push_back({{id, method, path, body}, server_, 0});
    flushLocked(false);
    return id;
}

void Outbox::remove(std::int64_t id) {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(kept_.begin(), kept_.end(), [id](const Kept& k) { return k.entry.id == id; });
    if (it == kept_.end()) return;
    // A write that never reached the file has no row to delete and just leaves the list. An id
    // that is unknown or already removed changes nothing.
    if (it->row) gone_.push_back(it->row);
    kept_.erase(it);
    flushLocked(false);
}

std::vector<Outbox::Entry> Outbox::all() const {
    std::lock_guard lock(mutex_);
    std::vector<Entry> out;
    // Writes meant for another server are left out but stay kept, in memory and on disk.
    for (const Kept& k : kept_)
        if (k.server == server_ || k.server.empty()) out.push_back(k.entry);
    return out;
}

void Outbox::retry() {
    std::lock_guard lock(mutex_);
    flushLocked(false);
}

// Counts only writes missing from the file; deletions still due in gone_ are not included.
std::size_t Outbox::unwritten() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(kept_.begin(), kept_.end(), [](const Kept& k) { return !k.row; }));
}

std::vector<std::string> Outbox::takeMessages() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    // Swapping empties the list under the lock, so each message is handed out once.
    out.swap(messages_);
    return out;
}

}  // namespace tolvane
