#include "store/Store.hpp"

#include <sqlite3.h>

#include <chrono>
#include <string>
#include <thread>

#include "world/Log.hpp"

namespace tv {

namespace {

enum ValueType { kInt = 0, kFloat = 1, kText = 2 };

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value NOT NULL)";
// A file in trouble is attached again every this many frames with changes (twice a
// second at 60 frames a second); a full disk's writes are simply tried every frame.
constexpr int kRetryEvery = 30;
// A file that could not be read at the start is tried again this many times, waiting
// this many milliseconds more each time (150 ms in all).
constexpr int kOpenTries = 3;
constexpr int kOpenWaitMs = 25;

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

}  // namespace

Store::Store(Log& log)
    : log_(log),
      file_({"settings file", kSchema, [this](sqlite3* db) { return read(db); },
             [this](const std::string& message) { log_.error(message); }, true}) {}

Store::~Store() {
    flush();
    file_.close();
}

void Store::openInMemory() {
    file_.close();
    later_.clear();
    known_ = true;
    ++version_;
    values_.clear();
    pending_.clear();
}

void Store::openOrMakeLater(const std::string& path) {
    // Anything at all there, or a path that cannot be looked at, is settled now, as
    // open() settles it.
    if (!DatabaseFile::absent(path)) {
        open(path);
        return;
    }
    openInMemory();
    later_ = path;
}

void Store::makeFile() {
    if (later_.empty()) return;
    const std::string path = std::move(later_);
    later_.clear();
    // A fresh file takes everything the store holds (see attach).
    attach(path);
    file_.setPatience(0);
    flush();
}

bool Store::open(const std::string& path) {
    later_.clear();
    ++version_;
    values_.clear();
    pending_.clear();
    quarantined_.clear();
    known_ = false;
    attach(path);
    // A disk that failed a read or an open once (a card, a phone's flash) usually
    // answers the next: worth a moment before the first frame, which would otherwise
    // start from defaults.
    for (int wait = 1; !known_ && file_.state() == DatabaseFile::State::Trouble && wait <= kOpenTries; ++wait) {
        // A lock was waited for once already; the tries are for the disk.
        file_.setPatience(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(kOpenWaitMs * wait));
        attach(path);
    }
    // From the first frame on, no write waits on another program's lock.
    file_.setPatience(0);
    flush();
    return file_.writable();
}

void Store::attach(const std::string& path) {
    read_.clear();
    readWhole_ = false;
    file_.attach(path);
    if (!file_.keptAs().empty()) quarantined_ = file_.keptAs();
    // A file that looked damaged gave what it could; a fresh one has nothing to give.
    const bool known = readWhole_ || file_.fresh() || !file_.keptAs().empty();
    if (!known) {
        read_.clear();
        return;
    }
    if (!known_ && !pending_.empty() && settle_ && !file_.fresh()) {
        // Play went on from defaults while the file could not be read: what the file
        // holds is settled against it key by key, by the owner's rule.
        Store file(log_);
        file.values_ = read_;
        for (auto& [key, value] : read_)
            if (pending_.find(key) == pending_.end()) values_[key] = value;
        settle_(*this, file);
    } else {
        // What play changed since stays; the file fills in the rest.
        for (auto& [key, value] : read_)
            if (pending_.find(key) == pending_.end()) values_[key] = std::move(value);
    }
    read_.clear();
    known_ = true;
    ++version_;
    // A new file (after a damaged one, or the first) gets everything the game holds.
    if (file_.fresh())
        for (const auto& entry : values_) pending_[entry.first] = false;
}

