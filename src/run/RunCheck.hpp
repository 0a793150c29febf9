#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::run {

// What a recording must keep to, besides the game's rules, to count for a score.
struct RunLimits {
    // The seed its server-issued ticket gave the run; none: any start.
    std::optional<std::uint64_t> seed;
    // Wall time since the run's ticket was issued: the run cannot have taken longer.
    double wallSeconds = std::numeric_limits<double>::infinity();
    // Processor time the replay may take.
    double cpuSeconds = 1.0;
};

// Plays the recording of a scored run again, headless, in an engine of its own, and
// tells the score the run ended on and the achievements its frames earned, by the
// game's own rules. A recording that is not of a whole scored run of this build
// (another build, another scene, another start than its ticket's, frames the game
// never makes, a run that never reached its result screen, too long) has no score.
struct RunVerdict {
    bool ended = false;  // the run reached its result screen
    int score = 0;
    std::vector<std::string> achievements;  // earned on the way, each once
    std::string why;                        // why there is no score
};
RunVerdict replayRun(std::string_view recording, const RunLimits& limits = {});
// Plays the recording of a tutorial again, under the same rules, up to the moment its
// guide says it is complete: empty then, else why not.
std::string replayTutorial(std::string_view recording, const RunLimits& limits = {});

// The frames the game makes: the desktop and the page hold 60 a second, a display's
// own pacing lets some frames through early (a 90 Hz tick, a 75 Hz display), and a
// hitch makes a long one, which the engine clamps to a third of a second. Shorter
// frames than this, or more of them in a second than the window allows, are a run
// played in slow motion.
inline constexpr double kMinFrameSeconds = 0.010;
inline constexpr std::size_t kRateWindowFrames = 60;
inline constexpr double kMinWindowSeconds = 0.75;  // 80 frames a second at most, on average
// A suspended machine's frame is long; none is longer than this.
inline constexpr double kMaxFrameSeconds = 60.0;
// The longest run a recording may hold: half an hour at 60 frames a second.
inline constexpr std::size_t kMaxRunFrames = 30u * 60u * 60u;
inline constexpr std::size_t kMaxRunBytes = 3u << 20;
// Game time beyond the wall time since the ticket: clocks of two machines.
inline constexpr double kWallSlackSeconds = 10.0;

}  // namespace tolvane::run
