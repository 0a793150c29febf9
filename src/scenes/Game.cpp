#include "scenes/Game.hpp"

#include "core/Catalog.hpp"
#include "core/StoredBest.hpp"
#include "platform/world/Engine.hpp"
#include "scenes/Art.hpp"
#include "scenes/Scenes.hpp"
#include "scenes/Sounds.hpp"

namespace tolvane {

void installGame(tv::Engine& engine) {
    // Which exposed level attenuates which sources: the music follows the music
    // volume and its switch, effects the effects volume, clicks the button volume.
    auto& mixer = engine.audio().mixer();
    mixer.route("Music", {mixer::MusicVol, mixer::BackMusic});
    mixer.route("Effects", {mixer::MusicVol});
    mixer.route("Buttons", {mixer::BtnSound});
    engine.store().setSettle(StoredBest::settle);
    Art::install(engine);
    Sounds::install(engine);
    auto& s = engine.scenes();
    s.add(scenes::Intro, buildIntro);
    s.add(scenes::MainMenu, buildMainMenu);
    s.add(scenes::ScoreMode, buildScoreMode);
    s.add(scenes::Tutorial, buildTutorial);
    s.add(scenes::LoseScreen, buildLoseScreen);
    s.add(scenes::Settings, buildSettings);
    s.add(scenes::Credits, buildCredits);
}

}  // namespace tolvane
