// tolvane: the desktop program.
#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/Options.hpp"
#include "platform/Engine.hpp"
#include "platform/HeadlessBackend.hpp"
#include "platform/Renderer.hpp"
#include "platform/SdlBackend.hpp"
#include "scenes/Game.hpp"
#include "services/GPGSIds.hpp"
#include "services/LocalGameServices.hpp"

namespace {

constexpr int kUsageError = 2;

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

int run(const tolvane::app::Options& opt) {
    std::string dataDir = opt.dataDir.empty() ? defaultDataDir() : opt.dataDir;
    if (dataDir.empty()) {
        std::fprintf(stderr, "tolvane: there is no folder for the game's settings (%s); give one with --data-dir\n",
                     SDL_GetError());
        return kUsageError;
    }
    std::string error;
    if (!tolvane::app::prepareDataDir(dataDir, error)) {
        std::fprintf(stderr, "tolvane: %s; give another with --data-dir\n", error.c_str());
        return kUsageError;
    }

    tv::EngineConfig config;
    config.screenWidth = opt.screenWidth;
    config.screenHeight = opt.screenHeight;
    config.seed = opt.seed ? *opt.seed : std::random_device{}();
    tv::Engine engine(config);
    engine.log().setVerbose(opt.verbose);
    engine.log().openFile(dataDir + "/tolvane.log");
    engine.log().debug("seed " + std::to_string(config.seed) + ", screen " + std::to_string(opt.screenWidth) + "x" +
                       std::to_string(opt.screenHeight) + ", data in " + dataDir);
    engine.store().open(dataDir + "/settings.db");

    tolvane::installGame(engine);
    {
        // The cloud sits beside the data folder, not in it: data folders side by side
        // are two devices of one player.
        tolvane::LocalGameServices::Options services;
        std::filesystem::path data = std::filesystem::absolute(dataDir);
        if (!data.has_filename()) data = data.parent_path();  // "dir/"
        services.cloudPath = opt.cloud.empty() ? (data.parent_path() / "tolvane-cloud.db").string() : opt.cloud;
        services.playerId = opt.player.empty() ? tolvane::LocalGameServices::systemUserName() : opt.player;
        services.playerName = opt.playerName.empty() ? services.playerId : opt.playerName;
        for (auto a : tolvane::GPGSIds::achievements) services.achievements.emplace_back(a);
        services.leaderboards = {tolvane::GPGSIds::leaderboard_best_score};
        engine.setServices(std::make_unique<tolvane::LocalGameServices>(std::move(services)));
    }
    const std::string scene = opt.scene.empty() ? "Intro" : opt.scene;
    if (!engine.scenes().find(scene))
        return usageError("there is no scene named \"" + scene + "\"; the scenes are " + sceneNames(engine));

    std::unique_ptr<tv::Backend> backend;
    if (opt.headless) {
        auto headless = std::make_unique<tv::HeadlessBackend>(opt.screenWidth, opt.screenHeight, !opt.screenshot.empty(),
                                                              &engine.log());
        headless->setFrameSeconds(1.0 / opt.fps);
        backend = std::move(headless);
    } else {
        tv::SdlBackendConfig bc;
        bc.screenWidth = opt.screenWidth;
        bc.screenHeight = opt.screenHeight;
        bc.windowWidth = opt.windowWidth;
        bc.windowHeight = opt.windowHeight;
        bc.keepLastFrame = !opt.screenshot.empty();
        bc.log = &engine.log();
        backend = tv::SdlBackend::create(bc, &error);
        if (!backend) {
            std::fprintf(stderr, "tolvane: %s (try --headless)\n", error.c_str());
            return 1;
        }
    }
    engine.setBackend(backend.get());
    engine.loadSceneNow(scene);

    if (opt.headless) {
        const int frames = opt.frames.value_or(tolvane::app::kDefaultHeadlessFrames);
        for (int i = 0; i < frames; ++i) engine.runFrame(backend->frameSeconds());
    } else {
        for (int i = 0; !opt.frames || i < *opt.frames; ++i)
            if (!engine.runBackendFrame()) break;
    }

    int status = 0;
    if (!opt.screenshot.empty()) {
        tv::Renderer* r = backend->renderer();
        if (!r || !r->saveScreenshot(opt.screenshot))
            status = 1;
        else
            engine.log().debug("screenshot written to " + opt.screenshot);
    }
    engine.store().flush();
    // The engine's objects may still stop their sounds as they go; they must find no
    // device by then.
    engine.setBackend(nullptr);
    backend.reset();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    tolvane::app::Options opt;
    std::string error;
    if (!tolvane::app::parseOptions(argc, argv, opt, error)) return usageError(error);
    if (opt.help) {
        std::fputs(tolvane::app::usage().c_str(), stdout);
        return 0;
    }
    if (!opt.record.empty()) return usageError("--record is not available yet");
    if (!opt.replay.empty()) return usageError("--replay is not available yet");
    if (opt.autoplay > 0) return usageError("--autoplay is not available yet");
    const int status = run(opt);
    SDL_Quit();
    return status;
}
