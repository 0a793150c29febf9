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

#include "app/FrameLog.hpp"
#include "app/Options.hpp"
#include "app/Session.hpp"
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
#ifdef TOLVANE_ONLINE
#include "app/OnlineModule.hpp"
#endif

namespace {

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

std::string sceneNames(tv::Engine& engine) {
    std::string names;
    for (const auto& [name, builder] : engine.scenes().all()) {
        if (!names.empty()) names += ", ";
        names += name;
    }
    return names;
}

// A replay starts where its recording did and keeps nothing: its data folder is a
// fresh one of its own, its settings are those recorded.
std::string replayDataDir() {
    std::string dir = (std::filesystem::temp_directory_path() / "tolvane-replay-XXXXXX").string();
    return ::mkdtemp(dir.data()) ? dir : std::string();
}

// The cloud sits beside the data folder, not in it: data folders side by side are
// two devices of one player.
std::string cloudPathOf(const tolvane::app::Options& opt, const std::string& dataDir) {
    if (!opt.cloud.empty()) return opt.cloud;
    std::filesystem::path data = std::filesystem::absolute(dataDir);
    if (!data.has_filename()) data = data.parent_path();  // "dir/"
    return (data.parent_path() / "tolvane-cloud.db").string();
}

// The board --watch-rank reads: the day's challenge with --daily, else the best scores.
std::string watchedBoard(const tolvane::app::Options& opt) {
    return opt.daily ? tolvane::DailyChallenge::localAt(static_cast<std::int64_t>(std::time(nullptr))).board
                     : std::string(tolvane::GPGSIds::leaderboard_best_score);
}

// The kept recording of the run at --watch-rank, from the cloud file; empty after
// saying why there is none.
std::string watchedRun(const tolvane::app::Options& opt) {
    const std::string dataDir = opt.dataDir.empty() ? defaultDataDir() : opt.dataDir;
    const std::string board = watchedBoard(opt);
    tolvane::CloudDatabase cloud(cloudPathOf(opt, dataDir));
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

// The checks before anything starts, and a replay's own settings: it plays where its
// recording did, in a fresh data folder. A watched run is played as a replay of its
// recording, so it keeps nothing either. A status to exit with when it cannot start.
std::optional<int> prepare(tolvane::app::Options& opt, tv::Replay& replay) {
    if (const std::string bad = tv::SdlBackend::unknownRenderer(opt.renderer); !bad.empty()) return usageError(bad);
    // Files the program writes at the end must be able to take it: told now, not after
    // a whole game.
    if (!opt.screenshot.empty())
        if (const std::string kind = tv::notRegular(opt.screenshot, true); !kind.empty())
            return usageError("cannot save the screenshot " + opt.screenshot + ": it is " + kind + ", not a file");
    std::string error;
    std::string scratch;
    // A services server's kept run is fetched once the game runs (see runFrames).
    if (opt.watchRank && opt.services.empty()) {
        const std::string run = watchedRun(opt);
        if (run.empty()) return 1;
        scratch = replayDataDir();
        opt.replay = scratch + "/watched.rec";
        if (scratch.empty() || !tv::writeWhole(opt.replay, run, 0600, error))
            return usageError("cannot keep the watched run in a temporary folder: " + error);
    }
    if (opt.replay.empty()) return std::nullopt;
    if (!tv::Replay::load(opt.replay, replay, error)) return usageError("cannot replay: " + error);
    opt.seed = replay.seed;
    opt.screenWidth = replay.screenWidth;
    opt.screenHeight = replay.screenHeight;
    opt.scene = replay.scene;
    opt.dataDir = scratch.empty() ? replayDataDir() : scratch;
    opt.cloud = opt.dataDir + "/cloud.db";
    return std::nullopt;
}

// Who plays: --player, or else the system user.
std::string playerIdOf(const tolvane::app::Options& opt) {
    return opt.player.empty() ? tolvane::LocalGameServices::systemUserName() : opt.player;
}

// The name shown for them: --player-name, or else their id.
std::string playerNameOf(const tolvane::app::Options& opt, const std::string& id) {
    return opt.playerName.empty() ? id : opt.playerName;
}

// The achievements and leaderboards of this game, for either services client.
template <class ServicesOptions>
void listGameIds(ServicesOptions& services) {
    for (auto a : tolvane::GPGSIds::achievements) services.achievements.emplace_back(a);
    services.leaderboards = {tolvane::GPGSIds::leaderboard_best_score};
}

// The game services: a services server at --services, or else the local cloud file.
// runs is read later, once the run recorder exists. A status to exit with when they
// cannot start.
std::optional<int> installServices(tv::Engine& engine, const tolvane::app::Options& opt, const std::string& dataDir,
                                   tolvane::run::RunRecorder*& runs, tolvane::LocalGameServices*& cloud) {
    if (!opt.accountAction.empty() && opt.services.empty())
        return usageError("--" + opt.accountAction + " needs --services URL, the server the account is on");
    if (!opt.services.empty()) {
#ifdef TOLVANE_ONLINE
        tolvane::HttpGameServices::Options services;
        services.url = opt.services;
        services.caFile = opt.servicesCa;
        services.dataDir = dataDir;
        services.playerName = playerNameOf(opt, playerIdOf(opt));
        listGameIds(services);
        services.runOf = [&runs](std::int64_t score) { return runs ? runs->proofOf(score) : std::string(); };
        services.tutorialRun = [&runs] { return runs ? runs->tutorialProof() : std::string(); };
        services.tell = [&engine](const std::string& m) { engine.log().error(m); };
        std::string error;
        std::unique_ptr<tv::GameServicesClient> client = tolvane::app::OnlineModule::open(std::move(services), error);
        if (!client) {
            std::fprintf(stderr, "tolvane: %s\n", error.c_str());
            return 1;
        }
        if (!opt.accountAction.empty()) {
            // Done with the account instead of playing.
            client->initialize();
            client->activate();
            std::string message;
            const bool ok = tolvane::app::OnlineModule::account(*client, opt.accountAction, opt.accountCode, message);
            std::fprintf(ok ? stdout : stderr, "%s%s\n", ok ? "" : "tolvane: ", message.c_str());
            tolvane::app::OnlineModule::drain(*client, 5, true);
            return ok ? 0 : 1;
        }
        engine.setServices(std::move(client));
        return std::nullopt;
#else
        (void)runs;
        return usageError("this build has no online services; build it with the online packages to use --services");
#endif
    }
    tolvane::LocalGameServices::Options services;
    services.cloudPath = cloudPathOf(opt, dataDir);
    services.runOf = [&runs](std::int64_t score) { return runs ? runs->proofOf(score) : std::string(); };
    services.playerId = playerIdOf(opt);
    services.playerName = playerNameOf(opt, services.playerId);
    services.tell = [&engine](const std::string& m) { engine.log().error(m); };
    listGameIds(services);
    const std::string cloudPath = services.cloudPath;
    auto client = std::make_unique<tolvane::LocalGameServices>(std::move(services));
    if (client->cloudUnusable())
        return usageError("the game services cannot keep their file at " + cloudPath + "; give another with --cloud");
    cloud = client.get();
    engine.setServices(std::move(client));
    return std::nullopt;
}

// No window and no sound at a fixed frame time, or SDL's window; null with the reason.
std::unique_ptr<tv::Backend> makeBackend(tv::Engine& engine, const tolvane::app::Options& opt, std::string& error,
                                         bool& noDisplay) {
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

// A replay starts from its recording's settings, if the recording fits this build; a
// recording writes down where it starts. A status to exit with when neither can.
std::optional<int> startRecordOrReplay(tv::Engine& engine, const tolvane::app::Options& opt, const tv::Replay& replay,
                                       tolvane::LocalGameServices* cloud, const std::string& scene,
                                       tv::Recorder& recorder) {
    const std::string fingerprint = tolvane::run::contentFingerprint(engine);
    if (!opt.replay.empty()) {
        if (replay.fingerprint != fingerprint) {
            std::fprintf(stderr,
                         "tolvane: %s was recorded by a build whose scenes or rules differ from this one "
                         "(content %s, this build %s); it cannot be replayed here\n",
                         opt.replay.c_str(), replay.fingerprint.c_str(), fingerprint.c_str());
            return tolvane::run::kReplayMismatch;
        }
        tolvane::run::applyStart(engine, cloud, replay);
        // A kept run starts inside a game, from its random draws and step clock.
        if (!tolvane::run::applyClock(engine, replay)) {
            std::fprintf(stderr, "tolvane: %s holds a random or clock state this build cannot read\n",
                         opt.replay.c_str());
            return tolvane::run::kReplayMismatch;
        }
    } else if (!opt.record.empty()) {
        tv::Replay header;
        header.fingerprint = fingerprint;
        header.seed = engine.config().seed;
        header.screenWidth = opt.screenWidth;
        header.screenHeight = opt.screenHeight;
        header.scene = scene;
        tolvane::run::captureStart(engine, cloud, header);
        std::string error;
        if (!recorder.open(opt.record, header, error)) return usageError(error);
        recorder.attach(engine);
    }
    return std::nullopt;
}

// The data folder to play in, ready for the game's files; empty after saying why
// there is none.
std::string openDataDir(const tolvane::app::Options& opt) {
    std::string dataDir = opt.dataDir.empty() ? defaultDataDir() : opt.dataDir;
    if (dataDir.empty()) {
        std::fprintf(stderr, "tolvane: there is no folder for the game's settings (%s); give one with --data-dir\n",
                     SDL_GetError());
        return {};
    }
    std::string error;
    if (!tolvane::app::prepareDataDir(dataDir, error)) {
        std::fprintf(stderr, "tolvane: %s; give another with --data-dir\n", error.c_str());
        return {};
    }
    return dataDir;
}

// The engine's log and settings store, in the data folder (a replay keeps nothing).
// False when the store cannot be used there.
bool openLogAndStore(tv::Engine& engine, const tolvane::app::Options& opt, const std::string& dataDir) {
    engine.log().setVerbose(opt.verbose);
    engine.log().openFile(dataDir + "/tolvane.log");
    engine.log().debug("seed " + std::to_string(engine.config().seed) + ", screen " + std::to_string(opt.screenWidth) +
                       "x" + std::to_string(opt.screenHeight) + ", data in " + dataDir);
    if (opt.replay.empty())
        engine.store().open(dataDir + "/settings.db");
    else
        engine.store().openInMemory();
    // The store has said why; nothing of the player's was touched.
    return !engine.store().unusable();
}

std::unique_ptr<tolvane::Autoplayer> makeAutoplayer(tv::Engine& engine, const tolvane::app::Options& opt) {
    if (opt.autoplay <= 0) return nullptr;
    tolvane::Autoplayer::Config bc;
    bc.seed = engine.config().seed;
    bc.runs = opt.autoplay;
    bc.report = stdout;
    return std::make_unique<tolvane::Autoplayer>(engine, bc);
}

// After the last frame: answers on their way, the screenshot, the settings, and the
// device closed before the engine's objects go. The status to exit with.
int finish(tv::Engine& engine, std::unique_ptr<tv::Backend> backend, const tolvane::app::Options& opt, int status) {
    // Answers on their way are worth a moment, not more; writes the server cannot take
    // now stay in the outbox for the next launch. A replay keeps nothing.
    if (opt.replay.empty()) tolvane::app::endCleanly(engine, kExitWaitSeconds);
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

int run(tolvane::app::Options opt) {
    tv::Replay replay;
    std::string error;
    if (const std::optional<int> status = prepare(opt, replay)) return *status;
    // Declared before the engine, so it goes after the engine has closed its files.
    struct RemoveAtEnd {
        std::string dir;
        ~RemoveAtEnd() {
            std::error_code ec;
            if (!dir.empty()) std::filesystem::remove_all(dir, ec);
        }
    } replayFolder{opt.replay.empty() ? std::string() : opt.dataDir};
    const std::string dataDir = openDataDir(opt);
    if (dataDir.empty()) return kUsageError;

    // Outlives the engine: its services client asks it for runs.
    tolvane::run::RunRecorder* runs = nullptr;
    tv::EngineConfig config;
    config.screenWidth = opt.screenWidth;
    config.screenHeight = opt.screenHeight;
    config.seed = opt.seed ? *opt.seed : std::random_device{}();
    tv::Engine engine(config);
    if (!openLogAndStore(engine, opt, dataDir))
        return usageError("the data folder " + dataDir +
                          " cannot hold the game's settings; give another with --data-dir");

    tolvane::installGame(engine);
    tolvane::LocalGameServices* cloud = nullptr;
    if (const std::optional<int> status = installServices(engine, opt, dataDir, runs, cloud)) return *status;
    // The day's challenge starts from the menu, as its Daily button does.
    const std::string scene = !opt.scene.empty()
                                  ? opt.scene
                                  : (opt.daily || opt.watchRank ? tolvane::scenes::MainMenu : tolvane::scenes::Intro);
    if (!engine.scenes().find(scene))
        return usageError("there is no scene named \"" + scene + "\"; the scenes are " + sceneNames(engine));

    bool noDisplay = false;
    std::unique_ptr<tv::Backend> backend = makeBackend(engine, opt, error, noDisplay);
    if (!backend && noDisplay) {
        std::fprintf(stderr, "tolvane: %s\n", error.c_str());
        return kUsageError;
    }
    if (!backend) {
        std::fprintf(stderr, "tolvane: %s (try --headless)\n", error.c_str());
        return 1;
    }
    engine.setBackend(backend.get());
    // Touch targets a finger can hit at the window's scale at start (window points per
    // game pixel); kept for the whole game, so a recording holds one size throughout.
    if (!opt.headless || opt.windowGiven)
        engine.setPointsPerPixel(std::min(static_cast<float>(opt.windowWidth) / static_cast<float>(opt.screenWidth),
                                          static_cast<float>(opt.windowHeight) / static_cast<float>(opt.screenHeight)));

    tv::Recorder recorder;
    if (const std::optional<int> status = startRecordOrReplay(engine, opt, replay, cloud, scene, recorder))
        return *status;
    std::unique_ptr<tolvane::Autoplayer> bot = makeAutoplayer(engine, opt);
    engine.loadSceneNow(scene);
    if (opt.daily && !opt.watchRank && opt.replay.empty() && scene == tolvane::scenes::MainMenu)
        tolvane::startDailyChallenge(engine);
    // A replay plays a recording; every other game keeps its runs for the leaderboard.
    std::unique_ptr<tolvane::run::RunRecorder> runRecorder;
    if (opt.replay.empty())
        runRecorder = std::make_unique<tolvane::run::RunRecorder>(engine, dataDir + "/best-run.rec");
    runs = runRecorder.get();

    std::unique_ptr<tolvane::app::FrameLog> frameLog;
    if (!opt.frameLog.empty()) frameLog = std::make_unique<tolvane::app::FrameLog>(engine);
    int status = tolvane::app::runFrames(engine, *backend, opt, recorder.isOpen() ? &recorder : nullptr,
                                         opt.replay.empty() ? nullptr : &replay, bot.get(), runs, frameLog.get());
    if (frameLog) {
        // The engine draws through the backend's renderer again before the log goes.
        engine.setRenderer(backend->renderer());
        if (!frameLog->write(opt.frameLog, error)) {
            std::fprintf(stderr, "tolvane: the frame log %s could not be written: %s\n", opt.frameLog.c_str(),
                         error.c_str());
            status = status ? status : 1;
        }
    }
    return finish(engine, std::move(backend), opt, status);
}

}  // namespace

int main(int argc, char** argv) {
    // The game asking itself, in a process of its own, which GL driver this machine has.
    if (argc == 2 && std::strcmp(argv[1], tv::SdlGlProbe::kOption) == 0) tv::SdlGlProbe::answer();
    tolvane::app::Options opt;
    std::string error;
    if (!tolvane::app::parseOptions(argc, argv, opt, error)) return usageError(error);
    if (opt.help) {
        std::fputs(tolvane::app::usage().c_str(), stdout);
        return 0;
    }
    if (opt.version) {
        std::fputs(tolvane::app::versionLine().c_str(), stdout);
        return 0;
    }
    const int status = run(opt);
    SDL_Quit();
    return status;
}
