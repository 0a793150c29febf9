#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane {

// The best scores of today (from 00:00 UTC) and of this week (from Monday 00:00 UTC)
// beside those of all time: each a board of its own, named by the day its period
// began, so a new period starts empty with nothing to reset. A server and the local
// cloud name them alike.
class BoardPeriod {
public:
    enum class Period { All, Week, Day };
    // In the order the leaderboard screen shows them.
    static constexpr Period kAll[] = {Period::All, Period::Week, Period::Day};

    // "all", "week", "day": a request's ?period=.
    static std::string_view nameOf(Period p);
    // "All time", "This week", "Today".
    static std::string_view titleOf(Period p);
    // The board holding a period's scores at a moment (seconds since 1970, UTC).
    static std::string boardOf(std::string_view board, Period p, std::int64_t unixSeconds);
    // A period board's base board and period; a board of all time is its own base.
    static std::string baseOf(std::string_view board, Period* p = nullptr);
};

}  // namespace tolvane
