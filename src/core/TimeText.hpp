#pragma once
#include <compare>
#include <optional>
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

// The three fields of a Time text; empty when the text is not three ":"-separated
// runs of decimal digits.
std::optional<TimeFields> parseTimeText(std::string_view text);

// Orders two Time texts by their fields (less: a is the shorter time). Unordered when
// either text cannot be read, so no comparison holds and no new best is taken.
std::partial_ordering compareTimeTexts(std::string_view a, std::string_view b);

}  // namespace tolvane
