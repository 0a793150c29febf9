/*
 * Plays a recorded game back on the screen in a second engine while the main one waits. A request
 * taken from the game services, or a direct ask, starts a load whose reply is parked in a shared
 * slot; the next afterGameFrame finds it there and hands it to watch, which builds and primes the
 * second engine. From then on frame reads the watcher's controls and lets the pace object decide
 * how many recorded frames to run. Stopping notes what the run reached before that engine is
 * dropped, so the results can still be read afterwards.
 */
#include "run/RunWatcher.hpp"

#include "core/Catalog.hpp"
#include "platform/ui/Text.hpp"
#include "platform/world/Engine.hpp"
#include "platform/world/GameServicesClient.hpp"
#include "run/RunReplay.hpp"
#include "scenes/Game.hpp"
#include "scenes/SceneKit.hpp"

namespace tolvane::run {

namespace {

// Frames played in one screen frame at most: 2x, or a catch-up after a hitch.
constexpr int kMostFramesAtOnce = 8;
// Past this much time owed, the watch goes on from now rather than racing to catch up.
constexpr double kMostOwedSeconds = 1.0;

constexpr const char* kWatchHint = "WatchHint";

// The result screen counts as part of the run, so playback goes on through it and ends once the
// scene changes to something else.
bool inRun(const tv::Engine& engine) {
    const std::string& scene = engine.activeScene();
    return scene == scenes::ScoreMode || scene == scenes::LoseScreen;
}

}  // namespace

bool WatchPace::read(const tv::Input& controls, float screenWidth) {
    if (controls.backPressed()) return false;
    // Presses are gathered into two flags first, so a key and a tap in the same frame flip a state
    // once instead of cancelling out.
    bool toggle = controls.keyPressed(tv::Key::Pause) || controls.keyPressed(tv::Key::Fire);
    bool faster = controls.keyPressed(tv::Key::Next);
    for (const tv::Touch& t : controls.touches())
        if (t.phase == tv::TouchPhase::Began) (t.position.x < 0.5f * screenWidth ? toggle : faster) = true;
    if (toggle) paused_ = !paused_;
    if (faster) speed_ = speed_ == 1.0 ? 2.0 : 1.0;
    return true;
}

bool WatchPace::play(tv::Engine& engine, const tv::Replay& run, double seconds) {
    // Real time is banked in due_ and spent in whole recorded frames. At 2x a screen frame of 0.02
    // s banks 0.04 s, which pays for two recorded frames of 0.016 s and leaves 0.008 s for the
    // next call.
    if (!paused_) due_ += seconds * speed_;
    int ran = 0;
    // A run ends on its result screen; the rest of the recording is not the run's.
    while (next_ < run.frames.size() && due_ >= run.frames[next_].seconds && ran < kMostFramesAtOnce && inRun(engine)) {
        due_ -= run.frames[next_].seconds;
        feedEvents(engine, run.frames[next_]);
        engine.runFrame(run.frames[next_++].seconds);
        ++ran;
    }
    // While paused, or when less time is owed than the next frame lasts, the picture is drawn
    // again without advancing the run.
    if (ran == 0) engine.draw();
    if (due_ > kMostOwedSeconds) due_ = 0;
    return next_ < run.frames.size() && inRun(engine);
}

RunWatcher::RunWatcher(tv::Engine& game, bool holdAtEnd) : game_(game), holdAtEnd_(holdAtEnd) {}
RunWatcher::~RunWatcher() { *alive_ = false; }

void RunWatcher::afterGameFrame() {
    // The outer pointer says that a recording was asked for, the inner optional that it has come.
    if (arrived_ && *arrived_) {
        const std::string recording = std::move(**arrived_);
        arrived_.reset();
        std::string why;
        if (!watch(recording, why)) {
            failed_ = true;
            game_.log().error("That run cannot be watched here: " + why + ".");
        }
        return;
    }
    tv::GameServicesClient* services = game_.services();
    if (!services) return;
    if (const std::optional<tv::GameServicesClient::WatchRequest> asked = services->takeWatchRequest())
        ask(asked->board, asked->rank);
}

void RunWatcher::ask(const std::string& board, std::int64_t rank) {
    tv::GameServicesClient* services = game_.services();
    if (!services) {
        failed_ = true;
        return;
    }
    auto arrived = std::make_shared<std::optional<std::string>>();
    // A newer request replaces the slot. The reply to an earlier one still writes to the slot it
    // captured, which is no longer looked at.
    arrived_ = arrived;
    // A reply may come after this watcher is gone (the program ending while it waits):
    // it then finds nothing to tell.
    auto load = [this, alive = alive_, arrived, board, rank, services] {
        services->loadRecording(
            board, rank, [this, alive, arrived](bool ok, const tv::GameServicesClient::RecordedRun& run) {
                if (!*alive) return;
                if (ok && !run.recording.empty()) {
                    *arrived = run.recording;
                    return;
                }
                failed_ = true;
                game_.log().error(
                    "No recording of that run could be had (runs before recordings were kept have none, and the "
                    "services may be out of reach); choose another row or try again.");
            });
    };
    if (services->isSignedIn()) return load();
    services->signIn([this, alive = alive_, load](bool ok) {
        if (!*alive) return;
        if (ok) return load();
        failed_ = true;
        game_.log().error("Watching a run needs the game services; sign in and try again.");
    });
}

bool RunWatcher::watch(const std::string& recording, std::string& why) {
    stop();
    tv::Replay run;
    if (!tv::Replay::parse(recording, run, why)) return false;
    if (run.scene != scenes::ScoreMode) {
        why = "the recording is not of a scored run";
        return false;
    }
    tv::EngineConfig config;
    config.screenWidth = run.screenWidth;
    config.screenHeight = run.screenHeight;
    config.seed = run.seed;
    auto engine = std::make_unique<tv::Engine>(config);
    engine->log().setEcho(false);
    engine->store().openInMemory();
    installGame(*engine);
    // The fingerprint is taken from the new engine's own scenes, so this has to follow
    // installGame.
    if (run.fingerprint != contentFingerprint(*engine)) {
        why = "it was played by a build whose scenes or rules differ from this one";
        return false;
    }
    applyStart(*engine, nullptr, run);
    if (!applyClock(*engine, run)) {
        why = "its random or clock state is not readable";
        return false;
    }
    // The renderer is lent by the game; stop takes it back before this engine is destroyed.
    engine->setRenderer(game_.renderer());
    engine->loadSceneNow(scenes::ScoreMode);
    // The watch's own line over the run: what is played, and the controls.
    SceneKit kit(*engine);
    tv::GameObject& hint = kit.ui(kWatchHint, kit.at(540, 1400), {kit.px(1040), kit.px(56)});
    kit.text(hint, "", 36, {255, 255, 255, 220});
    engine->world().markPersistent(hint.ref());  // over the result screen too
    // The new engine stays a local until here, so a failure above destroys it and leaves no watch
    // running.
    watched_ = std::move(engine);
    run_ = std::move(run);
    pace_ = WatchPace{};
    atEnd_ = false;
    return true;
}

void RunWatcher::frame(const tv::Input& controls, double seconds) {
    if (!watched_) return;
    // The line is set before the controls are read, so a press shows in it from the next frame.
    if (tv::Text* hint = watched_->world().findComponent<tv::Text>(kWatchHint).get())
        hint->setText(std::string(atEnd_              ? "WATCHED"
                                  : pace_.paused()    ? "PAUSED"
                                  : pace_.speed() > 1 ? "WATCHING 2X"
                                                      : "WATCHING") +
                      "   tap left: pause   right: 2x   back: leave");
    if (!pace_.read(controls, static_cast<float>(watched_->screenWidth()))) {
        stop();
        game_.draw();  // the game again, as it was left
        return;
    }
    if (atEnd_) {
        watched_->draw();
        return;
    }
    if (pace_.play(*watched_, run_, seconds)) return;
    if (holdAtEnd_) {
        atEnd_ = true;  // the result screen stays until the watcher leaves
        return;
    }
    stop();
    game_.draw();
}

void RunWatcher::stop() {
    if (!watched_) return;
    ended_ = true;
    // Read while the watched engine still exists; reached and framesWatched report these copies
    // later.
    reached_ = finalState(*watched_);
    played_ = pace_.played();
    watched_->setRenderer(nullptr);
    watched_.reset();
}

}  // namespace tolvane::run
