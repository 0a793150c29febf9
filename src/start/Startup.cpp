#include "start/Startup.hpp"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <system_error>

#include "core/Catalog.hpp"
#include "run/RunReplay.hpp"
#include "scenes/Game.hpp"
#include "services/DailyChallenge.hpp"
#include "services/GPGSIds.hpp"
#include "services/LocalGameServices.hpp"

namespace tolvane::start {

namespace {

constexpr int kUsageError = 2;

std::string sceneNames(tv::Engine& engine) {
    std::string names;
    for (const auto& [name, builder] : engine.scenes().all()) {
        if (!names.empty()) names += ", ";
        names += name;
    }
    return names;
}

// The achievements and leaderboards of this game, for either services client.
template <class ServicesOptions>
void listGameIds(ServicesOptions& services) {
    for (auto a : GPGSIds::achievements) services.achievements.emplace_back(a);
    services.leaderboards = {GPGSIds::leaderboard_best_score};
}

}  // namespace

// The cloud sits beside the data folder, not in it: data folders side by side are
// two devices of one player.
std::string Startup::cloudPathOf(const Options& opt, const std::string& dataDir) {
    if (!opt.cloud.empty()) return opt.cloud;
    std::filesystem::path data = std::filesystem::absolute(dataDir);
    if (!data.has_filename()) data = data.parent_path();  // "dir/"
    return (data.parent_path() / "tolvane-cloud.db").string();
}

Startup::Startup(Options options, Host host) : opt_(std::move(options)), host_(std::move(host)) {}

Startup::~Startup() {
    // What watches the engine goes before it; the services client it holds may still
    // ask for runs as it goes, and finds none.
    runs_.reset();
    bot_.reset();
    recorder_.reset();
    engine_.reset();
    std::error_code ec;
    if (!scratch_.empty()) std::filesystem::remove_all(scratch_, ec);
}

int Startup::fail(const std::string& why, bool usage) const {
    std::fprintf(stderr, "tolvane: %s%s\n", why.c_str(), usage ? host_.usageHint.c_str() : "");
    return kUsageError;
}

// A replay starts where its recording did and keeps nothing: its data folder is a
// fresh one of its own, its settings are those recorded.
std::optional<int> Startup::loadReplay() {
    std::string error;
    if (!tv::Replay::load(opt_.replay, replay_, error)) return fail("cannot replay: " + error, true);
    if (!run::recordedChallenge(replay_, challenge_)) {
        std::fprintf(stderr, "tolvane: %s holds a day's challenge this build cannot read\n", opt_.replay.c_str());
        return run::kReplayMismatch;
    }
    opt_.seed = replay_.seed;
    opt_.screenWidth = replay_.screenWidth;
    opt_.screenHeight = replay_.screenHeight;
    opt_.scene = replay_.scene;
    scratch_ = host_.scratchDir ? host_.scratchDir() : std::string();
    if (scratch_.empty()) return fail("there is no temporary folder to replay in; free some space and try again");
    opt_.dataDir = scratch_;
    opt_.cloud = scratch_ + "/cloud.db";
    return std::nullopt;
}

std::optional<int> Startup::open() {
    if (replaying())
        if (const std::optional<int> status = loadReplay()) return status;
    dataDir_ = opt_.dataDir.empty() ? host_.dataDir : opt_.dataDir;
    if (dataDir_.empty())
        return fail("there is no folder for the game's settings (" + host_.noDataDirWhy +
                    "); give one with --data-dir");
    std::string error;
    if (!prepareDataDir(dataDir_, error)) return fail(error + "; give another with --data-dir");

    tv::EngineConfig config;
    config.screenWidth = opt_.screenWidth;
    config.screenHeight = opt_.screenHeight;
    config.seed = opt_.seed ? *opt_.seed : std::random_device{}();
    engine_ = std::make_unique<tv::Engine>(config);
    recorder_ = std::make_unique<tv::Recorder>();
    tv::Engine& engine = *engine_;
    if (host_.engineMade) host_.engineMade(engine);
    engine.log().setVerbose(opt_.verbose);
    if (host_.logFile) engine.log().openFile(dataDir_ + "/tolvane.log");
    engine.log().debug("seed " + std::to_string(config.seed) + ", screen " + std::to_string(opt_.screenWidth) + "x" +
                       std::to_string(opt_.screenHeight) + ", data in " + dataDir_);
    if (replaying())
        engine.store().openInMemory();
    else if (host_.firstFrameFirst)
        engine.store().openOrMakeLater(dataDir_ + "/settings.db");
    else
        engine.store().open(dataDir_ + "/settings.db");
    // The store has said why; nothing of the player's was touched.
    if (engine.store().unusable())
        return fail("the data folder " + dataDir_ + " cannot hold the game's settings; give another with --data-dir",
                    true);

    installGame(engine);
    if (const std::optional<int> status = installServices()) return status;
    // The day's challenge and a watched run start from the menu, where a player comes
    // back to, as its Daily button does.
    scene_ = !opt_.scene.empty()            ? opt_.scene
             : opt_.daily || opt_.watchRank ? std::string(scenes::MainMenu)
                                            : std::string(scenes::Intro);
    if (!engine.scenes().find(scene_))
        return fail("there is no scene named \"" + scene_ + "\"; the scenes are " + sceneNames(engine), true);
    return std::nullopt;
}

// The game services: a services server at --services, or else the local cloud file.
// A replay keeps nothing and tells no server of its runs: it plays against a cloud of
// its own. The runs are read later, once the run recorder exists.
std::optional<int> Startup::installServices() {
    tv::Engine& engine = *engine_;
    const std::string playerId = opt_.player.empty() ? host_.player : opt_.player;
    const std::string playerName = opt_.playerName.empty() ? playerId : opt_.playerName;
    const auto runOf = [this](std::int64_t score) { return runs_ ? runs_->proofOf(score) : std::string(); };
    const auto tell = [&engine](const std::string& m) { engine.log().error(m); };
    if (!opt_.services.empty() && !replaying()) {
        if (!host_.openOnline)
            return fail("this build has no online services; build it with the online packages to use --services", true);
        HttpGameServices::Options services;
        services.url = opt_.services;
        services.caFile = opt_.servicesCa;
        // Its account and outbox live in the data folder.
        services.dataDir = dataDir_;
        services.playerName = playerName;
        listGameIds(services);
        services.runOf = runOf;
        services.tutorialRun = [this] { return runs_ ? runs_->tutorialProof() : std::string(); };
        services.tell = tell;
        std::string error;
        std::unique_ptr<tv::GameServicesClient> client = host_.openOnline(std::move(services), error);
        if (!client) {
            std::fprintf(stderr, "tolvane: %s\n", error.c_str());
            return 1;
        }
        engine.setServices(std::move(client));
        return std::nullopt;
    }
    LocalGameServices::Options services;
    cloudPath_ = cloudPathOf(opt_, dataDir_);
    services.cloudPath = cloudPath_;
    services.runOf = runOf;
    services.playerId = playerId;
    services.playerName = playerName;
    services.tell = tell;
    services.makeCloudLater = host_.firstFrameFirst;
    services.clock = host_.clock;
    // A recorded game keeps the day's challenge it started on, so that its replay, on
    // whatever day, is given the same one.
    if (!replaying() && !opt_.record.empty())
        challenge_ =
            DailyChallenge::localAt(host_.clock ? host_.clock() : static_cast<std::int64_t>(std::time(nullptr)));
    services.challenge = challenge_;
    listGameIds(services);
    auto client = std::make_unique<LocalGameServices>(std::move(services));
    if (client->cloudUnusable())
        return fail("the game services cannot keep their file at " + cloudPath_ + "; give another with --cloud", true);
    cloud_ = client.get();
    engine.setServices(std::move(client));
    return std::nullopt;
}

std::optional<int> Startup::begin(tv::Backend& backend) {
    tv::Engine& engine = *engine_;
    engine.setBackend(&backend);
    if (const std::optional<int> status = startRecordOrReplay()) return status;
    if (opt_.autoplay > 0) {
        Autoplayer::Config bc;
        bc.seed = engine.config().seed;
        bc.runs = opt_.autoplay;
        bc.daily = startsDaily();
        bc.report = stdout;
        if (host_.autoplay) host_.autoplay(bc);
        bot_ = std::make_unique<Autoplayer>(engine, bc);
    }
    engine.loadSceneNow(scene_);
    // A replay goes into the day's challenge at once when its recording did.
    if (scene_ == scenes::MainMenu && (replaying() ? run::startsWithChallenge(replay_) : startsDaily()))
        startDailyChallenge(engine);
    // A replay plays a recording; every other game keeps its runs for the leaderboard.
    if (!replaying()) runs_ = std::make_unique<run::RunRecorder>(engine, dataDir_ + "/best-run.rec");
    return std::nullopt;
}

void Startup::firstFrameDrawn() {
    if (engine_) engine_->store().makeFile();
}

// A replay starts from its recording's settings, if the recording fits this build; a
// recording writes down where it starts.
std::optional<int> Startup::startRecordOrReplay() {
    tv::Engine& engine = *engine_;
    const std::string fingerprint = run::contentFingerprint(engine);
    if (replaying()) {
        if (replay_.fingerprint != fingerprint) {
            std::fprintf(stderr,
                         "tolvane: %s was recorded by a build whose scenes or rules differ from this one "
                         "(content %s, this build %s); it cannot be replayed here\n",
                         opt_.replay.c_str(), replay_.fingerprint.c_str(), fingerprint.c_str());
            return run::kReplayMismatch;
        }
        run::applyStart(engine, cloud_, replay_);
        // A kept run starts inside a game, from its random draws and step clock.
        if (!run::applyClock(engine, replay_)) {
            std::fprintf(stderr, "tolvane: %s holds a random or clock state this build cannot read\n",
                         opt_.replay.c_str());
            return run::kReplayMismatch;
        }
    } else if (!opt_.record.empty()) {
        tv::Replay header;
        header.fingerprint = fingerprint;
        header.seed = engine.config().seed;
        header.screenWidth = opt_.screenWidth;
        header.screenHeight = opt_.screenHeight;
        header.scene = scene_;
        run::captureStart(engine, cloud_, header);
        // From its launch a game draws from the seed line, and a run of the day's
        // challenge from the challenge's seed: both are all the random state it needs.
        if (challenge_) run::captureChallenge(*challenge_, startsDaily() && scene_ == scenes::MainMenu, header);
        std::string error;
        if (!recorder_->open(opt_.record, header, error)) return fail(error, true);
        recorder_->attach(engine);
    }
    return std::nullopt;
}

}  // namespace tolvane::start
