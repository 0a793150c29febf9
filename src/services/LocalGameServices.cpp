#include "services/LocalGameServices.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

#include "platform/Quarantine.hpp"

namespace tolvane {

using Status = tv::GameServicesClient::Status;

namespace {

// One prepared statement; every value goes in through a bound parameter.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (db) sqlite3_prepare_v2(db, sql, -1, &st_, nullptr);
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return st_ != nullptr; }
    Statement& bind(int i, std::string_view v) {
        if (st_) sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bindValue(int i, const sqlite3_value* v) {
        if (st_) sqlite3_bind_value(st_, i, v);
        return *this;
    }
    Statement& bind(int i, std::int64_t v) {
        if (st_) sqlite3_bind_int64(st_, i, v);
        return *this;
    }
    Statement& bindBlob(int i, const std::vector<std::uint8_t>& v) {
        // An empty blob is still a blob, not NULL.
        if (st_) sqlite3_bind_blob(st_, i, v.empty() ? "" : static_cast<const void*>(v.data()),
                                   static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True while a row comes back.
    bool row() { return st_ && sqlite3_step(st_) == SQLITE_ROW; }
    bool run() { return st_ && sqlite3_step(st_) == SQLITE_DONE; }

    std::int64_t integer(int col) const { return sqlite3_column_int64(st_, col); }
    std::string text(int col) const {
        const unsigned char* t = sqlite3_column_text(st_, col);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    }
    std::vector<std::uint8_t> blob(int col) const {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(st_, col));
        const int n = sqlite3_column_bytes(st_, col);
        return p ? std::vector<std::uint8_t>(p, p + n) : std::vector<std::uint8_t>();
    }

private:
    sqlite3_stmt* st_ = nullptr;
};

std::int64_t nowSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

// The cloud's tables, how to read every row of one and how to put it back.
struct TableCopy {
    const char* table;
    const char* select;
    const char* insert;
};
constexpr TableCopy kCopies[] = {
    {"players", "SELECT id, name FROM players", "INSERT OR IGNORE INTO players (id, name) VALUES (?1, ?2)"},
    {"scores", "SELECT board, player, score, at FROM scores",
     "INSERT OR IGNORE INTO scores (board, player, score, at) VALUES (?1, ?2, ?3, ?4)"},
    {"achievements", "SELECT achievement, player, at FROM achievements",
     "INSERT OR IGNORE INTO achievements (achievement, player, at) VALUES (?1, ?2, ?3)"},
    {"saves", "SELECT player, name, version, data, description, at FROM saves",
     "INSERT OR IGNORE INTO saves (player, name, version, data, description, at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"},
};

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS players (id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS scores (board TEXT NOT NULL, player TEXT NOT NULL, score INTEGER NOT NULL,"
    " at INTEGER NOT NULL, PRIMARY KEY (board, player));"
    "CREATE TABLE IF NOT EXISTS achievements (achievement TEXT NOT NULL, player TEXT NOT NULL,"
    " at INTEGER NOT NULL, PRIMARY KEY (achievement, player));"
    "CREATE TABLE IF NOT EXISTS saves (player TEXT NOT NULL, name TEXT NOT NULL, version INTEGER NOT NULL,"
    " data BLOB NOT NULL, description TEXT NOT NULL, at INTEGER NOT NULL, PRIMARY KEY (player, name, version));";

}  // namespace

std::string LocalGameServices::systemUserName() {
    if (const char* u = std::getenv("USER"); u && *u) return u;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
    return "player";
}

LocalGameServices::LocalGameServices(Options options) : options_(std::move(options)) {
    const std::string& path = options_.cloudPath;
    if (path.empty()) return;
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A folder made for the cloud is its user's alone, like the data folder.
    if (!parent.empty() && std::filesystem::create_directories(parent, ec))
        std::filesystem::permissions(parent, std::filesystem::perms::owner_all, ec);
    if (openCloud()) return;

    // Damaged or another program's: keep it aside, never delete it, and start a new
    // cloud with every row that could still be read.
    std::vector<Rows> salvaged(std::size(kCopies));
    if (db_) salvage(salvaged);
    closeCloud();
    std::size_t rows = 0;
    for (const auto& table : salvaged) rows += table.size();
    const std::string aside = tv::keepAside(path, ec);
    keptAs_ = aside;
    if (ec) {
        tell("The game-services file " + path + " is damaged and could not be moved aside (" + ec.message() +
             "); signing in will fail until it is moved away.");
    } else if (!openCloud()) {
        closeCloud();
        tell("The game-services file " + path + " cannot be created; check that its folder is writable. Signing in "
             "will fail.");
    } else {
        exec("BEGIN");
        for (std::size_t t = 0; t < std::size(kCopies); ++t)
            for (const auto& row : salvaged[t]) {
                Statement st(db_, kCopies[t].insert);
                for (std::size_t i = 0; i < row.size(); ++i) st.bindValue(static_cast<int>(i + 1), row[i]);
                st.run();
            }
        exec("COMMIT");
        if (!aside.empty())
            tell("The game-services file " + path + " was damaged. It was kept as " + aside + "; " +
                 std::to_string(rows) + " records that could still be read were carried over. Nothing was deleted.");
    }
    for (auto& table : salvaged)
        for (auto& row : table)
            for (sqlite3_value* v : row) sqlite3_value_free(v);
}

bool LocalGameServices::openCloud() {
    const std::string& path = options_.cloudPath;
    // Created for its user alone before SQLite opens it; SQLite gives its journal
    // files the same mode.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        closeCloud();
        return false;
    }
    ::chmod(path.c_str(), 0600);
    // Two programs may share one cloud; a short wait beats a failed request.
    sqlite3_busy_timeout(db_, 2000);
    // A new file gets our tables; a file with tables must hold exactly ours, with
    // their columns, or it is another program's and not ours to write into.
    int tables = 0;
    {
        Statement st(db_, "SELECT name FROM sqlite_master WHERE type = 'table'");
        if (!st.ok()) return false;
        while (st.row()) {
            const std::string name = st.text(0);
            if (std::none_of(std::begin(kCopies), std::end(kCopies), [&](const TableCopy& c) { return name == c.table; }))
                return false;
            ++tables;
        }
    }
    if (tables > 0)
        for (const TableCopy& c : kCopies)
            if (!Statement(db_, c.select).ok()) return false;
    // Only then may the file change: a file kept aside stays as it was found.
    if (!exec("PRAGMA journal_mode=WAL")) return false;
    if (tables == 0 && !exec(kSchema)) return false;
    Statement check(db_, "PRAGMA quick_check");
    return check.row() && check.text(0) == "ok";
}

void LocalGameServices::closeCloud() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

void LocalGameServices::salvage(std::vector<Rows>& rows) {
    for (std::size_t t = 0; t < std::size(kCopies); ++t) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, kCopies[t].select, -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            continue;
        }
        // Rows up to the first damaged page are the player's; keep them.
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<sqlite3_value*> row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) row.push_back(sqlite3_value_dup(sqlite3_column_value(st, i)));
            rows[t].push_back(std::move(row));
        }
        sqlite3_finalize(st);
    }
}

