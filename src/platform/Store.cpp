/*
 * Keeps settings in a map in memory and mirrors changes to a SQLite table. open() runs load(),
 * which fills the map from the file; if that fails, the file is set aside, load() runs again and
 * the rows already read are written back through set(). Getters look only at the map, while set()
 * and deleteKey() change it and mark the key in pending_. flush() turns those marks into one
 * transaction and clears them once it commits. A null db_ means there is no file behind the map:
 * flush() then just drops the marks.
 */
#include "Store.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "Log.hpp"
#include "Quarantine.hpp"

namespace tv {

namespace {

// These numbers are written to the type column, so renumbering them would make existing files read
// back wrongly.
enum ValueType { kInt = 0, kFloat = 1, kText = 2 };

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

}  // namespace

Store::Store(Log& log) : log_(log) {}

Store::~Store() {
    // Must come before close(): without a handle flush() discards the pending changes instead of
    // writing them.
    flush();
    close();
}

void Store::close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

// Leaves db_ null, so later changes live in the map only. Changes still pending for an earlier
// file are dropped, not written.
void Store::openInMemory() {
    close();
    path_.clear();
    values_.clear();
    pending_.clear();
}

namespace {

// A file's bytes, if it exists.
std::optional<std::string> snapshot(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Puts a file back to what snapshot() saw. No bytes means the file did not exist then, so it is
// removed; an empty string means it existed and was empty.
void restore(const std::string& path, const std::optional<std::string>& bytes) {
    std::error_code ec;
    if (!bytes) {
        std::filesystem::remove(path, ec);
        return;
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << *bytes;
}

}  // namespace

bool Store::open(const std::string& path) {
    close();
    path_ = path;
    values_.clear();
    pending_.clear();
    // Opening writes to the file (its journal mode), so keep its bytes first: a file
    // found damaged is put aside exactly as the player had it.
    const auto before = snapshot(path);
    // The write-ahead log can hold committed changes that are not in the main file yet, and
    // opening or closing the database may fold them in and remove it.
    const auto beforeWal = snapshot(path + "-wal");
    if (load()) return true;

    // Damaged or not ours: keep it aside for the player, never delete it, and start
    // afresh with whatever could still be read.
    close();
    // The rows load() had read before it failed: if quick_check fails after 40 rows, those 40 are
    // carried over; a database refused for its tables gives none.
    auto salvaged = std::move(values_);
    values_.clear();
    std::error_code ec;
    if (const std::string aside = keepAside(path, ec); !aside.empty() || ec) {
        if (ec) {
            log_.error("The settings file " + path + " is damaged and could not be moved aside (" + ec.message() +
                       "). The game runs on default settings and will not save; move that file away to play with "
                       "saving again.");
            values_.clear();
            return false;
        }
        // Done after the close and the move, so SQLite no longer has the file open and cannot
        // alter the restored bytes.
        restore(aside, before);
        restore(aside + "-wal", beforeWal);
        quarantined_ = aside;
        log_.error("The settings file " + path + " was damaged. It was kept as " + aside + "; " +
                   std::to_string(salvaged.size()) +
                   " settings that could still be read were carried over, the rest start on defaults. Nothing "
                   "was deleted.");
    }
    values_.clear();
    if (load()) {
        // Goes through set() so that each value missing from the new map becomes pending, and the
        // flush() below writes them together.
        for (auto& [key, value] : salvaged) set(key, std::move(value));
        flush();
        return true;
    }
    close();
    log_.error("Cannot create the settings file " + path +
               ". Check that the data folder is writable (or pass --data-dir). Settings will not be saved.");
    return false;
}

bool Store::load() {
    // SQLite may hand back a handle even when opening fails; open() calls close() after a failed
    // load(), which frees it.
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return false;
    ::chmod(path_.c_str(), 0600);
    sqlite3_busy_timeout(db_, 2000);
    // WAL with NORMAL sync survives a killed process without an fsync per frame.
    if (!exec(db_, "PRAGMA journal_mode=WAL") || !exec(db_, "PRAGMA synchronous=NORMAL")) return false;
    sqlite3_stmt* st = nullptr;
    // A database with tables but not ours is kept aside untouched, never written into.
    if (sqlite3_prepare_v2(db_, "SELECT count(*), sum(name = 'settings') FROM sqlite_master WHERE type = 'table'", -1,
                           &st, nullptr) != SQLITE_OK)
        return false;
    const bool listed = sqlite3_step(st) == SQLITE_ROW;
    const int tables = listed ? sqlite3_column_int(st, 0) : -1;
    // sum() over no rows is NULL, which reads as 0. A new file thus gives 0 tables and not ours,
    // and gets the table; 3 tables without settings gives 3 and 0, and is refused; 3 with settings
    // among them gives 3 and 1, and is accepted.
    const bool ours = listed && sqlite3_column_int(st, 1) == 1;
    sqlite3_finalize(st);
    if (!listed || (!ours && tables > 0)) return false;
    // The value column has no declared type, so SQLite keeps an integer, real or text as it was
    // bound. The primary key is what flush()'s ON CONFLICT(key) relies on.
    if (!ours && !exec(db_, "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value NOT NULL)"))
        return false;
    if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM settings", -1, &st, nullptr) != SQLITE_OK) return false;
    // Declared outside the loop because the last code tells a finished read (SQLITE_DONE) from one
    // broken off by an error.
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const char* key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (!key) continue;
        switch (sqlite3_column_int(st, 1)) {
            case kInt: values_[key] = static_cast<int>(sqlite3_column_int64(st, 2)); break;
            case kFloat: values_[key] = static_cast<float>(sqlite3_column_double(st, 2)); break;
            case kText: {
                const unsigned char* t = sqlite3_column_text(st, 2);
                values_[key] = std::string(t ? reinterpret_cast<const char*>(t) : "");
                break;
            }
            default: break;  // a type we do not know is skipped, not trusted
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return false;
    // Rows read so far stay in memory even if the check fails: they are what the
    // player can still get back from a damaged file.
    if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &st, nullptr) != SQLITE_OK) return false;
    // A sound database gives the single row "ok"; otherwise the rows describe problems. The text
    // belongs to the statement, so it is compared before the finalize.
    const bool ok = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0) &&
                    std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
    sqlite3_finalize(st);
    return ok;
}

int Store::getInt(std::string_view key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    // No conversion between types: after setFloat("k", 3.0f), getInt("k", 7) gives 7, though
    // hasKey("k") is true.
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : def;
}

float Store::getFloat(std::string_view key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

std::string Store::getString(std::string_view key, std::string_view def) const {
    return std::string(getStringView(key, def));
}

// A missing key or another type returns def itself, so the text behind def must outlive the view.
std::string_view Store::getStringView(std::string_view key, std::string_view def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? std::string_view(*v) : def;
}

bool Store::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Store::setInt(std::string_view key, int v) { set(key, v); }
void Store::setFloat(std::string_view key, float v) { set(key, v); }
void Store::setString(std::string_view key, std::string_view v) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        // Compared as a view first, so an unchanged text costs no string allocation.
        if (auto* s = std::get_if<std::string>(&it->second); s && *s == v) return;
    }
    set(key, std::string(v));
}

