#include "app/Session.hpp"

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

#include "app/FrameLog.hpp"
#include "app/Options.hpp"
#include "app/RunRecorder.hpp"
#include "app/RunWatcher.hpp"
#include "autoplay/Autoplayer.hpp"
#include "core/Catalog.hpp"
#include "platform/Backend.hpp"
#include "platform/Engine.hpp"
#include "platform/Recorder.hpp"
#include "services/DailyChallenge.hpp"
#include "services/GPGSIds.hpp"
#include "services/LocalGameServices.hpp"
#include "services/PlayServicesManager.hpp"

namespace tolvane::app {

namespace {

// Raised whenever play changes in a way the names do not show (a tuning value, a
// rule), so that older recordings are refused rather than replayed wrongly.
constexpr int kContentRevision = 3;

constexpr const char* kCloudNote = "cloud";
// The touch targets' least size in screen pixels where the game was played: where a
// press lands depends on it. A recording without it was made with none.
constexpr const char* kHitNote = "hit";
constexpr float kMaxHit = 1000.0f;
// A recording that starts inside a game (a scored run) also carries the engine's
// random draws and its step clock as they were at its first frame.
constexpr const char* kRandomNote = "random";
constexpr const char* kClockNote = "clock";

// A 64-bit FNV-1a step, carried on in h from one string to the next, so the order of calls changes
// the result.
void mix(std::uint64_t& h, std::string_view s) {
    for (const char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    // Ends each string with a byte that UTF-8 text cannot contain, so "ab" then "c" hashes
    // differently from "a" then "bc".
    h ^= 0xff;
    h *= 1099511628211ull;
}

std::string show(const std::string& s) { return s.empty() ? "(none)" : s; }

}  // namespace

// Covers the revision, the scene names, the stored keys with their types and the step timing. The
// scenes must be installed before this is called, as replayRun does, or their names are left out
// and the result differs.
std::string contentFingerprint(tv::Engine& engine) {
    std::uint64_t h = 14695981039346656037ull;
    mix(h, std::to_string(kContentRevision));
    for (const auto& [name, builder] : engine.scenes().all()) mix(h, name);
    for (const keys::Stored& k : keys::all) mix(h, std::string(k.key) + k.type);
    char buf[64];
    // 17 significant digits identify a double exactly, so even the smallest change in the timing
    // changes the fingerprint.
    std::snprintf(buf, sizeof buf, "%.17g %.17g", engine.config().fixedStep, engine.config().maxFrameTime);
    mix(h, buf);
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// replayAndCompare compares this text as a whole with the one saved at the end of a recording, so
// a change in its wording or order makes existing recordings mismatch.
std::string finalState(tv::Engine& engine) {
    tv::Store& s = engine.store();
    return "scene=" + engine.activeScene() + " Score=" + std::to_string(s.getInt(keys::Score)) +
           " Time=" + s.getString(keys::Time) + " Best=" + s.getString(keys::Best) +
           " BestTime=" + s.getString(keys::BestTime);
}

void captureStart(tv::Engine& engine, const LocalGameServices* cloud, tv::Replay& header) {
    tv::Store& s = engine.store();
    for (const keys::Stored& k : keys::all) {
        if (!s.hasKey(k.key)) continue;
        std::string value;
        if (k.type == 'i') {
            value = std::to_string(s.getInt(k.key));
        } else if (k.type == 'f') {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(s.getFloat(k.key)));
            value = buf;
        } else {
            value = s.getString(k.key);
        }
        header.settings.push_back({k.type, k.key, value});
    }
    if (engine.minimumHit() > 0.0f) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(engine.minimumHit()));
        header.notes.push_back({kHitNote, buf});
    }
    if (cloud && cloud->cloudOpen()) {
        const std::vector<std::uint8_t> bytes = cloud->latestSave(PlayServicesManager::kSaveName);
        header.notes.push_back({kCloudNote, std::string(bytes.begin(), bytes.end())});
    }
}

void captureClock(tv::Engine& engine, tv::Replay& header) {
    header.notes.push_back({kRandomNote, engine.random().state()});
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g %.9g", engine.stepRemainder(), static_cast<double>(engine.timeScale()));
    header.notes.push_back({kClockNote, buf});
}

