#pragma once

namespace tv {
class Button;
class Engine;
class GameObject;
class Sprite;
}  // namespace tv

namespace tolvane {

// The home and restart buttons of a pause panel, which slide out beside the pause
// button while a game is paused and back while it resumes, a fixed step per drawn frame.
struct PausePanel {
    // What a press of the pause button did.
    enum class Press { Refused, Paused, Resumed };
    // The pause button's toggle, one for the run and the tutorial, on the fields each
    // keeps of its own. `factor` counts the presses taken: odd, paused. A press that
    // would pause is refused while mayPause says no, or when the caller refuses. A pause
    // stops time and sets `pausing` and `higherR` (the buttons slide out); a resume
    // clears `pausing` and sets `stop` (they slide back). The pause button shows `cont`
    // while paused and `pa` while the game runs. When time goes on after a resume, and
    // the sound, are the caller's.
    struct Toggle {
        int& factor;
        bool& pausing;
        bool& higherR;
        bool& stop;
        tv::Button* pauser;
        const tv::Sprite* cont;
        const tv::Sprite* pa;

        Press press(tv::Engine& engine, bool refuse);
    };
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
