#pragma once
#include <cstdint>
#include <string>

#include "platform/world/GameServicesClient.hpp"

namespace tolvane::run {

// One scored run played headless by the autoplayer from a ticket's start, as a
// player's game would have played and recorded it: the score it ended on and its
// recording. Runs of tickets a server issued, for its probes and its load tool.
struct PlayedRun {
    int score = 0;
    std::string recording;  // empty when the run did not end within its frames
};
// A strong player's run lasts a minute or so and scores past 70; another ends soon.
PlayedRun playRun(const tv::GameServicesClient::RunTicket& ticket, std::uint64_t playerSeed, bool strong = false,
                  double frameSeconds = 1.0 / 60.0);

// The tutorial played by the autoplayer from a ticket's start, recorded up to the
// frame its guide says it is complete; empty when it was not completed.
std::string playTutorial(const tv::GameServicesClient::RunTicket& ticket, std::uint64_t playerSeed);

// A recording of the costliest kind a cheater can send within the frame rules: a run
// played up to its pause, then the given number of frames of the paused game, which
// never reaches its end. Empty when this ticket's run ended before it paused.
std::string pausedRun(const tv::GameServicesClient::RunTicket& ticket, std::uint64_t playerSeed, std::size_t frames);

}  // namespace tolvane::run
