// tolvane: the desktop program.
#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "autoplay/Autoplayer.hpp"
#include "core/Catalog.hpp"
#include "platform/backends/headless/HeadlessBackend.hpp"
#include "platform/backends/sdl/SdlBackend.hpp"
#include "platform/backends/sdl/SdlGlProbe.hpp"
#include "platform/record/Recorder.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/store/RegularFile.hpp"
#include "platform/world/Engine.hpp"
#include "run/RunRecorder.hpp"
#include "scenes/Game.hpp"
#include "services/CloudDatabase.hpp"
#include "services/DailyChallenge.hpp"
#include "services/GPGSIds.hpp"
#include "services/LocalGameServices.hpp"
#include "start/FrameLog.hpp"
#include "start/Options.hpp"
#include "start/Session.hpp"
#include "start/Startup.hpp"
#ifdef TOLVANE_ONLINE
#include "app/OnlineModule.hpp"
#endif

namespace {

using tolvane::start::Options;
using tolvane::start::Startup;

constexpr int kUsageError = 2;
// How long a clean exit waits for the game services' answers.
constexpr double kExitWaitSeconds = 2.0;

int usageError(const std::string& why) {
    std::fprintf(stderr, "tolvane: %s (see tolvane --help)\n", why.c_str());
    return kUsageError;
}

std::string defaultDataDir() {
    char* p = SDL_GetPrefPath("Tolvane", "Tolvane");
    if (!p) return {};
    std::string dir(p);
    SDL_free(p);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// A replay's data folder: a fresh one of its own, removed at the end.
std::string replayDataDir() {
    std::string dir = (std::filesystem::temp_directory_path() / "tolvane-replay-XXXXXX").string();
    return ::mkdtemp(dir.data()) ? dir : std::string();
}

// The board --watch-rank reads: the day's challenge with --daily, else the best scores.
std::string watchedBoard(const Options& opt) {
    return opt.daily ? tolvane::DailyChallenge::localAt(static_cast<std::int64_t>(std::time(nullptr))).board
                     : std::string(tolvane::GPGSIds::leaderboard_best_score);
}

// The kept recording of the run at --watch-rank, from the cloud file; empty after
// saying why there is none.
std::string watchedRun(const Options& opt) {
    const std::string dataDir = opt.dataDir.empty() ? defaultDataDir() : opt.dataDir;
    const std::string board = watchedBoard(opt);
    tolvane::CloudDatabase cloud(Startup::cloudPathOf(opt, dataDir));
    const std::optional<tolvane::CloudDatabase::Run> run = cloud.runAt(board, opt.watchRank);
    if (!run) {
        std::fprintf(stderr, "tolvane: the board %s has no rank %d; play a run first, or watch a lower rank\n",
                     board.c_str(), opt.watchRank);
        return {};
    }
    if (run->recording.empty())
        std::fprintf(stderr, "tolvane: no recording was kept of %s's run at rank %d (it came before runs were kept)\n",
                     run->name.c_str(), opt.watchRank);
    else
        std::fprintf(stdout, "watching rank %d of %s: %s, %lld\n", opt.watchRank, board.c_str(), run->name.c_str(),
                     static_cast<long long>(run->score));
    return run->recording;
}

// The checks before anything starts. A watched run from the cloud file is played as a
// replay of its recording, in the folder it is kept in, so it keeps nothing either. A
// status to exit with when it cannot start.
std::optional<int> prepare(Options& opt, std::string& scratch) {
    if (const std::string bad = tv::SdlBackend::unknownRenderer(opt.renderer); !bad.empty()) return usageError(bad);
    if (!opt.accountAction.empty() && opt.services.empty())
        return usageError("--" + opt.accountAction + " needs --services URL, the server the account is on");
    // Files the program writes at the end must be able to take it: told now, not after
    // a whole game.
    if (!opt.screenshot.empty())
        if (const std::string kind = tv::notRegular(opt.screenshot, true); !kind.empty())
            return usageError("cannot save the screenshot " + opt.screenshot + ": it is " + kind + ", not a file");
    // A services server's kept run is fetched once the game runs (see runFrames).
    if (opt.watchRank && opt.services.empty()) {
        const std::string run = watchedRun(opt);
        if (run.empty()) return 1;
        std::string error;
        scratch = replayDataDir();
        opt.replay = scratch + "/watched.rec";
        if (scratch.empty() || !tv::writeWhole(opt.replay, run, 0600, error))
            return usageError("cannot keep the watched run in a temporary folder: " + error);
    }
    return std::nullopt;
}

// Done with the account on the services server instead of playing.
int accountAction([[maybe_unused]] tv::GameServicesClient& client, [[maybe_unused]] const Options& opt) {
#ifdef TOLVANE_ONLINE
    client.initialize();
    client.activate();
    std::string message;
    const bool ok = tolvane::app::OnlineModule::account(client, opt.accountAction, opt.accountCode, message);
    std::fprintf(ok ? stdout : stderr, "%s%s\n", ok ? "" : "tolvane: ", message.c_str());
    tolvane::app::OnlineModule::drain(client, 5, true);
    return ok ? 0 : 1;
#else
    return 1;
#endif
}

// What the desktop program's start-up takes from the system.
Startup::Host desktopHost(std::string& scratch) {
    Startup::Host host;
    host.dataDir = defaultDataDir();
    if (host.dataDir.empty()) host.noDataDirWhy = SDL_GetError();
    // A watched run plays in the folder its recording was put in.
    host.scratchDir = [&scratch] { return scratch.empty() ? replayDataDir() : scratch; };
    host.player = tolvane::LocalGameServices::systemUserName();
    host.usageHint = " (see tolvane --help)";
    host.logFile = true;
#ifdef TOLVANE_ONLINE
    host.openOnline = [](tolvane::HttpGameServices::Options services, std::string& error) {
        return tolvane::app::OnlineModule::open(std::move(services), error);
    };
#endif
    return host;
}

// No window and no sound at a fixed frame time, or SDL's window; null with the reason.
std::unique_ptr<tv::Backend> makeBackend(tv::Engine& engine, const Options& opt, std::string& error, bool& noDisplay) {
    if (opt.headless) {
        auto headless = std::make_unique<tv::HeadlessBackend>(
            opt.screenWidth, opt.screenHeight, !opt.screenshot.empty(), &engine.log(),
            opt.windowGiven ? opt.windowWidth : 0, opt.windowGiven ? opt.windowHeight : 0);
        headless->setFrameSeconds(1.0 / opt.fps);
        return headless;
    }
    tv::SdlBackendConfig bc;
    bc.screenWidth = opt.screenWidth;
    bc.screenHeight = opt.screenHeight;
    bc.windowWidth = opt.windowWidth;
    bc.windowHeight = opt.windowHeight;
    bc.keepLastFrame = !opt.screenshot.empty();
    bc.renderer = opt.renderer;
    bc.store = &engine.store();
    bc.log = &engine.log();
    // The running program itself, not the name it was started by (which the PATH or
    // the working folder would resolve to another program).
    bc.glProbe = {"/proc/self/exe", tv::SdlGlProbe::kOption};
    return tv::SdlBackend::create(bc, &error, &noDisplay);
}

// After the last frame: answers on their way, the screenshot, the settings, and the
// device closed before the engine's objects go. The status to exit with.
int finish(tv::Engine& engine, std::unique_ptr<tv::Backend> backend, const Options& opt, int status) {
    // Answers on their way are worth a moment, not more; writes the server cannot take
    // now stay in the outbox for the next launch. A replay keeps nothing.
    if (opt.replay.empty()) tolvane::start::endCleanly(engine, kExitWaitSeconds);
    if (!opt.screenshot.empty()) {
        tv::Renderer* r = backend->renderer();
        if (!r || !r->saveScreenshot(opt.screenshot))
            status = status ? status : 1;  // a replay that differed still says so
        else
            engine.log().debug("screenshot written to " + opt.screenshot);
    }
    engine.store().flush();
    // The engine's objects may still stop their sounds as they go; they must find no
    // device by then.
    engine.setBackend(nullptr);
    backend.reset();
    rusage use{};
    if (::getrusage(RUSAGE_SELF, &use) == 0)  // this process alone: a GL asker's share is its own
        engine.log().debug("peak resident memory " + std::to_string(use.ru_maxrss) + " KiB");
    return status;
}

int run(Options opt) {
    // Declared before the start-up, so a watched run's folder goes after the engine has
    // closed its files (the start-up removes it then).
    std::string scratch;
    if (const std::optional<int> status = prepare(opt, scratch)) return *status;
    Startup start(opt, desktopHost(scratch));
    if (const std::optional<int> status = start.open()) return *status;
    tv::Engine& engine = start.engine();
    if (!opt.accountAction.empty()) return accountAction(*engine.services(), opt);
    const Options& played = start.options();

    std::string error;
    bool noDisplay = false;
    std::unique_ptr<tv::Backend> backend = makeBackend(engine, played, error, noDisplay);
    if (!backend && noDisplay) {
        std::fprintf(stderr, "tolvane: %s\n", error.c_str());
        return kUsageError;
    }
    if (!backend) {
        std::fprintf(stderr, "tolvane: %s (try --headless)\n", error.c_str());
        return 1;
    }
    // Touch targets a finger can hit at the window's scale at start (window points per
    // game pixel); kept for the whole game, so a recording holds one size throughout.
    if (!played.headless || played.windowGiven)
        engine.setPointsPerPixel(
            std::min(static_cast<float>(played.windowWidth) / static_cast<float>(played.screenWidth),
                     static_cast<float>(played.windowHeight) / static_cast<float>(played.screenHeight)));
    if (const std::optional<int> status = start.begin(*backend)) return *status;

    std::unique_ptr<tolvane::start::FrameLog> frameLog;
    if (!played.frameLog.empty()) frameLog = std::make_unique<tolvane::start::FrameLog>(engine);
    tv::Recorder& recorder = start.recorder();
    int status = tolvane::start::runFrames(engine, *backend, played, recorder.isOpen() ? &recorder : nullptr,
                                           start.replaying() ? &start.replay() : nullptr, start.bot(), start.runs(),
                                           frameLog.get());
    if (frameLog) {
        // The engine draws through the backend's renderer again before the log goes.
        engine.setRenderer(backend->renderer());
        if (!frameLog->write(played.frameLog, error)) {
            std::fprintf(stderr, "tolvane: the frame log %s could not be written: %s\n", played.frameLog.c_str(),
                         error.c_str());
            status = status ? status : 1;
        }
    }
    return finish(engine, std::move(backend), played, status);
}

}  // namespace

int main(int argc, char** argv) {
    // The game asking itself, in a process of its own, which GL driver this machine has.
    if (argc == 2 && std::strcmp(argv[1], tv::SdlGlProbe::kOption) == 0) tv::SdlGlProbe::answer();
    tolvane::start::Options opt;
    std::string error;
    if (!tolvane::start::parseOptions(argc, argv, opt, error)) return usageError(error);
    if (opt.help) {
        std::fputs(tolvane::start::usage().c_str(), stdout);
        return 0;
    }
    if (opt.version) {
        std::fputs(tolvane::start::versionLine().c_str(), stdout);
        return 0;
    }
    const int status = run(opt);
    SDL_Quit();
    return status;
}
