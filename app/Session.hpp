#pragma once
#include <functional>
#include <string>

#include "platform/Replay.hpp"

namespace tv {
class Backend;
class Engine;
class Recorder;
}  // namespace tv

namespace tolvane {
class Autoplayer;
class LocalGameServices;
}  // namespace tolvane

namespace tolvane::app {

struct Options;
class FrameLog;
class RunRecorder;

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

// Gives the engine's input one recorded frame's events, as they reached it then.
void feedEvents(tv::Engine& engine, const tv::Replay::Frame& frame);
// Feeds a recording's input to the engine frame by frame; poll (if given) runs before
// each frame and stops the replay when it returns false.
void replayFrames(tv::Engine& engine, const tv::Replay& replay, const std::function<bool()>& poll = {});

// As the program ends after its last frame: every setting not yet written is tried
// once more, a best not yet on the board or in the cloud is sent there, and the game
// services' answers are awaited for at most seconds. What could not be kept, and a
// wait given up, are said plainly.
void endCleanly(tv::Engine& engine, double seconds);
// Its first half, which waits for nothing (the browser's page, which cannot wait, ends
// with it): every setting not yet written is tried once more, and a best not yet on the
// board or in the cloud is sent there.
void settleAtEnd(tv::Engine& engine);

// Runs the frames the options ask for: a recording, a replay, the autoplayer or plain
// play. Returns the program's exit status.
int runFrames(tv::Engine& engine, tv::Backend& backend, const Options& opt, tv::Recorder* recorder,
              const tv::Replay* replay, Autoplayer* bot, RunRecorder* runs = nullptr, FrameLog* frames = nullptr);

}  // namespace tolvane::app