void LocalGameServices::tell(std::string message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    problem_ = std::move(message);
}

LocalGameServices::~LocalGameServices() {
    if (db_) sqlite3_close(db_);
}

bool LocalGameServices::exec(const char* sql) {
    return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void LocalGameServices::inject(Request request, Fault fault, int frames) { faults_.emplace(request, std::pair{fault, frames}); }

void LocalGameServices::schedule(Request request, std::function<bool()> work, std::function<void(bool)> answer) {
    Fault fault = Fault::Late;
    int late = 0;
    if (auto it = faults_.find(request); it != faults_.end()) {
        fault = it->second.first;
        late = it->second.second;
        faults_.erase(it);
    }
    if (fault == Fault::Never) return;
    // The work is done now, as a real client sends its request at once; only the
    // reply waits. A write asked on the last frame before the program ends is then
    // kept, and the database's commit makes it durable.
    const bool ok = fault != Fault::Fail && work();
    const std::uint64_t due = frame_ + 1 + static_cast<std::uint64_t>(std::max(late, 0));
    queue_.push_back({due, order_++, [fault, ok, answer = std::move(answer)] {
                          answer(ok);
                          if (fault == Fault::Twice) answer(ok);
                      }});
}

void LocalGameServices::pump() {
    ++frame_;
    std::vector<Pending> due;
    auto split = std::stable_partition(queue_.begin(), queue_.end(), [this](const Pending& p) { return p.due > frame_; });
    std::move(split, queue_.end(), std::back_inserter(due));
    queue_.erase(split, queue_.end());
    std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) { return a.order < b.order; });
    if (reverse_) std::reverse(due.begin(), due.end());
    // Replies may ask again; those go to the queue for a later pump.
    for (Pending& p : due) p.deliver();
}

