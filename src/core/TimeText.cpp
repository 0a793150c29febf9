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
    t += std::to_string(static_cast<int>(tenths));
    return t;
}


namespace {

bool readField(std::string_view field, int& out) {
    if (field.empty()) return false;
    for (char c : field)
        if (c < '0' || c > '9') return false;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), out);
    return ec == std::errc{} && end == field.data() + field.size();
}

}  // namespace

std::optional<TimeFields> parseTimeText(std::string_view text) {
    const std::size_t first = text.find(':');
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t second = text.find(':', first + 1);
    if (second == std::string_view::npos || text.find(':', second + 1) != std::string_view::npos) return std::nullopt;
    TimeFields t;
    if (!readField(text.substr(0, first), t.minutes) || !readField(text.substr(first + 1, second - first - 1), t.seconds) ||
        !readField(text.substr(second + 1), t.tenths))
        return std::nullopt;
    return t;
}

std::partial_ordering compareTimeTexts(std::string_view a, std::string_view b) {
    const auto ta = parseTimeText(a);
    const auto tb = parseTimeText(b);
    if (!ta || !tb) return std::partial_ordering::unordered;
    return *ta <=> *tb;
}

}  // namespace tolvane
