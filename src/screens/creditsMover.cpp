/*
 * Scrolls the credits container each frame and reloads its own scene to begin again.
 */
#include "screens/creditsMover.hpp"

#include "core/ButtonSound.hpp"
#include "core/Catalog.hpp"
#include "platform/world/Engine.hpp"
#include "platform/world/GameObject.hpp"

namespace tolvane {

namespace {
constexpr float kClosingSpeed = 4.0f;
}

void creditsMover::onStart() { addClickSound(engine(), {homeBtn.get()}); }

void creditsMover::onUpdate() {
    if (allCreditTexts) allCreditTexts->translate({0, speed, 0});
    if (!top || !oneBeforeLast || !quenbyInc) return;
    const float topY = top->position().y;
    // The speed-up waits for oneBeforeLast to rise above the marker; the restart is checked only
    // after that, so quenbyInc alone cannot trigger it.
    if (!(oneBeforeLast->position().y > topY)) return;
    speed = kClosingSpeed;
    if (quenbyInc->position().y > topY) engine().loadScene(scenes::Credits);
}

void creditsMover::ReturnHome() { engine().loadScene(scenes::MainMenu); }

}  // namespace tolvane
