/*
 * Judges a recorded run by playing it again in a headless engine of its own and reading the score
 * that this play produces. replayRun goes from cheap checks to costly ones: size, parsing, scene,
 * frame count, the ticket's seed and the frame timing come first, and only then is an engine
 * built, matched by fingerprint, set to the recorded start and played. A failed check returns at
 * once with ended still false and the reason in why. The caller's limits supply the seed and the
 * bounds on game time and processor time.
 */
#include "app/RunCheck.hpp"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "app/Session.hpp"
#include "core/Catalog.hpp"
#include "platform/Engine.hpp"
#include "platform/Random.hpp"
#include "platform/Replay.hpp"
#include "play/ColorCollapse.hpp"
#include "scenes/Game.hpp"
#include "services/AchievementRules.hpp"

namespace tolvane::app {

namespace {

// Counts this thread's processor time only, so waiting on a busy machine does not use up a run's
// budget.
double threadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g s", s);
    return buf;
}

// Why the frames' timing is not the game's, or empty. Checked before anything is
// played, so a recording made of empty frames costs its parse only.
std::string timingFault(const tv::Replay& run, const RunLimits& limits) {
    double total = 0, window = 0;
    for (std::size_t i = 0; i < run.frames.size(); ++i) {
        const double d = run.frames[i].seconds;
        // Written as a negated comparison so that NaN is refused too; a plain less-than would let
        // it through and spoil both sums.
        if (!(d >= kMinFrameSeconds))
            return "frame " + std::to_string(i + 1) + " lasts " + seconds(d) +
                   ", shorter than the game's frames (at least " + seconds(kMinFrameSeconds) + ")";
        if (d > kMaxFrameSeconds)
            return "frame " + std::to_string(i + 1) + " lasts " + seconds(d) + ", longer than " +
                   seconds(kMaxFrameSeconds);
        total += d;
        window += d;
        // Keeps window the sum of the latest kRateWindowFrames frames. With a window of 3, at i =
        // 3 frame 0 drops out and frames 1 to 3 remain, which the message below counts from one as
        // 2 to 4.
        if (i >= kRateWindowFrames) window -= run.frames[i - kRateWindowFrames].seconds;
        // A hair of slack for the sum's rounding.
        if (i + 1 >= kRateWindowFrames && window < kMinWindowSeconds - 1e-9)
            return "frames " + std::to_string(i + 2 - kRateWindowFrames) + " to " + std::to_string(i + 1) +
                   " come faster than the game runs (" + std::to_string(kRateWindowFrames) + " frames in " +
                   seconds(window) + ")";
    }
    if (total > limits.wallSeconds + kWallSlackSeconds)
        return "the run lasts " + seconds(total) + " of game time, more than the " + seconds(limits.wallSeconds) +
               " since its ticket was issued";
    return {};
}

}  // namespace

RunVerdict replayRun(std::string_view recording, const RunLimits& limits) {
    RunVerdict v;
    if (recording.size() > kMaxRunBytes) {
        v.why = "the recording is larger than a run's may be (" + std::to_string(kMaxRunBytes) + " bytes)";
        return v;
    }
    tv::Replay run;
    if (!tv::Replay::parse(recording, run, v.why)) return v;
    if (run.scene != scenes::ScoreMode) {
        v.why = "the recording does not start at a scored run";
        return v;
    }
    if (run.frames.size() > kMaxRunFrames) {
        v.why = "the recording is longer than a run may be (" + std::to_string(kMaxRunFrames) + " frames)";
        return v;
    }
    if (limits.seed) {
        // The ticket chose where the run's random draws start; the recording cannot.
        const tv::Replay::Note* random = run.note("random");
        // Both are compared because each is used: the seed configures the engine, and applyClock
        // later sets the random state from the note.
        if (run.seed != *limits.seed || !random || random->value != tv::Random(*limits.seed).state()) {
            v.why = "the recording does not start from its ticket's seed and random state";
            return v;
        }
    }
    if (v.why = timingFault(run, limits); !v.why.empty()) return v;
    // The run writes its own score and time; the recording's cannot stand in for them.
    std::erase_if(run.settings,
                  [](const tv::Replay::Setting& s) { return s.key == keys::Score || s.key == keys::Time; });

    tv::EngineConfig config;
    config.screenWidth = run.screenWidth;
    config.screenHeight = run.screenHeight;
    config.seed = run.seed;
    tv::Engine engine(config);
    engine.log().setEcho(false);
    // An in-memory store keeps the replay away from any saved settings.
    engine.store().openInMemory();
    installGame(engine);
    // Has to follow installGame, since the fingerprint includes the names of the engine's
    // registered scenes.
    if (run.fingerprint != contentFingerprint(engine)) {
        v.why = "the recording was made by a build whose scenes or rules differ from this one";
        return v;
    }
    // The settings, random state and clock go in before the scene is loaded, so the scene starts
    // from them. With a null cloud, applyStart leaves a recorded cloud save alone.
    applyStart(engine, nullptr, run);
    if (!applyClock(engine, run)) {
        v.why = "the recording's random or clock state is not readable";
        return v;
    }
    engine.loadSceneNow(scenes::ScoreMode);
    const tv::Ref<ColorCollapse> judge = AchievementRules::findJudge(engine);
    // The rules are asked again before each frame of play, so an id can come back many times; the
    // set keeps one of each, in sorted order.
    std::set<std::string> earned;
    const double cpuStart = threadCpuSeconds();
    std::size_t played = 0;
    bool overBudget = false;
    // A run ends on its result screen; whatever a recording holds past it is not the
    // run's, and is not played.
    replayFrames(engine, run, [&] {
        // replayFrames calls this after feeding a frame's touches but before running it, so the
        // scene and the judge still stand as the previous frame left them.
        const std::string& scene = engine.activeScene();
        // What the frame before earned, by the rules the game's own manager follows.
        if (scene == scenes::ScoreMode && judge)
            for (const char* id : AchievementRules::runUnlocks(*judge))
                if (id) earned.insert(id);
        // The clock is read only at counts 256, 512 and so on, to keep the check cheap, so a run
        // may pass its budget by some frames before it is stopped.
        if ((++played & 255) == 0 && threadCpuSeconds() - cpuStart > limits.cpuSeconds) overBudget = true;
        return !overBudget && (scene == scenes::ScoreMode || scene == scenes::LoseScreen);
    });
    // Comes before the scene check, because a run stopped for its cost has usually not reached its
    // end either and would get the wrong reason.
    if (overBudget) {
        v.why = "the recording took more than the " + seconds(limits.cpuSeconds) + " of processor time a run may";
        return v;
    }
    if (engine.activeScene() != scenes::LoseScreen) {
        v.why = "the run in the recording did not reach its end";
        return v;
    }
    v.ended = true;
    v.score = engine.store().getInt(keys::Score);
    v.achievements.assign(earned.begin(), earned.end());
    return v;
}

}  // namespace tolvane::app
