#include "Leaderboard.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace tolvane::server {

namespace {

// Advisory locks of the boards, in a key space of their own (the two-number form).
constexpr int kBoardLocks = 7282;

// Reports and operator actions on one entry share a board; a reset has it alone.
void lockBoard(Leaderboard::Work& w, const std::string& board, bool alone) {
    w.exec_params(alone ? "SELECT pg_advisory_xact_lock($1, hashtext($2))"
                        : "SELECT pg_advisory_xact_lock_shared($1, hashtext($2))",
                  kBoardLocks, board);
}

// The player's row, locked for the rest of the transaction; nullopt: no such player,
// else whether they are banned.
std::optional<bool> lockPlayer(Leaderboard::Work& w, std::int64_t player) {
    const pqxx::result r =
        w.exec_params("SELECT banned_at IS NOT NULL FROM players WHERE id = $1 FOR NO KEY UPDATE", player);
    if (r.empty()) return std::nullopt;
    return r[0][0].as<bool>();
}

// Changes of the counts, made in ascending score order, so that two transactions
// always lock count rows in the same order and never wait on each other in a ring.
void count(Leaderboard::Work& w, const std::string& board, std::vector<std::pair<std::int64_t, int>> changes) {
    std::sort(changes.begin(), changes.end());
    for (const auto& [score, delta] : changes)
        w.exec_params(
            "INSERT INTO score_counts (board, score, players) VALUES ($1, $2, $3) "
            "ON CONFLICT (board, score) DO UPDATE SET players = score_counts.players + EXCLUDED.players",
            board, score, delta);
}

// An entry's rank, from the database's one definition of it (Migrations).
constexpr const char* kRank = "entry_rank(s.board, s.score)";

// A player's own entry as every answer gives it.
Leaderboard::json entryOf(std::int64_t score, std::int64_t rank) { return {{"score", score}, {"rank", rank}}; }

Leaderboard::json row(const pqxx::row& r) {
    return {{"rank", r[3].as<std::int64_t>()},
            {"player", r[0].as<std::string>()},
            {"name", r[1].as<std::string>()},
            {"score", r[2].as<std::int64_t>()}};
}

// A PostgreSQL array of texts, each quoted; an empty one stands for NULL.
std::string textArray(const std::vector<std::string>& items) {
    std::string out = "{";
    for (const std::string& item : items) {
        if (out.size() > 1) out += ',';
        if (item.empty()) {
            out += "NULL";
            continue;
        }
        out += '"';
        for (const char c : item) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

}  // namespace

Leaderboard::Report Leaderboard::accept(pqxx::transaction_base& w, const Accepted& a) {
    // One statement, one round trip: the function (Migrations) takes each board's
    // lock and then the player's row lock, board by board in the order given, and
    // then reads the player's entry on the first board.
    std::vector<std::string> pruned = a.pruned;
    pruned.resize(a.boards.size());
    const pqxx::row r = w.exec_params1(
        "SELECT banned, score, rank FROM report_run($1, $2, $3, $4, $5::TEXT[], $6::TEXT[], $7::TEXT[], "
        "$8, $9)",
        kBoardLocks, a.ticket, a.player, a.score, textArray(a.earned), textArray(a.boards), textArray(pruned),
        a.keptRuns, a.recording);
    Report out;
    out.banned = r[0].as<bool>();
    if (!r[1].is_null()) out.me = entryOf(r[1].as<std::int64_t>(), r[2].as<std::int64_t>());
    return out;
}

Leaderboard::json Leaderboard::entry(Read& w, const std::string& board, std::int64_t player) {
    const pqxx::result r = w.exec_params("SELECT score, rank FROM player_entry($1, $2)", board, player);
    if (r.empty()) return nullptr;
    return entryOf(r[0][0].as<std::int64_t>(), r[0][1].as<std::int64_t>());
}

namespace {

// Rows of (public id, name, score, rank, the player's own) as one statement answered
// them: the entries, and the player's own entry from among them.
Leaderboard::json entriesAndMine(const pqxx::result& rows) {
    Leaderboard::json out{{"entries", Leaderboard::json::array()}, {"me", nullptr}};
    for (const auto& r : rows) {
        if (r[4].as<bool>()) out["me"] = entryOf(r[2].as<std::int64_t>(), r[3].as<std::int64_t>());
        if (!r[5].as<bool>()) out["entries"].push_back(row(r));
    }
    return out;
}

}  // namespace

Leaderboard::json Leaderboard::top(Read& w, const std::string& board, int limit, std::int64_t player,
                                   std::int64_t skip) {
    // The list and the player's own entry in one statement: one snapshot for both.
    const std::string visible =
        " FROM scores s JOIN players p ON p.id = s.player WHERE s.board = $1 AND p.banned_at IS NULL";
    return entriesAndMine(w.exec_params("(SELECT p.public_id, p.name, s.score, " + std::string(kRank) +
                                            ", s.player = $3, FALSE" + visible +
                                            " ORDER BY s.score DESC, s.at ASC, s.player ASC LIMIT $2 OFFSET $4) "
                                            "UNION ALL (SELECT p.public_id, p.name, s.score, " +
                                            kRank + ", TRUE, TRUE" + visible + " AND s.player = $3)",
                                        board, limit, player, skip));
}

Leaderboard::json Leaderboard::around(Read& w, const std::string& board, std::int64_t player, int count) {
    // Above: earlier in the list's own order (score down, then earlier first).
    const std::string visible =
        " FROM scores s JOIN players p ON p.id = s.player, me "
        "WHERE s.board = $1 AND p.banned_at IS NULL AND ";
    const std::string sql =
        "WITH me AS (SELECT s.score, s.at, s.player FROM scores s JOIN players p ON p.id = s.player "
        "            WHERE s.board = $1 AND s.player = $2 AND p.banned_at IS NULL), "
        "above AS (SELECT s.player, s.score, s.at" +
        visible +
        "(s.score > me.score OR (s.score = me.score AND (s.at, s.player) < (me.at, me.player))) "
        "          ORDER BY s.score ASC, s.at DESC, s.player DESC LIMIT $3), "
        "below AS (SELECT s.player, s.score, s.at" +
        visible +
        "(s.score < me.score OR (s.score = me.score AND (s.at, s.player) > (me.at, me.player))) "
        "          ORDER BY s.score DESC, s.at ASC, s.player ASC LIMIT $3) "
        "SELECT p.public_id, p.name, s.score, " +
        kRank +
        ", s.player = $2, FALSE"
        " FROM (SELECT * FROM above UNION ALL SELECT player, score, at FROM me UNION ALL SELECT * FROM below) x "
        "JOIN scores s ON s.board = $1 AND s.player = x.player JOIN players p ON p.id = x.player "
        "ORDER BY s.score DESC, s.at ASC, s.player ASC";
    return entriesAndMine(w.exec_params(sql, board, player, count));
}

namespace {

// The player's entries, each shown or hidden in the counts.
bool setBanned(Leaderboard::Work& w, std::int64_t player, bool banned) {
    const pqxx::result boards =
        w.exec_params("SELECT DISTINCT board FROM scores WHERE player = $1 ORDER BY board", player);
    for (const auto& b : boards) lockBoard(w, b[0].as<std::string>(), false);
    const std::optional<bool> was = lockPlayer(w, player);
    if (!was || *was == banned) return false;
    w.exec_params(banned ? "UPDATE players SET banned_at = now() WHERE id = $1"
                         : "UPDATE players SET banned_at = NULL WHERE id = $1",
                  player);
    for (const auto& r : w.exec_params("SELECT board, score FROM scores WHERE player = $1", player))
        count(w, r[0].as<std::string>(), {{r[1].as<std::int64_t>(), banned ? -1 : 1}});
    return true;
}

}  // namespace

bool Leaderboard::ban(Work& w, std::int64_t player) { return setBanned(w, player, true); }
bool Leaderboard::unban(Work& w, std::int64_t player) { return setBanned(w, player, false); }

bool Leaderboard::remove(Work& w, const std::string& board, std::int64_t player) {
    lockBoard(w, board, false);
    const std::optional<bool> banned = lockPlayer(w, player);
    if (!banned) return false;
    const pqxx::result r =
        w.exec_params("DELETE FROM scores WHERE board = $1 AND player = $2 RETURNING score", board, player);
    if (r.empty()) return false;
    if (!*banned) count(w, board, {{r[0][0].as<std::int64_t>(), -1}});
    // The kept run goes with its entry.
    w.exec_params("DELETE FROM runs WHERE board = $1 AND player = $2", board, player);
    return true;
}

std::int64_t Leaderboard::reset(Work& w, const std::string& board) {
    lockBoard(w, board, true);
    w.exec_params("DELETE FROM score_counts WHERE board = $1", board);
    w.exec_params("DELETE FROM runs WHERE board = $1", board);
    return static_cast<std::int64_t>(w.exec_params("DELETE FROM scores WHERE board = $1", board).affected_rows());
}

void Leaderboard::exportCsv(Work& w, const std::string& board, std::ostream& out) {
    // A name is the player's own text: quoted, its quotes doubled, and one that a
    // spreadsheet would take for a formula led by a quote mark.
    auto quoted = [](const std::string& s) {
        std::string q = "\"";
        if (!s.empty() && std::string_view("=+-@").find(s[0]) != std::string_view::npos) q += '\'';
        for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
        return q + "\"";
    };
    out << "rank,player,name,score,at\n";
    for (const auto& r : w.exec_params(std::string("SELECT p.public_id, p.name, s.score, ") + kRank +
                                           ", to_char(s.at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"') "
                                           "FROM scores s JOIN players p ON p.id = s.player "
                                           "WHERE s.board = $1 AND p.banned_at IS NULL "
                                           "ORDER BY s.score DESC, s.at ASC, s.player ASC",
                                       board))
        out << r[3].as<std::int64_t>() << ',' << r[0].as<std::string>() << ',' << quoted(r[1].as<std::string>()) << ','
            << r[2].as<std::int64_t>() << ',' << r[4].as<std::string>() << '\n';
}

}  // namespace tolvane::server