int Store::read(sqlite3* db) {
    read_.clear();
    // Ours is one table of this exact shape (the key unique, for the writes), or an
    // empty file. Anything else is another program's database: kept aside untouched.
    DatabaseFile::TableShape shape;
    int rc = DatabaseFile::readShape(db, "settings", shape);
    if (rc != SQLITE_OK) return rc;
    if (shape.objects == 0) {
        readWhole_ = true;
        return SQLITE_OK;  // an empty file is simply a new database
    }
    if (shape.objects != 1 || !shape.named || shape.columns != "key:1,type:0,value:0") return DatabaseFile::kForeign;
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM settings", -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    // Rows read stay even if a later one is damaged: they are what the player can
    // still get back from a damaged file.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const char* key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (!key) continue;
        switch (sqlite3_column_int(st, 1)) {
            case kInt:
                read_[key] = static_cast<int>(sqlite3_column_int64(st, 2));
                break;
            case kFloat:
                read_[key] = static_cast<float>(sqlite3_column_double(st, 2));
                break;
            case kText: {
                const unsigned char* t = sqlite3_column_text(st, 2);
                read_[key] = std::string(t ? reinterpret_cast<const char*>(t) : "");
                break;
            }
            default:
                break;  // a type we do not know is skipped, not trusted
        }
    }
    sqlite3_finalize(st);
    readWhole_ = rc == SQLITE_DONE;
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int Store::getInt(std::string_view key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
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
        if (auto* s = std::get_if<std::string>(&it->second); s && *s == v) return;
    }
    set(key, std::string(v));
}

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
    ++version_;
    pending_[it->first] = false;
}

void Store::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    pending_[it->first] = true;
    values_.erase(it);
    ++version_;
}

void Store::flush() {
    // Kept pending for the file to be made: nothing is written until then.
    if (pending_.empty() || !later_.empty()) return;
    using State = DatabaseFile::State;
    if (file_.state() == State::Closed || file_.state() == State::Unusable) {
        pending_.clear();  // in memory only
        return;
    }
    if (!file_.writable() || !known_) {
        if (retryIn_-- > 0) return;
        retryIn_ = kRetryEvery;
        attach(file_.path());
        if (!file_.writable() || !known_) return;
    }
    const int rc = write();
    file_.wrote(rc);
    if (rc == SQLITE_OK) {
        pending_.clear();
        ++commits_;
    }
    // Otherwise the changes stay in memory and pending: the next frame tries again,
    // so a full disk loses nothing that the game still shows.
}

bool Store::lastAttempt(std::string& unwritten) {
    save();
    unwritten.clear();
    for (const auto& [key, deleted] : pending_) {
        if (!unwritten.empty()) unwritten += ", ";
        unwritten += key;
        if (deleted) continue;
        const Value& v = values_.at(key);
        unwritten += " ";
        if (const int* i = std::get_if<int>(&v))
            unwritten += std::to_string(*i);
        else if (const float* f = std::get_if<float>(&v))
            unwritten += std::to_string(*f);
        else
            unwritten += std::get<std::string>(v);
    }
    return unwritten.empty();
}

int Store::write() {
    sqlite3* db = file_.db();
    int rc = file_.run("BEGIN IMMEDIATE");
    sqlite3_stmt* up = nullptr;
    sqlite3_stmt* del = nullptr;
    if (rc == SQLITE_OK) {
        up = file_.prepared(
            "INSERT INTO settings(key, type, value) VALUES(?1, ?2, ?3) "
            "ON CONFLICT(key) DO UPDATE SET type = ?2, value = ?3");
        if (!up) rc = sqlite3_errcode(db);
    }
    if (rc == SQLITE_OK) {
        del = file_.prepared("DELETE FROM settings WHERE key = ?1");
        if (!del) rc = sqlite3_errcode(db);
    }
    for (const auto& [key, deleted] : pending_) {
        if (rc != SQLITE_OK) break;
        sqlite3_stmt* st = deleted ? del : up;
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (!deleted) {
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
        rc = sqlite3_step(st);
        rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    // Kept for the next frame, holding nothing of this one.
    for (sqlite3_stmt* st : {up, del})
        if (st) {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
    if (rc == SQLITE_OK) rc = file_.run("COMMIT");
    // The first failure is what the player is told; the rollback's own result is not.
    if (rc != SQLITE_OK) exec(db, "ROLLBACK");
    return rc;
}

}  // namespace tv
