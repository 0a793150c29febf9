#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/record/Replay.hpp"
#include "platform/world/GameServicesClient.hpp"

namespace tv {
class Engine;
}  // namespace tv

namespace tolvane {
class LocalGameServices;
}  // namespace tolvane

// Recording and replaying a game: what a recording starts from and must reach, and its
// frames fed back to the engine. The desktop program, the browser's page and the
// services server's check of a run all replay through here.
namespace tolvane::run {

// Exit status of a replay that ended in another state than the recording.
inline constexpr int kReplayMismatch = 3;

// What a recording must match to be replayed: the scenes, the stored keys and the
// frame's fixed numbers, hashed. A build that changed them reads older recordings as
// not fitting instead of replaying them wrongly.
std::string contentFingerprint(tv::Engine& engine);
// The state a replay has to reach: the scene and the stored run and best.
std::string finalState(tv::Engine& engine);

// The stored settings (and the cloud's record, and the touch targets' least size) a
// recording starts from, and back.
void captureStart(tv::Engine& engine, const LocalGameServices* cloud, tv::Replay& header);
void applyStart(tv::Engine& engine, LocalGameServices* cloud, const tv::Replay& replay);

// The random draws and step clock of a recording that starts inside a game, and back;
// false when a recording's are not such values.
void captureClock(tv::Engine& engine, tv::Replay& header);
bool applyClock(tv::Engine& engine, const tv::Replay& replay);

// The day's challenge a recorded game was given by its services (its day, board and
// seed), and whether the game went from the menu into it at once (--daily), and back.
// A replay's services give it the recorded challenge, whatever day it is replayed on.
using Challenge = tv::GameServicesClient::DailyChallenge;
void captureChallenge(const Challenge& challenge, bool atOnce, tv::Replay& header);
// Nothing when the recording holds no challenge; false when it holds one this build
// cannot read.
bool recordedChallenge(const tv::Replay& replay, std::optional<Challenge>& challenge);
bool startsWithChallenge(const tv::Replay& replay);

// Gives the engine's input one recorded frame's events, as they reached it then.
void feedEvents(tv::Engine& engine, const tv::Replay::Frame& frame);
// Feeds a recording's input to the engine frame by frame; poll (if given) runs before
// each frame and stops the replay when it returns false.
void replayFrames(tv::Engine& engine, const tv::Replay& replay, const std::function<bool()>& poll = {});

}  // namespace tolvane::run
