/*
 * Runs the game's frames from start to finish and settles what must outlast them. runFrames first
 * hands a given replay to watchRun or replayAndCompare; otherwise it drives the frame loop, where
 * the optional bot, recorders, frame log and watcher hook in around the engine's frame. Its result
 * is 0 on success. endCleanly saves the store, gives the game services a limited time to answer
 * and logs what was not kept.
 */
#include "start/Session.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

#include "autoplay/Autoplayer.hpp"
#include "core/Catalog.hpp"
#include "platform/backends/Backend.hpp"
#include "platform/record/Recorder.hpp"
#include "platform/world/Engine.hpp"
#include "run/RunRecorder.hpp"
#include "run/RunWatcher.hpp"
#include "services/DailyChallenge.hpp"
#include "services/GPGSIds.hpp"
#include "services/LocalGameServices.hpp"
#include "services/PlayServicesManager.hpp"
#include "start/FrameLog.hpp"
#include "start/Options.hpp"

namespace tolvane::start {

using run::finalState;
using run::kReplayMismatch;
using run::replayFrames;
using run::RunRecorder;
using run::RunWatcher;
using run::WatchPace;

void settleAtEnd(tv::Engine& engine) {
    engine.store().save();
    if (PlayServicesManager* manager = PlayServicesManager::Instance.get()) manager->beforeExit();
}

void endCleanly(tv::Engine& engine, double seconds) {
    tv::Store& store = engine.store();
    settleAtEnd(engine);
    tv::GameServicesClient* services = engine.services();
    // The loop below pumps until no reply is awaited or the time is up; with nothing awaited it
    // does not wait at all. The steady clock keeps the limit right when the system's time is
    // changed.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (services && services->awaitedReplies() > 0 && std::chrono::steady_clock::now() < end) {
        services->pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (services && services->awaitedReplies() > 0)
        engine.log().error("The game ended before the game services answered " +
                           std::to_string(services->awaitedReplies()) + " request(s) within " +
                           std::to_string(static_cast<int>(seconds)) +
                           " s; a best they did not take is sent again at the next launch.");
    if (services)
        if (const std::string lost = services->unkept(); !lost.empty())
            engine.log().error("Not kept as the game ended: " + lost + ".");
    std::string unwritten;
    if (!store.lastAttempt(unwritten))
        engine.log().error("Not kept on this device as the game ended: the settings file " + store.path() +
                           " could not be written (" + store.problem() + "). Lost: " + unwritten + ".");
}

namespace {

std::string show(const std::string& s) { return s.empty() ? "(none)" : s; }

// Plays a recording back and says whether it reached the recorded state.
int replayAndCompare(tv::Engine& engine, tv::Backend& backend, const Options& opt, const tv::Replay& replay) {
    // Headless, || answers true without polling the backend; with a window, the answer is what
    // poll returns.
    replayFrames(engine, replay, [&] { return opt.headless || backend.poll(engine.input()); });
    const std::string reached = finalState(engine);
    // Without a recorded state there is nothing to compare, so the reached state is just printed
    // and the result is 0.
    if (replay.finalState.empty()) {
        std::fprintf(stdout,
                     "replayed %zu frames; the recording has no final state (it did not end cleanly)\n"
                     "reached:  %s\n",
                     replay.frames.size(), reached.c_str());
        return 0;
    }
    if (reached != replay.finalState) {
        std::fprintf(stderr, "tolvane: the replay did not reach the recorded state\n  recorded: %s\n  replayed: %s\n",
                     show(replay.finalState).c_str(), reached.c_str());
        return kReplayMismatch;
    }
    std::fprintf(stdout, "replayed %zu frames; same final state: %s\n", replay.frames.size(), reached.c_str());
    return 0;
}

// Plays a kept run (--watch-rank) at its own pace, as a watch from the leaderboard
// screen is played.
int watchRun(tv::Engine& engine, tv::Backend& backend, const Options& opt, const tv::Replay& replay) {
    WatchPace pace;
    if (opt.headless) {
        // No one to wait for: every frame at once.
        while (pace.play(engine, replay, 1e9)) {
        }
    } else {
        // The watcher's keys go to an Input of their own, so they do not reach the game's input.
        tv::Input controls;
        while (backend.poll(controls)) {
            controls.beginFrame();
            if (!pace.read(controls, static_cast<float>(engine.screenWidth())) ||
                !pace.play(engine, replay, backend.frameSeconds()))
                break;
        }
    }
    std::fprintf(stdout, "watched %zu frames: %s\n", pace.played(), finalState(engine).c_str());
    return 0;
}

// With --verbose, a line on the standard output right after each frame that stored a
// new best or saved to the cloud, so a kill test can aim at those writes.
class WriteMarks {
public:
    // best_ starts as the stored best, so a best from an earlier run gives no mark. cloud_ stays
    // null without --verbose or when the services are not LocalGameServices; cloud marks are then
    // left out.
    WriteMarks(tv::Engine& engine, bool verbose)
        : engine_(engine),
          verbose_(verbose),
          cloud_(verbose ? dynamic_cast<LocalGameServices*>(engine.services()) : nullptr),
          best_(engine.store().getString(keys::Best)),
          saves_(0) {}

