#include "services/CloudDatabase.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "services/DailyChallenge.hpp"

namespace tolvane {

namespace {

// One prepared statement; every value goes in through a bound parameter.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (db) sqlite3_prepare_v2(db, sql, -1, &st_, nullptr);
    }
    // One of the file's kept statements, parsed once per connection.
    Statement(tv::DatabaseFile& file, std::string_view sql) : st_(file.prepared(sql)), kept_(true) {}
    ~Statement() {
        if (!kept_) {
            sqlite3_finalize(st_);
        } else if (st_) {
            sqlite3_reset(st_);
            sqlite3_clear_bindings(st_);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return st_ != nullptr; }
    Statement& bind(int i, std::string_view v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive the call.
        // Parameters count from 1.
        if (st_) sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Binds a salvaged value with its own type, whichever column it came from.
    Statement& bindValue(int i, const sqlite3_value* v) {
        if (st_) sqlite3_bind_value(st_, i, v);
        return *this;
    }
    Statement& bind(int i, std::int64_t v) {
        if (st_) sqlite3_bind_int64(st_, i, v);
        return *this;
    }
    // A null pointer would bind NULL, which the NOT NULL data column refuses.
    Statement& bindBlob(int i, const std::vector<std::uint8_t>& v) {
        // An empty blob is still a blob, not NULL.
        if (st_)
            sqlite3_bind_blob(st_, i, v.empty() ? "" : static_cast<const void*>(v.data()), static_cast<int>(v.size()),
                              SQLITE_TRANSIENT);
        return *this;
    }
    // True while a row comes back.
    bool row() { return st_ && sqlite3_step(st_) == SQLITE_ROW; }
    bool run() { return st_ && sqlite3_step(st_) == SQLITE_DONE; }
    // SQLite's result of running it to the end, SQLITE_OK when it ran.
    int result() {
        // Stands for a statement that never prepared; written() does not pass it on to the file.
        if (!st_) return SQLITE_MISUSE;
        const int rc = sqlite3_step(st_);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    // Columns count from 0, unlike parameters, and may be read only after row() returned true.
    std::int64_t integer(int col) const { return sqlite3_column_int64(st_, col); }
    std::string text(int col) const {
        // The pointer belongs to SQLite, so the text is copied out; NULL becomes an empty string.
        const unsigned char* t = sqlite3_column_text(st_, col);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    }
    std::vector<std::uint8_t> blob(int col) const {
        // SQLite gives a null pointer for an empty blob, which ends as an empty vector.
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(st_, col));
        const int n = sqlite3_column_bytes(st_, col);
        return p ? std::vector<std::uint8_t>(p, p + n) : std::vector<std::uint8_t>();
    }

private:
    sqlite3_stmt* st_ = nullptr;
    bool kept_ = false;
};

// Runs a write and lets the file know how it went: trouble is told once, and so is
// its end. A write that changed nothing says nothing about the disk.
bool written(tv::DatabaseFile& file, Statement& st) {
    // Must run before sqlite3_changes, which tells of the latest completed write. A lower score
    // report gives SQLITE_OK with 0 changes: the caller gets true and the file is told nothing.
    const int rc = st.result();
    if (rc != SQLITE_MISUSE && (rc != SQLITE_OK || sqlite3_changes(file.db()) > 0)) file.wrote(rc);
    return rc == SQLITE_OK;
}

std::int64_t nowSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

// The cloud's tables, how to read every row of one and how to put it back.
struct TableCopy {
    const char* table;
    const char* select;
    const char* insert;
    bool addedLater = false;  // a file from before it was added lacks it, and is still ours
};
constexpr TableCopy kCopies[] = {
    {"players", "SELECT id, name FROM players", "INSERT OR IGNORE INTO players (id, name) VALUES (?1, ?2)"},
    {"scores", "SELECT board, player, score, at FROM scores",
     "INSERT OR IGNORE INTO scores (board, player, score, at) VALUES (?1, ?2, ?3, ?4)"},
    {"achievements", "SELECT achievement, player, at FROM achievements",
     "INSERT OR IGNORE INTO achievements (achievement, player, at) VALUES (?1, ?2, ?3)"},
    {"saves", "SELECT player, name, version, data, description, at FROM saves",
     "INSERT OR IGNORE INTO saves (player, name, version, data, description, at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"},
    {"runs", "SELECT board, player, score, recording FROM runs",
     "INSERT OR IGNORE INTO runs (board, player, score, recording) VALUES (?1, ?2, ?3, ?4)", true},
    {"attempts", "SELECT board, player, count FROM attempts",
     "INSERT OR IGNORE INTO attempts (board, player, count) VALUES (?1, ?2, ?3)", true},
};

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS players (id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS scores (board TEXT NOT NULL, player TEXT NOT NULL, score INTEGER NOT NULL,"
    " at INTEGER NOT NULL, PRIMARY KEY (board, player));"
    "CREATE TABLE IF NOT EXISTS achievements (achievement TEXT NOT NULL, player TEXT NOT NULL,"
    " at INTEGER NOT NULL, PRIMARY KEY (achievement, player));"
    "CREATE TABLE IF NOT EXISTS saves (player TEXT NOT NULL, name TEXT NOT NULL, version INTEGER NOT NULL,"
    " data BLOB NOT NULL, description TEXT NOT NULL, at INTEGER NOT NULL, PRIMARY KEY (player, name, version));"
    // The recording of each player's best on each board, kept to be watched.
    "CREATE TABLE IF NOT EXISTS runs (board TEXT NOT NULL, player TEXT NOT NULL, score INTEGER NOT NULL,"
    " recording TEXT NOT NULL, PRIMARY KEY (board, player));"
    "CREATE TABLE IF NOT EXISTS attempts (board TEXT NOT NULL, player TEXT NOT NULL, count INTEGER NOT NULL,"
    " PRIMARY KEY (board, player));";

// Daily challenge boards older than this keep the recordings of their top rows only.
constexpr std::int64_t kChallengeDaysKeptWhole = 30;
constexpr std::int64_t kOldChallengeRunsKept = 100;

}  // namespace

CloudDatabase::CloudDatabase(std::string path, tv::DatabaseFile::Tell tell, bool makeLater)
    : path_(std::move(path)),
      file_({"game-services file", kSchema, [this](sqlite3* db) { return readCloud(db); },
             tell ? std::move(tell)
                  : [](const std::string& message) { std::fprintf(stderr, "tolvane: %s\n", message.c_str()); },
             false}) {
    // Every use comes within a frame: a lock another program holds is trouble at once,
    // never a wait.
    file_.setPatience(0);
    if (path_.empty()) return;
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path_).parent_path();
    // A folder made for the cloud is its user's alone, like the data folder.
    if (!parent.empty() && std::filesystem::create_directories(parent, ec))
        std::filesystem::permissions(parent, std::filesystem::perms::owner_all, ec);
    // No file yet, or something else in its place, is settled now: a path that
    // cannot hold the cloud stops the program at its start.
    if (tv::DatabaseFile::openable(path_) || (makeLater && tv::DatabaseFile::absent(path_)))
        waiting_ = true;
    else
        attach();
}

// The salvaged values are owned copies that no destructor of the vectors would free.
CloudDatabase::~CloudDatabase() { dropSalvage(); }

tv::DatabaseFile& CloudDatabase::file() const {
    if (waiting_) {
        // Lowered before attach(), so a call of file() from inside it returns rather than
        // attaching again.
        waiting_ = false;
        attach();
    }
    return file_;
}

// Const because the first read may be what opens the file.
void CloudDatabase::attach() const {
    file_.attach(path_);
    // A later attach that kept nothing aside does not wipe the name noted earlier.
    if (!file_.keptAs().empty()) keptAs_ = file_.keptAs();
    if (file_.fresh() && file_.writable()) {
        // One transaction for all the rows spares a disk commit for each of them.
        exec("BEGIN");
        for (std::size_t t = 0; t < salvaged_.size(); ++t)
            for (const auto& row : salvaged_[t]) {
                // Each insert ignores a row whose key already exists, so one clash does not stop
                // the rest.
                Statement st(db(), kCopies[t].insert);
                for (std::size_t i = 0; i < row.size(); ++i) st.bindValue(static_cast<int>(i + 1), row[i]);
                st.run();
            }
        exec("COMMIT");
    }
    // Dropped whether or not the rows were put back; nothing after this point uses them.
    dropSalvage();
}

int CloudDatabase::readCloud(sqlite3* db) {
    dropSalvage();
    salvaged_.resize(std::size(kCopies));
    // A new file gets our tables; a file with tables must hold exactly ours, with
    // their columns, or it is another program's and not ours to write into.
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db,
                                "SELECT name FROM sqlite_master WHERE type IN ('table', 'view', 'trigger') "
                                "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                                -1, &st, nullptr);
    int tables = 0;
    while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const std::string_view name = t ? t : "";
        if (std::none_of(std::begin(kCopies), std::end(kCopies), [&](const TableCopy& c) { return name == c.table; })) {
            sqlite3_finalize(st);
            return tv::DatabaseFile::kForeign;
        }
        ++tables;
        rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE && rc != SQLITE_OK) return rc;
    if (tables == 0) return SQLITE_OK;
    std::vector<bool> present;
    for (const TableCopy& c : kCopies) {
        st = nullptr;
        rc = sqlite3_prepare_v2(db, c.select, -1, &st, nullptr);
        sqlite3_finalize(st);
        present.push_back(rc == SQLITE_OK);
        if (rc != SQLITE_OK && c.addedLater && (rc & 0xff) == SQLITE_ERROR) {
            Statement exists(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
            if (!exists.bind(1, std::string_view(c.table)).row()) continue;
        }
        // A table or column of ours missing: another program's file.
        if (rc != SQLITE_OK) return (rc & 0xff) == SQLITE_ERROR ? tv::DatabaseFile::kForeign : rc;
    }
    // Every table is read to its first damaged page, whatever the one before gave.
    int first = SQLITE_OK;
    for (std::size_t t = 0; t < std::size(kCopies); ++t) {
        if (!present[t]) continue;
        st = nullptr;
        rc = sqlite3_prepare_v2(db, kCopies[t].select, -1, &st, nullptr);
        // Rows up to the first damaged page are the player's; keep them.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::vector<sqlite3_value*> row;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row.push_back(sqlite3_value_dup(sqlite3_column_value(st, i)));
            salvaged_[t].push_back(std::move(row));
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE && first == SQLITE_OK) first = rc;
    }
    return first;
}

void CloudDatabase::dropSalvage() const {
    for (auto& table : salvaged_)
        for (auto& row : table)
            for (sqlite3_value* v : row) sqlite3_value_free(v);
    // Cleared only after the values are freed, since the vectors hold the only pointers to them.
    salvaged_.clear();
}

// A file in trouble is attached again before each write.
bool CloudDatabase::writable() {
    if (file().state() == tv::DatabaseFile::State::Trouble) attach();
    return file_.writable();
}

bool CloudDatabase::exec(const char* sql) const { return db() && file_.run(sql) == SQLITE_OK; }

bool CloudDatabase::enrol(std::string_view player, std::string_view name) {
    if (writable()) {
        Statement st(file(),
                     "INSERT INTO players (id, name) VALUES (?1, ?2) ON CONFLICT(id) DO UPDATE SET name = ?2 "
                     "WHERE name <> ?2");
        if (written(file_, st.bind(1, player).bind(2, name))) return true;
    }
    Statement known(file(), "SELECT 1 FROM players WHERE id = ?1");
    return known.bind(1, player).row();
}

bool CloudDatabase::reportScore(std::string_view board, std::string_view player, std::int64_t score,
                                std::string_view recording) {
    return reportScore(std::vector<std::string>{std::string(board)}, player, score, recording);
}

bool CloudDatabase::reportScore(const std::vector<std::string>& boards, std::string_view player, std::int64_t score,
                                std::string_view recording) {
    if (!writable()) return false;
    // The attempts, the entries and their recordings go in together or not at all.
    if (!exec("BEGIN IMMEDIATE")) return false;
    bool ok = true, anyImproved = false;
    for (const std::string& board : boards) {
        Statement attempt(file(),
                          "INSERT INTO attempts (board, player, count) VALUES (?1, ?2, 1) "
                          "ON CONFLICT(board, player) DO UPDATE SET count = count + 1");
        ok = ok && written(file_, attempt.bind(1, board).bind(2, player));
        Statement st(file(),
                     "INSERT INTO scores (board, player, score, at) VALUES (?1, ?2, ?3, ?4) "
                     "ON CONFLICT(board, player) DO UPDATE SET score = ?3, at = ?4 WHERE ?3 > score");
        ok = ok && written(file_, st.bind(1, board).bind(2, player).bind(3, score).bind(4, nowSeconds()));
        const bool improved = ok && sqlite3_changes(db()) > 0;
        anyImproved = anyImproved || improved;
        if (improved) {
            // Only the best's recording is kept: a better run replaces it; a run with
            // no recording leaves none for an entry it does not show.
            Statement drop(file(), "DELETE FROM runs WHERE board = ?1 AND player = ?2");
            ok = written(file_, drop.bind(1, board).bind(2, player));
            if (ok && !recording.empty()) {
                Statement keep(file(), "INSERT INTO runs (board, player, score, recording) VALUES (?1, ?2, ?3, ?4)");
                ok = written(file_, keep.bind(1, board).bind(2, player).bind(3, score).bind(4, recording));
            }
        }
        if (!ok) break;
    }
    if (ok && anyImproved) ok = trimOldChallenges();
    if (!ok || !exec("COMMIT")) {
        exec("ROLLBACK");
        return false;
    }
    return true;
}

bool CloudDatabase::trimOldChallenges() {
    // Board names of the challenge end in their date, so they sort by day; those of a
    // day's or a week's best scores end in the number of their (first) day.
    const std::int64_t monthAgo = nowSeconds() - kChallengeDaysKeptWhole * 86400;
    const std::string oldest = DailyChallenge::boardOf(DailyChallenge::dayOf(monthAgo));
    Statement st(
        file(),
        "DELETE FROM runs WHERE ((board LIKE ?1 AND board < ?2) OR "
        "(board LIKE '%\\_day\\_%' ESCAPE '\\' AND CAST(substr(board, instr(board, '_day_') + 5) AS INTEGER) < ?4) OR "
        "(board LIKE '%\\_week\\_%' ESCAPE '\\' AND CAST(substr(board, instr(board, '_week_') + 6) AS INTEGER) < ?4)) "
        "AND "
        "(SELECT COUNT(*) FROM scores o, scores s WHERE o.board = runs.board AND s.board = runs.board "
        "AND s.player = runs.player AND (o.score > s.score OR (o.score = s.score AND o.at < s.at))) >= ?3");
    const std::string like = std::string(DailyChallenge::kBoardPrefix) + "%";
    return written(file_, st.bind(1, like).bind(2, oldest).bind(3, kOldChallengeRunsKept).bind(4, monthAgo / 86400));
}

std::optional<CloudDatabase::Run> CloudDatabase::runAt(std::string_view board, std::int64_t rank) const {
    if (rank < 1) return std::nullopt;
    Statement st(file(),
                 "SELECT COALESCE(p.name, s.player), s.score, r.recording FROM scores s "
                 "LEFT JOIN players p ON p.id = s.player "
                 "LEFT JOIN runs r ON r.board = s.board AND r.player = s.player AND r.score = s.score "
                 "WHERE s.board = ?1 ORDER BY s.score DESC, s.at ASC, s.player ASC LIMIT 1 OFFSET ?2");
    if (!st.bind(1, board).bind(2, rank - 1).row()) return std::nullopt;
    return Run{st.text(0), st.integer(1), st.text(2)};
}

std::int64_t CloudDatabase::attempts(std::string_view board, std::string_view player) const {
    Statement st(file(), "SELECT count FROM attempts WHERE board = ?1 AND player = ?2");
    return st.bind(1, board).bind(2, player).row() ? st.integer(0) : 0;
}

bool CloudDatabase::unlock(std::string_view achievement, std::string_view player) {
    if (!writable()) return false;
    Statement st(file(), "INSERT OR IGNORE INTO achievements (achievement, player, at) VALUES (?1, ?2, ?3)");
    return written(file_, st.bind(1, achievement).bind(2, player).bind(3, nowSeconds()));
}

bool CloudDatabase::commit(std::string_view player, std::string_view save, std::string_view description,
                           const std::vector<std::uint8_t>& data, std::int64_t* version) {
    if (!writable()) return false;
    // The new version and the trim of the old go in one transaction: one lock of the
    // file and one commit for both.
    if (!exec("BEGIN IMMEDIATE")) {
        file_.wrote(sqlite3_errcode(db()));
        return false;
    }
    bool ok;
    {
        Statement st(file(),
                     "INSERT INTO saves (player, name, version, data, description, at) "
                     "SELECT ?1, ?2, COALESCE(MAX(version), 0) + 1, ?3, ?4, ?5 FROM saves "
                     "WHERE player = ?1 AND name = ?2");
        ok = written(file_,
                     st.bind(1, player).bind(2, save).bindBlob(3, data).bind(4, description).bind(5, nowSeconds()));
    }
    if (ok) {
        // A short history of each save, not every commit: the game writes back on many
        // menu visits. A trim that fails leaves more versions, never fewer.
        Statement trim(file(),
                       "DELETE FROM saves WHERE player = ?1 AND name = ?2 AND version < "
                       "(SELECT MAX(version) FROM saves WHERE player = ?1 AND name = ?2) - ?3");
        written(file_, trim.bind(1, player).bind(2, save).bind(3, std::int64_t{kOlderVersionsKept}));
    }
    std::int64_t newest = 0;
    if (ok && version) {
        Statement st(file(), "SELECT MAX(version) FROM saves WHERE player = ?1 AND name = ?2");
        if (st.bind(1, player).bind(2, save).row()) newest = st.integer(0);
    }
    // SQLite may have ended the transaction itself on a failure (a full disk): then
    // nothing of this commit is kept.
    const int rc = ok && sqlite3_get_autocommit(db()) == 0 ? file_.run("COMMIT") : SQLITE_ABORT;
    if (rc != SQLITE_OK) {
        if (ok) file_.wrote(rc);
        exec("ROLLBACK");
        return false;
    }
    if (version) *version = newest;
    return true;
}

namespace {

// A row's rank: one more than the players above it, so equal scores share one.
constexpr const char* kRankOf = "(SELECT COUNT(*) FROM scores o WHERE o.board = ?1 AND o.score > x.score) + 1";

}  // namespace

std::vector<CloudDatabase::Row> CloudDatabase::leaderboard(std::string_view board, int limit, std::int64_t skip) const {
    std::vector<Row> rows;
    Statement st(file(), (std::string("SELECT x.player, COALESCE(p.name, x.player), x.score, ") + kRankOf +
                          " FROM scores x LEFT JOIN players p ON p.id = x.player WHERE x.board = ?1 "
                          "ORDER BY x.score DESC, x.at ASC, x.player ASC LIMIT ?2 OFFSET ?3")
                             .c_str());
    st.bind(1, board).bind(2, static_cast<std::int64_t>(limit)).bind(3, std::max<std::int64_t>(skip, 0));
    while (st.row()) rows.push_back({st.text(0), st.text(1), st.integer(2), st.integer(3)});
    return rows;
}

std::vector<CloudDatabase::Row> CloudDatabase::around(std::string_view board, std::string_view player,
                                                      int count) const {
    // Above: earlier in the list's own order (score down, then the earliest first).
    constexpr const char* kAbove =
        "(s.score > me.score OR (s.score = me.score AND (s.at < me.at OR (s.at = me.at AND s.player < me.player))))";
    const std::string sql =
        std::string(
            "WITH me AS (SELECT player, score, at FROM scores WHERE board = ?1 AND player = ?2), "
            "above AS (SELECT s.player, s.score, s.at FROM scores s, me WHERE s.board = ?1 AND ") +
        kAbove +
        " ORDER BY s.score ASC, s.at DESC, s.player DESC LIMIT ?3), "
        "below AS (SELECT s.player, s.score, s.at FROM scores s, me WHERE s.board = ?1 AND s.player <> me.player "
        "AND NOT " +
        kAbove +
        " ORDER BY s.score DESC, s.at ASC, s.player ASC LIMIT ?3) "
        "SELECT x.player, COALESCE(p.name, x.player), x.score, " +
        kRankOf +
        " FROM (SELECT * FROM above UNION ALL SELECT * FROM me UNION ALL SELECT * FROM below) x "
        "LEFT JOIN players p ON p.id = x.player ORDER BY x.score DESC, x.at ASC, x.player ASC";
    std::vector<Row> rows;
    Statement st(file(), sql.c_str());
    st.bind(1, board).bind(2, player).bind(3, static_cast<std::int64_t>(std::max(count, 0)));
    while (st.row()) rows.push_back({st.text(0), st.text(1), st.integer(2), st.integer(3)});
    return rows;
}

std::optional<CloudDatabase::Standing> CloudDatabase::standing(std::string_view board, std::string_view player) const {
    Statement st(file(),
                 "SELECT s.score, (SELECT COUNT(*) FROM scores o WHERE o.board = s.board AND o.score > s.score) "
                 "FROM scores s WHERE s.board = ?1 AND s.player = ?2");
    if (!st.bind(1, board).bind(2, player).row()) return std::nullopt;
    return Standing{st.integer(1) + 1, st.integer(0)};
}

bool CloudDatabase::playerScore(std::string_view board, std::string_view player,
                                std::optional<std::int64_t>& score) const {
    Statement st(file(), "SELECT score FROM scores WHERE board = ?1 AND player = ?2");
    if (!st.ok()) return false;
    if (st.bind(1, board).bind(2, player).row()) score = st.integer(0);
    return true;
}

std::int64_t CloudDatabase::unlockedAt(std::string_view achievement, std::string_view player) const {
    Statement st(file(), "SELECT at FROM achievements WHERE achievement = ?1 AND player = ?2");
    return st.bind(1, achievement).bind(2, player).row() ? st.integer(0) : 0;
}

std::optional<std::int64_t> CloudDatabase::newestVersion(std::string_view player, std::string_view save) const {
    Statement st(file(), "SELECT COALESCE(MAX(version), 0) FROM saves WHERE player = ?1 AND name = ?2");
    if (!st.bind(1, player).bind(2, save).row()) return std::nullopt;
    return st.integer(0);
}

bool CloudDatabase::readVersion(std::string_view player, std::string_view save, std::int64_t version,
                                std::vector<std::uint8_t>& data) const {
    Statement st(file(), "SELECT data FROM saves WHERE player = ?1 AND name = ?2 AND version = ?3");
    if (!st.bind(1, player).bind(2, save).bind(3, version).row()) return false;
    data = st.blob(0);
    return true;
}

std::vector<std::uint8_t> CloudDatabase::latestSave(std::string_view player, std::string_view save,
                                                    std::string* description) const {
    Statement st(file(),
                 "SELECT data, description FROM saves WHERE player = ?1 AND name = ?2 ORDER BY version DESC LIMIT 1");
    if (!st.bind(1, player).bind(2, save).row()) return {};
    if (description) *description = st.text(1);
    return st.blob(0);
}

}  // namespace tolvane
