/*
 * Plays a scene headless with the autoplayer and hands back its recording as text. Each entry
 * point builds a game on an in-memory store and steps it frame by frame until the active scene,
 * the tutorial's completion, a pause or the frame cap stops it. The ticket's seed restarts the
 * engine's random draws as recording begins, while playerSeed goes on steering the autoplayer.
 */
#include "run/RunPlayer.hpp"

#include <memory>

#include "autoplay/Autoplayer.hpp"
#include "core/Catalog.hpp"
#include "platform/world/Engine.hpp"
#include "run/RunRecorder.hpp"
#include "scenes/Game.hpp"
#include "services/AchievementRules.hpp"

namespace tolvane::run {

namespace {

constexpr double kFrame = 1.0 / 60.0;

std::unique_ptr<tv::Engine> quietGame(std::uint64_t seed, const char* scene) {
    tv::EngineConfig config;
    config.seed = seed;
    auto engine = std::make_unique<tv::Engine>(config);
    engine->log().setEcho(false);
    engine->store().openInMemory();
    installGame(*engine);
    // Loaded before the recorder exists: its constructor starts a run only when the active scene
    // is already a scored run or the tutorial.
    engine->loadSceneNow(scene);
    return engine;
}

Autoplayer::Config seeded(Autoplayer::Config bot, std::uint64_t seed) {
    bot.seed = seed;
    return bot;
}

// A game the autoplayer plays from a scene's start, its frames recorded as a player's
// game records them, with nothing kept on disk.
struct BotGame {
    // Declared first so that it is destroyed last; the recorder's destructor still reaches into
    // the engine's input.
    std::unique_ptr<tv::Engine> engine;
    RunRecorder recorder;
    Autoplayer player;

    BotGame(std::uint64_t seed, const char* scene, RunRecorder::TicketSource tickets, Autoplayer::Config bot)
        : engine(quietGame(seed, scene)),
          recorder(*engine, "", std::move(tickets)),
          player(*engine, seeded(bot, seed)) {}

    // One frame, in the order the game's own loop makes it; false once the game has
    // had all its frames.
    bool frame(double seconds = kFrame) {
        if (++frames_ > kLongestRunFrames) return false;
        // The player goes before the recorder, which files the input seen so far under this frame
        // and then ignores input until afterFrame.
        player.beforeFrame(seconds);
        recorder.beforeFrame(seconds);
        engine->runFrame(seconds);
        recorder.afterFrame();
        return true;
    }

private:
    std::size_t frames_ = 0;
};

}  // namespace

PlayedRun playRun(const tv::GameServicesClient::RunTicket& ticket, std::uint64_t playerSeed, bool strong,
                  double frameSeconds) {
    bool given = false;
    Autoplayer::Config bot;
    // Without a pause; weak runs end soon, so many of them are cheap to play and to check.
    bot.strongShare = strong ? 1.0f : 0.0f;
    bot.pauseShare = 0;
    BotGame game(
        playerSeed, scenes::ScoreMode,
        [&]() -> std::optional<RunRecorder::Ticket> {
            // The recorder asks at every run start; a second run in this game would get no ticket.
            if (given) return std::nullopt;
            given = true;
            return ticket;
        },
        bot);
    while (game.engine->activeScene() != scenes::LoseScreen && game.frame(frameSeconds)) {
    }
    PlayedRun out;
    // Out of frames before the result screen: score 0 and no recording.
    if (game.engine->activeScene() != scenes::LoseScreen) return out;
    out.score = game.engine->store().getInt(keys::Score);
    out.recording = game.recorder.proofOf(out.score);
    return out;
}

std::string playTutorial(const tv::GameServicesClient::RunTicket& ticket, std::uint64_t playerSeed) {
    Autoplayer::Config bot;
    bot.pauseShare = 0;
    BotGame game(
        playerSeed, scenes::Tutorial, [&]() -> std::optional<RunRecorder::Ticket> { return ticket; }, bot);
    while (game.engine->activeScene() == scenes::Tutorial && game.frame())
        if (AchievementRules::tutorialCompleted(*game.engine)) return game.recorder.tutorialProof();
    return {};
}

std::string pausedRun(const tv::GameServicesClient::RunTicket& ticket, std::uint64_t playerSeed, std::size_t frames) {
    Autoplayer::Config bot;
    bot.strongShare = 1;
    bot.pauseShare = 1;
    BotGame game(
        playerSeed, scenes::ScoreMode, [&]() -> std::optional<RunRecorder::Ticket> { return ticket; }, bot);
    while (game.engine->activeScene() == scenes::ScoreMode && game.frame()) {
        if (game.engine->timeScale() == 0.0f) {
            tv::Replay paused = game.recorder.recording();
            // These frames are appended to a copy, not played: 1000 recorded and 5000 asked for
            // give 6000, each without input.
            paused.frames.resize(paused.frames.size() + frames, {kFrame, {}});
            return paused.text();
        }
    }
    return {};
}

}  // namespace tolvane::run