bool LocalGameServices::ensurePlayer() {
    Statement st(db_, "INSERT INTO players (id, name) VALUES (?1, ?2) ON CONFLICT(id) DO UPDATE SET name = ?2");
    return st.bind(1, options_.playerId).bind(2, options_.playerName).run();
}

void LocalGameServices::signIn(SignInReply reply) {
    schedule(
        Request::SignIn, [this] { return active_ && db_ && !options_.playerId.empty() && ensurePlayer(); },
        // The player counts as signed in once the reply says so, not before.
        [this, reply = std::move(reply)](bool ok) {
            if (ok) signedIn_ = true;
            if (reply) reply(ok);
        });
}

void LocalGameServices::reportScore(std::int64_t score, std::string_view leaderboard, StatusReply reply) {
    schedule(
        Request::Report,
        [this, score, board = std::string(leaderboard)] {
            if (!signedIn_) return false;
            // The board keeps each player's best.
            Statement st(db_,
                         "INSERT INTO scores (board, player, score, at) VALUES (?1, ?2, ?3, ?4) "
                         "ON CONFLICT(board, player) DO UPDATE SET score = ?3, at = ?4 WHERE ?3 > score");
            return st.bind(1, board).bind(2, options_.playerId).bind(3, score).bind(4, nowSeconds()).run();
        },
        [reply = std::move(reply)](bool ok) {
            if (reply) reply(ok);
        });
}

void LocalGameServices::loadPlayerScore(std::string_view leaderboard, ScoreReply reply) {
    auto entry = std::make_shared<std::optional<std::int64_t>>();
    schedule(
        Request::LoadScore,
        [this, entry, board = std::string(leaderboard)] {
            if (!signedIn_) return false;
            Statement st(db_, "SELECT score FROM scores WHERE board = ?1 AND player = ?2");
            if (!st.ok()) return false;
            if (st.bind(1, board).bind(2, options_.playerId).row()) *entry = st.integer(0);
            return true;
        },
        [reply = std::move(reply), entry](bool ok) {
            if (reply) reply(ok, ok ? *entry : std::nullopt);
        });
}

void LocalGameServices::unlockAchievement(std::string_view achievement, StatusReply reply) {
    schedule(
        Request::Unlock,
        [this, id = std::string(achievement)] {
            if (!signedIn_) return false;
            // Asking again keeps the first unlock and its time.
            Statement st(db_, "INSERT OR IGNORE INTO achievements (achievement, player, at) VALUES (?1, ?2, ?3)");
            return st.bind(1, id).bind(2, options_.playerId).bind(3, nowSeconds()).run();
        },
        [reply = std::move(reply)](bool ok) {
            if (reply) reply(ok);
        });
}

void LocalGameServices::openSave(std::string_view name, DataSource, ConflictPolicy, OpenReply reply) {
    // Every commit is a new version and an open always takes the newest, which is
    // what keeping the most recently saved version means for a conflict.
    auto handle = std::make_shared<SaveHandle>();
    schedule(
        Request::Open,
        [this, handle, name = std::string(name)] {
            if (!signedIn_) return false;
            Statement st(db_, "SELECT COALESCE(MAX(version), 0) FROM saves WHERE player = ?1 AND name = ?2");
            if (!st.bind(1, options_.playerId).bind(2, name).row()) return false;
            const std::uint64_t id = nextHandle_++;
            snapshots_[id] = Snapshot{options_.playerId, name, st.integer(0)};
            *handle = SaveHandle{name, id};
            return true;
        },
        [reply = std::move(reply), handle](bool ok) {
            if (reply) reply(ok ? Status::Success : Status::Failure, ok ? *handle : SaveHandle{});
        });
}

void LocalGameServices::readSave(const SaveHandle& save, ReadReply reply) {
    auto data = std::make_shared<std::vector<std::uint8_t>>();
    schedule(
        Request::Read,
        [this, data, id = save.id] {
            auto it = snapshots_.find(id);
            if (!signedIn_ || it == snapshots_.end() || it->second.player != options_.playerId) return false;
            if (it->second.version == 0) return true;  // nothing saved yet: no bytes
            Statement st(db_, "SELECT data FROM saves WHERE player = ?1 AND name = ?2 AND version = ?3");
            if (!st.bind(1, it->second.player).bind(2, it->second.name).bind(3, it->second.version).row()) return false;
            *data = st.blob(0);
            return true;
        },
        [reply = std::move(reply), data](bool ok) {
            if (reply) reply(ok ? Status::Success : Status::Failure, ok ? *data : std::vector<std::uint8_t>());
        });
}

