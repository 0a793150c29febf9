#pragma once

namespace tv {
class GameObject;
}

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
};

}  // namespace tolvane
