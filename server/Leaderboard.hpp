#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <pqxx/pqxx>
#include <string>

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
    using json = nlohmann::json;

    enum class Raise { Raised, Kept, Banned };
    // The player's entry becomes score when that is higher than it was.
    static Raise raise(Work& w, const std::string& board, std::int64_t player, std::int64_t score);

    // {"score", "rank"} of the player's visible entry, or null.
    static json entry(Work& w, const std::string& board, std::int64_t player);
    // {"entries", "me"}: the top visible entries, best first, each {"rank", "player",
    // "name", "score"}, and the player's own entry as entry() answers it. A page further
    // down starts after the first skip entries of the list.
    static json top(Work& w, const std::string& board, int limit, std::int64_t player, std::int64_t skip = 0);
    // {"entries", "me"}: the player's entry with up to count entries on either side
    // (none without one), and the player's own.
    static json around(Work& w, const std::string& board, std::int64_t player, int count);

    // Operator actions, each keeping the ranks right. False when nothing changed.
    static bool ban(Work& w, std::int64_t player);
    static bool unban(Work& w, std::int64_t player);
    static bool remove(Work& w, const std::string& board, std::int64_t player);
    static std::int64_t reset(Work& w, const std::string& board);
    // rank,player,name,score,at lines under a header, best first, visible entries.
    static void exportCsv(Work& w, const std::string& board, std::ostream& out);
};

}  // namespace tolvane::server
