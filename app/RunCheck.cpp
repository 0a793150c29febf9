#include "app/RunCheck.hpp"

#include <algorithm>

#include "app/Session.hpp"
#include "core/Catalog.hpp"
#include "platform/Engine.hpp"
#include "platform/Replay.hpp"
#include "scenes/Game.hpp"

namespace tolvane::app {

RunVerdict replayRun(std::string_view recording) {
    RunVerdict v;
    tv::Replay run;
    if (!tv::Replay::parse(recording, run, v.why)) return v;
    if (run.scene != scenes::ScoreMode) {
        v.why = "the recording does not start at a scored run";
        return v;
    }
    if (run.frames.size() > kMaxRunFrames) {
        v.why = "the recording is longer than a run may be";
        return v;
    }
    // The run writes its own score and time; the recording's cannot stand in for them.
    std::erase_if(run.settings,
                  [](const tv::Replay::Setting& s) { return s.key == keys::Score || s.key == keys::Time; });

    tv::EngineConfig config;
    config.screenWidth = run.screenWidth;
    config.screenHeight = run.screenHeight;
    config.seed = run.seed;
    tv::Engine engine(config);
    engine.log().setEcho(false);
    engine.store().openInMemory();
    installGame(engine);
    if (run.fingerprint != contentFingerprint(engine)) {
        v.why = "the recording was made by a build whose scenes or rules differ from this one";
        return v;
    }
    applyStart(engine, nullptr, run);
    if (!applyClock(engine, run)) {
        v.why = "the recording's random or clock state is not readable";
        return v;
    }
    engine.loadSceneNow(scenes::ScoreMode);
    // A run ends on its result screen; whatever a recording holds past it is not the
    // run's, and is not played.
    replayFrames(engine, run, [&engine] {
        const std::string& scene = engine.activeScene();
        return scene == scenes::ScoreMode || scene == scenes::LoseScreen;
    });
    if (engine.activeScene() != scenes::LoseScreen) {
        v.why = "the run in the recording did not reach its end";
        return v;
    }
    v.ended = true;
    v.score = engine.store().getInt(keys::Score);
    return v;
}

}  // namespace tolvane::app