    void afterFrame() {
        if (!verbose_) return;
        if (const std::string_view best = engine_.store().getStringView(keys::Best); best != best_) {
            best_ = best;
            std::fprintf(stdout, "mark best-stored %s\n", best_.c_str());
            // Flushed at once: a piped stdout is buffered in blocks, and a reader would otherwise
            // see the mark late, or not at all if the process is killed.
            std::fflush(stdout);
        }
        if (!cloud_) return;
        // Known in memory: a look at the cloud after every frame would wait out
        // another program's lock on every frame.
        if (const std::int64_t saves = cloud_->lastSavedVersion(); saves != saves_) {
            saves_ = saves;
            std::fprintf(stdout, "mark cloud-saved %lld\n", static_cast<long long>(saves));
            std::fflush(stdout);
        }
    }

private:
    tv::Engine& engine_;
    bool verbose_;
    LocalGameServices* cloud_;
    std::string best_;
    std::int64_t saves_;
};

}  // namespace

// The pointers may be null, each for a part that is not in use. Returns 0, kReplayMismatch from a
// comparison, or 1 when a watch or a recording failed.
int runFrames(tv::Engine& engine, tv::Backend& backend, const Options& opt, tv::Recorder* recorder,
              const tv::Replay* replay, Autoplayer* bot, RunRecorder* runs, FrameLog* frames) {
    // parseOptions refuses --watch-rank together with --replay, so a replay with watchRank set is
    // a kept run and not a file to compare.
    if (replay && opt.watchRank) return watchRun(engine, backend, opt, *replay);
    if (replay) return replayAndCompare(engine, backend, opt, *replay);

    WriteMarks marks(engine, opt.verbose);
    // A person at the window may watch a run chosen on the leaderboard screen; the game
    // waits meanwhile, its frames neither run nor recorded.
    std::unique_ptr<RunWatcher> watcher;
    // No watcher is made beside a bot or a recorder, so a watch cannot interrupt their frames;
    // headless, one exists just for --watch-rank.
    if ((!opt.headless || opt.watchRank) && !bot && !recorder)
        watcher = std::make_unique<RunWatcher>(engine, !opt.headless);
    // --watch-rank with a services server: the server's kept run, from the menu.
    if (watcher && opt.watchRank)
        watcher->ask(opt.daily ? DailyChallenge::localAt(static_cast<std::int64_t>(std::time(nullptr))).board
                               : std::string(GPGSIds::leaderboard_best_score),
                     opt.watchRank);
    tv::Input watcherKeys;
    // A limit of -1 means no limit. Headless alone gives 60 frames; headless with a bot or
    // --watch-rank has no limit here and ends by the checks in the loop. --frames N goes before
    // both.
    const int limit = opt.frames ? *opt.frames : (opt.headless && !bot && !opt.watchRank ? kDefaultHeadlessFrames : -1);
    // A window resized while the game runs: touch targets follow its scale from the next
    // scene on, unless a recording holds the size it started with.
    float shownAt = opt.headless || recorder ? 0.0f : backend.pointsPerPixel();
    for (int i = 0; limit < 0 || i < limit; ++i) {
        // 0 turns this off for the whole run, also when the first reading was 0. An equal reading
        // is skipped, so the engine hears of changes alone.
        if (shownAt > 0.0f) {
            if (const float now = backend.pointsPerPixel(); now > 0.0f && now != shownAt) {
                shownAt = now;
                engine.pointsPerPixelAtNextScene(now);
            }
        }
        if (bot && bot->done()) break;
        if (opt.watchRank && watcher && (watcher->ended() || watcher->failed())) break;
        // While a run is watched, continue skips the game's frame with its recording, marks and
        // frame log. i still goes up, so watched frames count toward --frames.
        if (watcher && watcher->watching()) {
            if (!opt.headless && !backend.poll(watcherKeys)) break;
            watcherKeys.beginFrame();
            watcher->frame(watcherKeys, opt.headless ? 1e9 : backend.frameSeconds());
            continue;
        }
        if (!opt.headless) {
            if (!backend.poll(engine.input())) break;
            if (backend.takeFocusLost()) {
                if (recorder) recorder->focusLost();
                if (runs) runs->focusLost();
                engine.reportFocusLost();
            }
        }
        // Starts after poll, so time spent there is not counted. The hooks of the bot and the run
        // recorder fall inside the timed span but outside drawing, so they count as logic.
        if (frames) frames->beforeFrame();
        const double seconds = backend.frameSeconds();
        if (bot) bot->beforeFrame(seconds);
        if (runs) runs->beforeFrame(seconds);
        if (recorder)
            recorder->runFrame(seconds);
        else
            engine.runFrame(seconds);
        if (runs) runs->afterFrame();
        marks.afterFrame();
        if (frames) frames->afterFrame();
        if (watcher) watcher->afterGameFrame();
        // Looked at last, so a frame that asks to quit is still finished by the hooks above.
        if (engine.quitRequested()) break;
    }
    if (bot) std::fputs(bot->summary().c_str(), stdout);
    if (opt.watchRank && watcher) {
        // Returning here skips no recording, because a watcher exists only without a recorder.
        if (!watcher->ended()) return 1;  // said why already
        std::fprintf(stdout, "watched %zu frames: %s\n", watcher->framesWatched(), watcher->reached().c_str());
    }
    // finish gets the state the game ended in, the kind of text replayAndCompare holds a replay
    // against.
    if (recorder && !recorder->finish(finalState(engine))) {
        std::fprintf(stderr, "tolvane: the recording %s could not be written completely: %s\n", opt.record.c_str(),
                     recorder->failure().c_str());
        return 1;
    }
    return 0;
}

}  // namespace tolvane::start
