#pragma once
#include <optional>
#include <string_view>

namespace tolvane {

// A score as the game writes it (the judge's score text, the stored "Best", the cloud
// record's first field): decimal digits and nothing else, within an int. Empty for
// any other text, so a damaged or hand-edited value never reads as a score.
std::optional<int> parseScoreText(std::string_view text);

}  // namespace tolvane