// Values of different types compare unequal, so replacing int 1 with float 1.0 counts as a change.
void Store::set(std::string_view key, Value v) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        // Unchanged values cost nothing: the end of a run writes the same two keys
        // on every fixed step until the next scene is in.
        if (it->second == v) return;
        it->second = std::move(v);
    } else {
        it = values_.emplace(std::string(key), std::move(v)).first;
    }
    // Also cancels a deletion not yet flushed: deleteKey("k") then setInt("k", 5) leaves one
    // upsert of 5.
    pending_[it->first] = false;
}

void Store::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    // Marked before the erase, which destroys the key that it->first refers to.
    pending_[it->first] = true;
    values_.erase(it);
}

void Store::flush() {
    if (pending_.empty()) return;
    if (!db_) {
        pending_.clear();
        return;
    }
    // Takes the write lock at the start, so a competing writer shows up here and not halfway
    // through the changes.
    bool ok = exec(db_, "BEGIN IMMEDIATE");
    sqlite3_stmt* up = nullptr;
    sqlite3_stmt* del = nullptr;
    ok = ok && sqlite3_prepare_v2(db_, "INSERT INTO settings(key, type, value) VALUES(?1, ?2, ?3) "
                                       "ON CONFLICT(key) DO UPDATE SET type = ?2, value = ?3",
                                  -1, &up, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_prepare_v2(db_, "DELETE FROM settings WHERE key = ?1", -1, &del, nullptr) == SQLITE_OK;
    for (const auto& [key, deleted] : pending_) {
        if (!ok) break;
        sqlite3_stmt* st = deleted ? del : up;
        // A statement that has been stepped must be reset before it can take new bindings; both
        // are reused from key to key.
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (!deleted) {
            // The key is always there: set() marks false only with a value stored, and deleteKey()
            // marks true when it erases one.
            const Value& v = values_.at(key);
            if (const int* i = std::get_if<int>(&v)) {
                sqlite3_bind_int(st, 2, kInt);
                sqlite3_bind_int64(st, 3, *i);
            } else if (const float* f = std::get_if<float>(&v)) {
                sqlite3_bind_int(st, 2, kFloat);
                sqlite3_bind_double(st, 3, *f);
            } else {
                const std::string& s = std::get<std::string>(v);
                sqlite3_bind_int(st, 2, kText);
                sqlite3_bind_text(st, 3, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
            }
        }
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    // Both are finalized on success and failure alike; one that was never prepared is still null,
    // which SQLite ignores.
    sqlite3_finalize(up);
    sqlite3_finalize(del);
    // The marks go only once COMMIT succeeds, so a failed commit leaves the whole batch to be
    // tried again.
    if (ok && exec(db_, "COMMIT")) {
        pending_.clear();
        ++commits_;
        return;
    }
    // If BEGIN itself failed there is nothing to roll back, and the error from this call is
    // ignored.
    exec(db_, "ROLLBACK");
    // Keep the changes in memory and pending: the next frame tries again, so a full
    // disk loses nothing that the game still shows.
    if (!toldWriteFailure_) {
        // Nothing sets this back, so a Store reports a write failure once and its later retries
        // stay quiet.
        toldWriteFailure_ = true;
        log_.error(std::string("Cannot write the settings file ") + path_ + " (" + sqlite3_errmsg(db_) +
                   "). Free some disk space; the game keeps your progress in memory and retries.");
    }
}

}  // namespace tv
