#pragma once
#include <string>

namespace tolvane {

// The run clock's text: minutes, seconds and a tenths digit, "MM:SS:0T". Readers cut it
// at positions 0, 3 and 6, which is why the tenths carry a leading "0".
std::string timeText(int minutes, int seconds, float tenths);

}  // namespace tolvane
