#include "tutorial/PauserT.hpp"

#include "core/ButtonSound.hpp"
#include "core/Catalog.hpp"
#include "core/PausePanel.hpp"
#include "platform/render/Image.hpp"
#include "platform/world/Engine.hpp"
#include "platform/world/GameObject.hpp"
#include "tutorial/HoopMTutorial.hpp"

namespace tolvane {

void PauserT::onStart() {
    pausing = false;
    stop = false;
    higherR = false;
    factor = 0;
    ranger = 0;
    if (darkener) darkener->color.a = 0;
    if (homeBtn) startPos = homeBtn->object().position();
    speed = 30.0f;
    hoopM = tv::findPartner<HoopMTutorial>(engine(), names::Hoop);
    addClickSound(engine(), {pauser.get(), homeBtn.get(), refreshBtn.get()});
}

void PauserT::Pause() {
    // Once the hand-over has begun the pause button slides out in fixed steps, which a
    // pause would stop with the button out of sight and nothing left to resume with.
    // The hand-over is over in a third of a second.
    const bool handingOver = hoopM && hoopM->startAGame;
    // The tutorial goes on at once, its darkener fading as it plays.
    if (PausePanel::Toggle{factor, pausing, higherR, stop, pauser.get(), cont, pa}.press(engine(), handingOver) ==
        PausePanel::Press::Resumed)
        engine().setTimeScale(1.0f);
}

void PauserT::Home() {
    engine().setTimeScale(1.0f);
    engine().loadScene(scenes::MainMenu);
}

void PauserT::Refresh() {
    engine().setTimeScale(1.0f);
    engine().loadScene(scenes::Tutorial);
}

void PauserT::onUpdate() {
    // A phone call or a switch to another app must not cost the player the tutorial:
    // it waits paused until the player resumes.
    if (engine().focusLost() && !pausing) Pause();
    // The phone's back key: home while paused, as its button; otherwise it pauses.
    if (engine().input().backPressed()) {
        if (tv::Button* b = pausing ? homeBtn.get() : pauser.get()) b->click();
    }
    // Ten frames in and ten out, as the run's pause darkens.
    const std::uint8_t target = pausing ? 100 : 0;
    if (ranger != target) {
        ranger = static_cast<std::uint8_t>(ranger < target ? ranger + 10 : ranger - 10);
        if (darkener) darkener->color.a = ranger;
    }
    if (!homeBtn || !refreshBtn || !pauser) return;
    if (pausing)
        PausePanel::slideOut(homeBtn->object(), refreshBtn->object(), pauser->object().position().x, speed, higherR);
    else if (stop)
        PausePanel::slideBack(homeBtn->object(), refreshBtn->object(), startPos.x, speed);
}

}  // namespace tolvane
