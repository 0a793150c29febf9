#pragma once
#include <functional>
#include <string>

#include "platform/record/Replay.hpp"
#include "run/RunReplay.hpp"

namespace tv {
class Backend;
class Engine;
class Recorder;
}  // namespace tv

namespace tolvane {
class Autoplayer;
class LocalGameServices;
}  // namespace tolvane

namespace tolvane::run {
class RunRecorder;
}  // namespace tolvane::run

namespace tolvane::start {

struct Options;

class FrameLog;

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
int runFrames(tv::Engine& engine, tv::Backend& backend, const start::Options& opt, tv::Recorder* recorder,
              const tv::Replay* replay, Autoplayer* bot, run::RunRecorder* runs = nullptr, FrameLog* frames = nullptr);

}  // namespace tolvane::start
