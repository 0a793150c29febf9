#pragma once

namespace tv {
class Engine;
class GameObject;
}  // namespace tv

namespace tolvane {

// The home and restart buttons of a pause panel, which slide out beside the pause
// button while a game is paused and back while it resumes, a fixed step per drawn frame.
struct PausePanel {
    // Out: a step right while the home button lies left of the pause button and
    // `sliding` holds; then both stand on the pause button's x and `sliding` ends.
    static void slideOut(tv::GameObject& home, tv::GameObject& restart, float pauseX, float step, bool& sliding);
    // Back: a step left while the home button lies right of its resting x. No snap, so
    // they may stop up to one step left of where they started.
    static void slideBack(tv::GameObject& home, tv::GameObject& restart, float restX, float step);
    // False once the scene has asked for another: a pause made now (a lost focus or
    // the back key on the frame a run ends) would freeze the next scene, whose own
    // pause knows nothing of it.
    static bool mayPause(const tv::Engine& engine);
};

}  // namespace tolvane