void LocalGameServices::commitSave(const SaveHandle& save, std::string_view description, std::vector<std::uint8_t> data,
                                   CommitReply reply) {
    schedule(
        Request::Commit,
        [this, id = save.id, description = std::string(description), data = std::move(data)] {
            auto it = snapshots_.find(id);
            if (!signedIn_ || it == snapshots_.end() || it->second.player != options_.playerId) return false;
            Statement st(db_,
                         "INSERT INTO saves (player, name, version, data, description, at) "
                         "SELECT ?1, ?2, COALESCE(MAX(version), 0) + 1, ?3, ?4, ?5 FROM saves "
                         "WHERE player = ?1 AND name = ?2");
            if (!st.bind(1, it->second.player).bind(2, it->second.name).bindBlob(3, data).bind(4, description)
                     .bind(5, nowSeconds()).run())
                return false;
            it->second.version = saveVersions(it->second.name);
            return true;
        },
        [reply = std::move(reply), save](bool ok) {
            if (reply) reply(ok ? Status::Success : Status::Failure, save);
        });
}

std::vector<LocalGameServices::Row> LocalGameServices::leaderboard(std::string_view board, int limit) const {
    std::vector<Row> rows;
    Statement st(db_,
                 "SELECT s.player, COALESCE(p.name, s.player), s.score FROM scores s "
                 "LEFT JOIN players p ON p.id = s.player WHERE s.board = ?1 ORDER BY s.score DESC, s.at ASC LIMIT ?2");
    st.bind(1, board).bind(2, static_cast<std::int64_t>(limit));
    while (st.row()) rows.push_back({st.text(0), st.text(1), st.integer(2)});
    return rows;
}

std::int64_t LocalGameServices::unlockedAt(std::string_view achievement) const {
    Statement st(db_, "SELECT at FROM achievements WHERE achievement = ?1 AND player = ?2");
    return st.bind(1, achievement).bind(2, options_.playerId).row() ? st.integer(0) : 0;
}

std::vector<std::uint8_t> LocalGameServices::latestSave(std::string_view name, std::string* description) const {
    Statement st(db_,
                 "SELECT data, description FROM saves WHERE player = ?1 AND name = ?2 ORDER BY version DESC LIMIT 1");
    if (!st.bind(1, options_.playerId).bind(2, name).row()) return {};
    if (description) *description = st.text(1);
    return st.blob(0);
}

int LocalGameServices::saveVersions(std::string_view name) const {
    Statement st(db_, "SELECT COALESCE(MAX(version), 0) FROM saves WHERE player = ?1 AND name = ?2");
    return st.bind(1, options_.playerId).bind(2, name).row() ? static_cast<int>(st.integer(0)) : 0;
}

void LocalGameServices::showLeaderboards() {
    if (!active_ || !signedIn_ || options_.leaderboards.empty()) return;
    const std::string& board = options_.leaderboards.front();
    constexpr int kShown = 10;
    std::vector<ServicesOverlay::Entry> top;
    for (const Row& r : leaderboard(board, kShown))
        top.push_back({static_cast<std::int64_t>(top.size() + 1), r.playerId, r.name, r.score});
    std::optional<ServicesOverlay::Entry> own;
    Statement st(db_,
                 "SELECT s.score, (SELECT COUNT(*) FROM scores o WHERE o.board = s.board AND o.score > s.score) "
                 "FROM scores s WHERE s.board = ?1 AND s.player = ?2");
    if (st.bind(1, board).bind(2, options_.playerId).row())
        own = ServicesOverlay::Entry{st.integer(1) + 1, options_.playerId, options_.playerName, st.integer(0)};
    overlay_.showLeaderboard(board, top, options_.playerId, own);
}

void LocalGameServices::showAchievements() {
    if (!active_ || !signedIn_) return;
    overlay_.showAchievements(options_.achievements, [this](std::string_view id) { return unlockedAt(id); });
}

}  // namespace tolvane