// A recording without these notes is accepted and leaves the engine's draws and clock alone. On
// false the random state may already have been replaced.
bool applyClock(tv::Engine& engine, const tv::Replay& replay) {
    if (const tv::Replay::Note* n = replay.note(kRandomNote); n && !engine.random().setState(n->value)) return false;
    if (const tv::Replay::Note* n = replay.note(kClockNote)) {
        char* end = nullptr;
        // The first strtod stops at the space and the second goes on from there: "0 1" gives
        // remainder 0 and scale 1, with end on the terminator. Anything left over refuses the
        // note.
        const double remainder = std::strtod(n->value.c_str(), &end);
        const double scale = std::strtod(end, &end);
        if (*end != '\0' || !std::isfinite(remainder) || !std::isfinite(scale) || remainder < 0 ||
            remainder > engine.config().fixedStep || scale < 0 || scale > 100)
            return false;
        engine.resumeClock(remainder, static_cast<float>(scale));
    }
    return true;
}

void applyStart(tv::Engine& engine, LocalGameServices* cloud, const tv::Replay& replay) {
    tv::Store& s = engine.store();
    for (const tv::Replay::Setting& st : replay.settings) {
        // Only the keys the game knows, with the types it gives them.
        bool known = false;
        for (const keys::Stored& k : keys::all) known = known || (st.key == k.key && st.type == k.type);
        if (!known) continue;
        // A value the key's type cannot hold (out of range, not finite) is skipped like
        // an unknown key: it is the file's word, not the game's.
        if (st.type == 'i') {
            int v = 0;
            const auto [end, ec] = std::from_chars(st.value.data(), st.value.data() + st.value.size(), v);
            if (ec == std::errc() && end == st.value.data() + st.value.size()) s.setInt(st.key, v);
        } else if (st.type == 'f') {
            const double v = std::strtod(st.value.c_str(), nullptr);
            if (std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max())
                s.setFloat(st.key, static_cast<float>(v));
        } else {
            s.setString(st.key, st.value);
        }
    }
    engine.setMinimumHit(0.0f);
    if (const tv::Replay::Note* hit = replay.note(kHitNote)) {
        const double v = std::strtod(hit->value.c_str(), nullptr);
        if (std::isfinite(v) && v > 0.0 && v <= kMaxHit) engine.setMinimumHit(static_cast<float>(v));
    }
    const tv::Replay::Note* note = replay.note(kCloudNote);
    if (!cloud || !note || note->value.empty()) return;
    // Puts the recorded record into the fresh cloud through the client, as a device
    // would have, then signs out again so the game signs in as it did.
    cloud->initialize();
    cloud->activate();
    cloud->signIn(nullptr);
    cloud->pump();
    tv::GameServicesClient::SaveHandle handle;
    cloud->openSave(PlayServicesManager::kSaveName, tv::GameServicesClient::DataSource::ReadCacheOrNetwork,
                    tv::GameServicesClient::ConflictPolicy::UseMostRecentlySaved,
                    [&handle](tv::GameServicesClient::Status, tv::GameServicesClient::SaveHandle h) { handle = h; });
    cloud->pump();
    if (handle.valid())
        cloud->commitSave(handle, "replay", std::vector<std::uint8_t>(note->value.begin(), note->value.end()), nullptr);
    cloud->pump();
    cloud->signOut();
}

void settleAtEnd(tv::Engine& engine) {
    engine.store().save();
    if (PlayServicesManager* manager = PlayServicesManager::Instance.get()) manager->beforeExit();
}

