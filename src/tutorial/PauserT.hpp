#pragma once
#include <cstdint>

#include "platform/ui/Button.hpp"
#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"
#include "platform/world/Math.hpp"

namespace tv {
class Image;
class Sprite;
}  // namespace tv

namespace tolvane {

class HoopMTutorial;

// The tutorial's pause: the pause button stops the game clock and slides the home and
// restart buttons out beside it, darkening the screen as the run's pause does; a second
// click resumes and slides them back. Losing the window pauses the same way, except
// during the hand-over to the scored run.
class PauserT : public tv::Behaviour {
public:
    const tv::Sprite* cont = nullptr;  // the pause button's picture while paused
    const tv::Sprite* pa = nullptr;    // and while the tutorial runs
    tv::Ref<tv::Button> homeBtn;
    tv::Ref<tv::Button> refreshBtn;
    tv::Ref<tv::Button> pauser;
    tv::Ref<tv::Image> darkener;  // full screen; its alpha goes 0 to 100 while paused

    void onStart() override;
    void onUpdate() override;

    void Pause();
    void Home();
    void Refresh();

    bool paused() const { return pausing; }

private:
    bool pausing = false;
    bool stop = false;
    bool higherR = false;
    std::uint8_t ranger = 0;  // the darkener's alpha
    int factor = 0;
    tv::Vec3 startPos{};
    float speed = 30.0f;
    tv::Ref<HoopMTutorial> hoopM;
};

}  // namespace tolvane
