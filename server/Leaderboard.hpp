#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <pqxx/pqxx>
#include <string>
#include <vector>

namespace tolvane::server {

// The boards' entries and ranks. A rank is one more than the visible players above,
// summed from how many hold each score (score_counts), which every change here keeps
// in the same transaction as the entries: a report under its player's row lock (the
// player exists before any entry of theirs does, so two reports of one player never
// both find "no entry yet"), a ban, a delete or a reset under the board's lock. A read
// that answers more than one rank does it in one statement, which sees one snapshot,
// so a list, a player's own entry and the entries around them always agree.
class Leaderboard {
public:
    using Work = pqxx::work;
    // The reads are one statement each: they need no transaction of their own.
    using Read = pqxx::transaction_base;
    using json = nlohmann::json;
    // A verified run's writes: its ticket accepted, what it earned unlocked, and its
    // player's entry raised to score on each board in turn where that is higher, the
    // recording kept beside each entry it raised. A board a month old (pruned, beside
    // its board; empty for none) then keeps the runs of its top keptRuns rows only.
    struct Accepted {
        std::string ticket;
        std::int64_t player = 0, score = 0;
        std::vector<std::string> earned, boards, pruned;
        int keptRuns = 0;
        std::string recording;
    };
    // Whether the player is banned (nothing was raised then), else their entry on the
    // first board as entry() answers it, read after the writes.
    struct Report {
        bool banned = false;
        json me;
    };
    // In one statement, so that it is one transaction even without one open.
    static Report accept(pqxx::transaction_base& w, const Accepted& a);
    // {"score", "rank"} of the player's visible entry, or null.
    static json entry(Read& w, const std::string& board, std::int64_t player);
    // {"entries", "me"}: the top visible entries, best first, each {"rank", "player",
    // "name", "score"}, and the player's own entry as entry() answers it. A page further
    // down starts after the first skip entries of the list.
    static json top(Read& w, const std::string& board, int limit, std::int64_t player, std::int64_t skip = 0);
    // {"entries", "me"}: the player's entry with up to count entries on either side
    // (none without one), and the player's own.
    static json around(Read& w, const std::string& board, std::int64_t player, int count);

    // Operator actions, each keeping the ranks right. False when nothing changed.
    static bool ban(Work& w, std::int64_t player);
    static bool unban(Work& w, std::int64_t player);
    static bool remove(Work& w, const std::string& board, std::int64_t player);
    static std::int64_t reset(Work& w, const std::string& board);
    // rank,player,name,score,at lines under a header, best first, visible entries.
    static void exportCsv(Work& w, const std::string& board, std::ostream& out);
};

}  // namespace tolvane::server
