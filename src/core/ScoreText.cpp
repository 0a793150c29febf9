/*
 * Turns score text into an int, or nothing if it does not qualify.
 */
#include "core/ScoreText.hpp"

#include <charconv>

namespace tolvane {

std::optional<int> parseScoreText(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // Checked first because from_chars would accept a leading minus sign.
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // A digit string too large for int ends here.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

}  // namespace tolvane
