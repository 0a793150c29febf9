/*
 * Runs the pause toggle and the button slides on state the callers own. Toggle::press only raises
 * higherR and stop, never clears them; slideOut ends the flag it is given, while slideBack stops
 * by position alone.
 */
#include "core/PausePanel.hpp"

#include "platform/render/Image.hpp"
#include "platform/ui/Button.hpp"
#include "platform/world/Engine.hpp"
#include "platform/world/GameObject.hpp"

namespace tolvane {

PausePanel::Press PausePanel::Toggle::press(tv::Engine& engine, bool refuse) {
    // An even factor means the game is running, so only a pause can be refused; a resume always
    // goes through.
    if (factor % 2 == 0 && (refuse || !mayPause(engine))) return Press::Refused;
    ++factor;
    const bool paused = factor % 2 == 1;
    if (paused) {
        engine.setTimeScale(0.0f);
        higherR = true;
    } else {
        stop = true;
    }
    pausing = paused;
    if (pauser)
        if (auto* image = pauser->object().get<tv::Image>()) image->sprite = paused ? cont : pa;
    return paused ? Press::Paused : Press::Resumed;
}

void PausePanel::slideOut(tv::GameObject& home, tv::GameObject& restart, float pauseX, float step, bool& sliding) {
    // Home's x decides for both buttons. A step past pauseX is corrected on the next call, which
    // also lines up restart.
    if (home.position().x < pauseX && sliding) {
        home.translate({step, 0, 0});
        restart.translate({step, 0, 0});
        return;
    }
    for (tv::GameObject* o : {&home, &restart}) {
        tv::Vec3 p = o->position();
        p.x = pauseX;
        o->setPosition(p);
    }
    sliding = false;
}

void PausePanel::slideBack(tv::GameObject& home, tv::GameObject& restart, float restX, float step) {
    if (home.position().x <= restX) return;
    home.translate({-step, 0, 0});
    restart.translate({-step, 0, 0});
}

bool PausePanel::mayPause(const tv::Engine& engine) { return engine.pendingScene().empty(); }

}  // namespace tolvane
