/*
 * Joins the padded parts and truncates the tenths: 1, 5 and 7.9 give 01:05:07.
 */
#include "play/TimeText.hpp"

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

}  // namespace tolvane
