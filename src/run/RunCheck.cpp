#include "run/RunCheck.hpp"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>

#include "core/Catalog.hpp"
#include "platform/record/Replay.hpp"
#include "platform/world/Engine.hpp"
#include "platform/world/Random.hpp"
#include "play/ColorCollapse.hpp"
#include "run/RunReplay.hpp"
#include "scenes/Game.hpp"
#include "services/AchievementRules.hpp"

namespace tolvane::run {

namespace {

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
        if (!(d >= kMinFrameSeconds))
            return "frame " + std::to_string(i + 1) + " lasts " + seconds(d) +
                   ", shorter than the game's frames (at least " + seconds(kMinFrameSeconds) + ")";
        if (d > kMaxFrameSeconds)
            return "frame " + std::to_string(i + 1) + " lasts " + seconds(d) + ", longer than " +
                   seconds(kMaxFrameSeconds);
        total += d;
        window += d;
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

namespace {

// A recording read and checked against everything but its play, and an engine set to
// its start; empty why when it may be played.
struct Prepared {
    tv::Replay run;
    std::unique_ptr<tv::Engine> engine;
    std::string why;
};

Prepared prepare(std::string_view recording, const RunLimits& limits, const char* scene) {
    Prepared p;
    if (recording.size() > kMaxRunBytes) {
        p.why = "the recording is larger than a run's may be (" + std::to_string(kMaxRunBytes) + " bytes)";
        return p;
    }
    tv::Replay& run = p.run;
    if (!tv::Replay::parse(recording, run, p.why)) return p;
    if (run.scene != scene) {
        p.why = std::string("the recording does not start at ") +
                (scene == scenes::ScoreMode ? "a scored run" : "the tutorial");
        return p;
    }
    if (run.frames.size() > kMaxRunFrames) {
        p.why = "the recording is longer than a run may be (" + std::to_string(kMaxRunFrames) + " frames)";
        return p;
    }
    if (limits.seed) {
        // The ticket chose where the run's random draws start; the recording cannot.
        const tv::Replay::Note* random = run.note("random");
        if (run.seed != *limits.seed || !random || random->value != tv::Random(*limits.seed).state()) {
            p.why = "the recording does not start from its ticket's seed and random state";
            return p;
        }
    }
    if (p.why = timingFault(run, limits); !p.why.empty()) return p;
    // The run writes its own score and time; the recording's cannot stand in for them.
    std::erase_if(run.settings,
                  [](const tv::Replay::Setting& s) { return s.key == keys::Score || s.key == keys::Time; });

    tv::EngineConfig config;
    config.screenWidth = run.screenWidth;
    config.screenHeight = run.screenHeight;
    config.seed = run.seed;
    p.engine = std::make_unique<tv::Engine>(config);
    tv::Engine& engine = *p.engine;
    engine.log().setEcho(false);
    engine.store().openInMemory();
    installGame(engine);
    if (run.fingerprint != contentFingerprint(engine)) {
        p.why = "the recording was made by a build whose scenes or rules differ from this one";
        return p;
    }
    applyStart(engine, nullptr, run);
    if (!applyClock(engine, run)) {
        p.why = "the recording's random or clock state is not readable";
        return p;
    }
    engine.loadSceneNow(scene);
    return p;
}

// Plays the recording's frames while keepGoing (asked before each frame) says so and
// its processor budget lasts; false when the budget ran out.
bool play(Prepared& p, const RunLimits& limits, const std::function<bool()>& keepGoing) {
    const double cpuStart = threadCpuSeconds();
    std::size_t played = 0;
    bool overBudget = false;
    replayFrames(*p.engine, p.run, [&] {
        if ((++played & 255) == 0 && threadCpuSeconds() - cpuStart > limits.cpuSeconds) overBudget = true;
        return !overBudget && keepGoing();
    });
    return !overBudget;
}

std::string overBudget(const RunLimits& limits) {
    return "the recording took more than the " + seconds(limits.cpuSeconds) + " of processor time a run may";
}

}  // namespace

RunVerdict replayRun(std::string_view recording, const RunLimits& limits) {
    RunVerdict v;
    Prepared p = prepare(recording, limits, scenes::ScoreMode);
    if (!p.why.empty()) {
        v.why = p.why;
        return v;
    }
    tv::Engine& engine = *p.engine;
    const tv::Ref<ColorCollapse> judge = AchievementRules::findJudge(engine);
    std::set<std::string> earned;
    // A run ends on its result screen; whatever a recording holds past it is not the
    // run's, and is not played.
    const bool inBudget = play(p, limits, [&] {
        const std::string& scene = engine.activeScene();
        // What the frame before earned, by the rules the game's own manager follows.
        if (scene == scenes::ScoreMode && judge)
            for (const char* id : AchievementRules::runUnlocks(*judge))
                if (id) earned.insert(id);
        return scene == scenes::ScoreMode || scene == scenes::LoseScreen;
    });
    if (!inBudget) {
        v.why = overBudget(limits);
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

std::string replayTutorial(std::string_view recording, const RunLimits& limits) {
    Prepared p = prepare(recording, limits, scenes::Tutorial);
    if (!p.why.empty()) return p.why;
    tv::Engine& engine = *p.engine;
    bool completed = false;
    const bool inBudget = play(p, limits, [&] {
        completed = completed || AchievementRules::tutorialCompleted(engine);
        return !completed && engine.activeScene() == scenes::Tutorial;
    });
    // The last frame's completion is seen after it.
    if (completed || (inBudget && AchievementRules::tutorialCompleted(engine))) return {};
    return inBudget ? "the tutorial in the recording was not completed" : overBudget(limits);
}

}  // namespace tolvane::run
