/*
 * Lets the autoplayer play in a headless engine with an in-memory store and returns what a
 * RunRecorder, given the ticket through a callback, made of it. The three functions share one
 * loop: the bot acts, the recorder is told of the frame, the engine runs it and the recorder is
 * told again. They differ in their scene and in what ends the loop: the result screen, the
 * completed tutorial or the first pause. Each loop is capped at 36000 frames, so a bot that never
 * gets there cannot hang the caller.
 */
#include "app/RunPlayer.hpp"

#include "app/RunRecorder.hpp"
#include "autoplay/Autoplayer.hpp"
#include "core/Catalog.hpp"
#include "platform/Engine.hpp"
#include "scenes/Game.hpp"
#include "services/AchievementRules.hpp"

namespace tolvane::app {

PlayedRun playRun(const tv::GameServicesClient::RunTicket& ticket, std::uint64_t playerSeed, bool strong,
                  double frameSeconds) {
    tv::EngineConfig config;
    config.seed = playerSeed;
    tv::Engine engine(config);
    engine.log().setEcho(false);
    engine.store().openInMemory();
    installGame(engine);
    engine.loadSceneNow(scenes::ScoreMode);
    // Makes the callback hand out the ticket once; a further request gets none.
    bool given = false;
    RunRecorder recorder(engine, "", [&]() -> std::optional<RunRecorder::Ticket> {
        if (given) return std::nullopt;
        given = true;
        return ticket;
    });
    Autoplayer::Config bot;
    bot.seed = playerSeed;
    // Without a pause; weak runs end soon, so many of them are cheap to play and to check.
    bot.strongShare = strong ? 1.0f : 0.0f;
    bot.pauseShare = 0;
    Autoplayer player(engine, bot);
    // Ten minutes of play is far more than such a run lasts.
    for (int frame = 0; frame < 36000 && engine.activeScene() != scenes::LoseScreen; ++frame) {
        // The bot goes first so that its input is in place when the recorder and the engine take
        // the frame. runFrames keeps the same order.
        player.beforeFrame(frameSeconds);
        recorder.beforeFrame(frameSeconds);
        engine.runFrame(frameSeconds);
        recorder.afterFrame();
    }
    PlayedRun out;
    // If the cap came first there is no finished run, and the result goes back without a score or
    // recording.
    if (engine.activeScene() != scenes::LoseScreen) return out;
    out.score = engine.store().getInt(keys::Score);
    out.recording = recorder.proofOf(out.score);
    return out;
}

// Returns an empty text if the bot leaves the tutorial scene or 36000 frames pass, ten minutes at
// 60 a second, before the tutorial counts as completed.
std::string playTutorial(const tv::GameServicesClient::RunTicket& ticket, std::uint64_t playerSeed) {
    tv::EngineConfig config;
    config.seed = playerSeed;
    tv::Engine engine(config);
    engine.log().setEcho(false);
    engine.store().openInMemory();
    installGame(engine);
    engine.loadSceneNow(scenes::Tutorial);
    RunRecorder recorder(engine, "", [&]() -> std::optional<RunRecorder::Ticket> { return ticket; });
    Autoplayer::Config bot;
    bot.seed = playerSeed;
    bot.pauseShare = 0;
    Autoplayer player(engine, bot);
    constexpr double kFrame = 1.0 / 60.0;
    for (int frame = 0; frame < 36000 && engine.activeScene() == scenes::Tutorial; ++frame) {
        player.beforeFrame(kFrame);
        recorder.beforeFrame(kFrame);
        engine.runFrame(kFrame);
        recorder.afterFrame();
        // Asked after afterFrame, so the recorder has been told of the completing frame before the
        // proof is taken.
        if (AchievementRules::tutorialCompleted(engine)) return recorder.tutorialProof();
    }
    return {};
}

// Records a strong run up to its first pause, then lengthens it by the given number of frames.
// With frames at 600, ten seconds of pause are added. The result is empty if play leaves the scene
// or reaches the cap without pausing.
std::string pausedRun(const tv::GameServicesClient::RunTicket& ticket, std::uint64_t playerSeed, std::size_t frames) {
    tv::EngineConfig config;
    config.seed = playerSeed;
    tv::Engine engine(config);
    engine.log().setEcho(false);
    engine.store().openInMemory();
    installGame(engine);
    engine.loadSceneNow(scenes::ScoreMode);
    RunRecorder recorder(engine, "", [&]() -> std::optional<RunRecorder::Ticket> { return ticket; });
    Autoplayer::Config bot;
    bot.seed = playerSeed;
    bot.strongShare = 1;
    bot.pauseShare = 1;
    Autoplayer player(engine, bot);
    constexpr double kFrame = 1.0 / 60.0;
    for (int frame = 0; frame < 36000 && engine.activeScene() == scenes::ScoreMode; ++frame) {
        player.beforeFrame(kFrame);
        recorder.beforeFrame(kFrame);
        engine.runFrame(kFrame);
        recorder.afterFrame();
        // A time scale of exactly zero is what marks the game as paused here.
        if (engine.timeScale() == 0.0f) {
            tv::Replay paused = recorder.recording();
            // The added frames last 1/60 s each and carry no events, so no touch in them can end
            // the pause.
            paused.frames.resize(paused.frames.size() + frames, {kFrame, {}});
            return paused.text();
        }
    }
    return {};
}

}  // namespace tolvane::app
