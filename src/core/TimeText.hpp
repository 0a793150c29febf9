#pragma once
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// The run clock's Time text, minutes:seconds:tenths, e.g. "03:07:05". Minutes grow
// past two digits after 100 minutes, so the text is read by its ":" fields rather
// than by fixed character positions.
struct TimeFields {
    int minutes = 0;
    int seconds = 0;
    int tenths = 0;
    auto operator<=>(const TimeFields&) const = default;
};

// The run clock at its start, and the best time of a player with no best yet.
inline constexpr const char* kZeroTime = "00:00:00";

// Builds the text the run clock shows: the minutes with a leading "0" up to 9, the
// seconds likewise, and the tenths digit after a fixed "0", so readers that cut at
// positions 0, 3 and 6 get minutes, seconds and tenths.
std::string timeText(int minutes, int seconds, float tenths);

// The three fields of a Time text; empty when the text is not one the clock writes:
// minutes of two or more digits, ":", seconds 00 to 59, ":", "0" and the tenths digit.
std::optional<TimeFields> parseTimeText(std::string_view text);

// Orders two Time texts by their fields (less: a is the shorter time). Unordered when
// either text cannot be read, so no comparison holds and no new best is taken.
std::partial_ordering compareTimeTexts(std::string_view a, std::string_view b);

}  // namespace tolvane
