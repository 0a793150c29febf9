/*
 * Writes the run clock's text and reads it back for comparison. Parsing splits at the first two
 * colons, checks each field's shape, and only then converts it. Comparison relies on that parsing,
 * so malformed text never gets an order.
 */
#include "core/TimeText.hpp"

#include <charconv>

namespace tolvane {

std::string timeText(int minutes, int seconds, float tenths) {
    std::string t;
    if (minutes <= 9) t += '0';
    t += std::to_string(minutes);
    t += seconds <= 9 ? ":0" : ":";
    t += std::to_string(seconds);
    t += ":0";
    // The cast drops the fraction, so 5.9 writes "05". The value must stay below 10: 10 would
    // write "010", which parseTimeText refuses.
    t += std::to_string(static_cast<int>(tenths));
    return t;
}

namespace {

bool allDigits(std::string_view field) {
    if (field.empty()) return false;
    for (char c : field)
        if (c < '0' || c > '9') return false;
    return true;
}

bool readField(std::string_view field, int& out) {
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), out);
    return ec == std::errc{} && end == field.data() + field.size();
}

}  // namespace

std::optional<TimeFields> parseTimeText(std::string_view text) {
    const std::size_t first = text.find(':');
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t second = text.find(':', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const std::string_view minutes = text.substr(0, first);
    // In "03:07:05" the colons are at 2 and 5, so this takes 2 characters from position 3. A third
    // colon would fall into the tenths and fail the digit check.
    const std::string_view seconds = text.substr(first + 1, second - first - 1);
    const std::string_view tenths = text.substr(second + 1);
    // Exactly what the clock writes: two or more digits of minutes, two of seconds
    // below 60, and "0" before the one tenths digit.
    if (minutes.size() < 2 || !allDigits(minutes) || seconds.size() != 2 || !allDigits(seconds) || tenths.size() != 2 ||
        tenths[0] != '0' || !allDigits(tenths))
        return std::nullopt;
    TimeFields t;
    // Digits alone are not enough: minutes too large for int fail in readField.
    if (!readField(minutes, t.minutes) || !readField(seconds, t.seconds) || !readField(tenths, t.tenths) ||
        t.seconds > 59)
        return std::nullopt;
    return t;
}

std::partial_ordering compareTimeTexts(std::string_view a, std::string_view b) {
    const auto ta = parseTimeText(a);
    const auto tb = parseTimeText(b);
    if (!ta || !tb) return std::partial_ordering::unordered;
    // Compares minutes, then seconds, then tenths as numbers, so "100:00:00" is longer than
    // "99:59:09", which plain text order would reverse.
    return *ta <=> *tb;
}

}  // namespace tolvane
