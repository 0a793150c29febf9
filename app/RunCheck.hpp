#pragma once
#include <string>
#include <string_view>

namespace tolvane::app {

// Plays the recording of a scored run again, headless, in an engine of its own, and
// tells the score the run ended on. A recording that is not of a whole scored run of
// this build (another build, another scene, a run that never reached its result
// screen, too long) has no score.
struct RunVerdict {
    bool ended = false;  // the run reached its result screen
    int score = 0;
    std::string why;  // why there is no score
};
RunVerdict replayRun(std::string_view recording);

// The longest run a recording may hold: an hour at 144 frames a second.
inline constexpr std::size_t kMaxRunFrames = 3600u * 144u;

}  // namespace tolvane::app
