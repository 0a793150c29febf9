/*
 * Two paths lead to the main menu: input polled each update, and a count of fixed steps that also
 * drives the fade.
 */
#include "screens/IntroDoer.hpp"

#include "core/Catalog.hpp"
#include "platform/world/Engine.hpp"

namespace tolvane {

void IntroDoer::onStart() { engine().store().setInt(keys::ForLogIn, 1); }

void IntroDoer::onUpdate() {
    const tv::Input& in = engine().input();
    bool skip = !in.keys().empty();
    for (const tv::Touch& t : in.touches()) skip = skip || t.phase == tv::TouchPhase::Began;
    if (skip) engine().loadScene(scenes::MainMenu);
}

void IntroDoer::onFixedUpdate() {
    ++time;
    if (logo) logo->color = {255, 255, 255, bb};
    // Another 2 on top of 254 would wrap to 0 and restart the fade.
    if (bb <= 252) bb = static_cast<std::uint8_t>(bb + 2);
    if (time >= limit) engine().loadScene(scenes::MainMenu);
}

}  // namespace tolvane