void endCleanly(tv::Engine& engine, double seconds) {
    tv::Store& store = engine.store();
    settleAtEnd(engine);
    tv::GameServicesClient* services = engine.services();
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

// Events go in their recorded order. A lost focus is reported to the engine and not to its input,
// and for a key the id field holds the key code.
void feedEvents(tv::Engine& engine, const tv::Replay::Frame& frame) {
    using Kind = tv::Replay::Event::Kind;
    tv::Input& in = engine.input();
    for (const tv::Replay::Event& e : frame.events) {
        switch (e.kind) {
            case Kind::Down:
                in.fingerDown(e.id, e.pos);
                break;
            case Kind::Move:
                in.fingerMove(e.id, e.pos);
                break;
            case Kind::Up:
                in.fingerUp(e.id, e.pos);
                break;
            case Kind::Cancel:
                in.cancelAll();
                break;
            case Kind::Back:
                in.pressBack();
                break;
            case Kind::FocusLost:
                engine.reportFocusLost();
                break;
            case Kind::Key:
                in.pressKey(static_cast<tv::Key>(e.id));
                break;
        }
    }
}

// Frames run with their recorded lengths, so the speed of the machine does not matter. poll may be
// empty; it is asked after the events are fed and before the frame, so when it returns false that
// frame is not run.
void replayFrames(tv::Engine& engine, const tv::Replay& replay, const std::function<bool()>& poll) {
    for (const tv::Replay::Frame& f : replay.frames) {
        feedEvents(engine, f);
        if (poll && !poll()) break;
        engine.runFrame(f.seconds);
        if (engine.quitRequested()) break;
    }
}

namespace {

// Plays a recording back and says whether it reached the recorded state.
int replayAndCompare(tv::Engine& engine, tv::Backend& backend, const Options& opt, const tv::Replay& replay) {
    replayFrames(engine, replay, [&] { return opt.headless || backend.poll(engine.input()); });
    const std::string reached = finalState(engine);
    // With nothing to compare against, the reached state is printed and the replay counts as a
    // success.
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

int runFrames(tv::Engine& engine, tv::Backend& backend, const Options& opt, tv::Recorder* recorder,
              const tv::Replay* replay, Autoplayer* bot, RunRecorder* runs, FrameLog* frames) {
    if (replay && opt.watchRank) return watchRun(engine, backend, opt, *replay);
    if (replay) return replayAndCompare(engine, backend, opt, *replay);

    WriteMarks marks(engine, opt.verbose);
    // A person at the window may watch a run chosen on the leaderboard screen; the game
    // waits meanwhile, its frames neither run nor recorded.
    std::unique_ptr<RunWatcher> watcher;
    if ((!opt.headless || opt.watchRank) && !bot && !recorder)
        watcher = std::make_unique<RunWatcher>(engine, !opt.headless);
    // --watch-rank with a services server: the server's kept run, from the menu.
    if (watcher && opt.watchRank)
        watcher->ask(opt.daily ? DailyChallenge::localAt(static_cast<std::int64_t>(std::time(nullptr))).board
                               : std::string(GPGSIds::leaderboard_best_score),
                     opt.watchRank);
    tv::Input watcherKeys;
    const int limit = opt.frames ? *opt.frames : (opt.headless && !bot && !opt.watchRank ? kDefaultHeadlessFrames : -1);
    // A window resized while the game runs: touch targets follow its scale from the next
    // scene on, unless a recording holds the size it started with.
    float shownAt = opt.headless || recorder ? 0.0f : backend.pointsPerPixel();
    for (int i = 0; limit < 0 || i < limit; ++i) {
        if (shownAt > 0.0f) {
            if (const float now = backend.pointsPerPixel(); now > 0.0f && now != shownAt) {
                shownAt = now;
                engine.pointsPerPixelAtNextScene(now);
            }
        }
        if (bot && bot->done()) break;
        if (opt.watchRank && watcher && (watcher->ended() || watcher->failed())) break;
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
        if (engine.quitRequested()) break;
    }
    if (bot) std::fputs(bot->summary().c_str(), stdout);
    if (opt.watchRank && watcher) {
        if (!watcher->ended()) return 1;  // said why already
        std::fprintf(stdout, "watched %zu frames: %s\n", watcher->framesWatched(), watcher->reached().c_str());
    }
    if (recorder && !recorder->finish(finalState(engine))) {
        std::fprintf(stderr, "tolvane: the recording %s could not be written completely: %s\n", opt.record.c_str(),
                     recorder->failure().c_str());
        return 1;
    }
    return 0;
}

}  // namespace tolvane::app
