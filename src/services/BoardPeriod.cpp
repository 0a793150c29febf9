/*
 * Builds a period's board name from a base name and a moment, and takes such a name apart again;
 * both directions share the infixes in kNames.
 */
#include "services/BoardPeriod.hpp"

namespace tolvane {

namespace {

struct Named {
    BoardPeriod::Period period;
    std::string_view name, title, infix;
};
// Must stay in the order of the Period enum, whose value is the index used by named().
constexpr Named kNames[] = {
    {BoardPeriod::Period::All, "all", "All time", ""},
    {BoardPeriod::Period::Week, "week", "This week", "_week_"},
    {BoardPeriod::Period::Day, "day", "Today", "_day_"},
};

const Named& named(BoardPeriod::Period p) { return kNames[static_cast<int>(p)]; }

}  // namespace

std::string_view BoardPeriod::nameOf(Period p) { return named(p).name; }
std::string_view BoardPeriod::titleOf(Period p) { return named(p).title; }

std::string BoardPeriod::boardOf(std::string_view board, Period p, std::int64_t unixSeconds) {
    constexpr std::int64_t kDay = 86400;
    // Rounds down before 1970 too: second -1 gives day -1, where plain division would give 0.
    const std::int64_t day = unixSeconds >= 0 ? unixSeconds / kDay : (unixSeconds - kDay + 1) / kDay;
    // 1970-01-01 was a Thursday: three days after a Monday.
    const std::int64_t monday = day - ((day + 3) % 7 + 7) % 7;
    if (p == Period::All) return std::string(board);
    // Day 10 gives "x_day_10" for today and "x_week_4" for the week, as day 4 was its Monday.
    return std::string(board) + std::string(named(p).infix) + std::to_string(p == Period::Day ? day : monday);
}

std::string BoardPeriod::baseOf(std::string_view board, Period* p) {
    for (const Named& n : kNames) {
        if (n.infix.empty()) continue;
        // Searches from the end, so a base name may itself contain an infix.
        const std::size_t at = board.rfind(n.infix);
        if (at == std::string_view::npos) continue;
        const std::string_view digits = board.substr(at + n.infix.size());
        // "x_day_off" has no number after the infix and stays an all-time board; the minus sign
        // admits days before 1970.
        if (digits.empty() || digits.find_first_not_of("-0123456789") != std::string_view::npos) continue;
        if (p) *p = n.period;
        return std::string(board.substr(0, at));
    }
    if (p) *p = Period::All;
    return std::string(board);
}

}  // namespace tolvane
