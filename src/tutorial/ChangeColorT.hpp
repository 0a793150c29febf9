#pragma once
#include "platform/Component.hpp"
#include "platform/Handle.hpp"
#include "platform/Math.hpp"
#include "platform/SpriteRenderer.hpp"

namespace tv {
class Sprite;
}

namespace tolvane {

class Adjust;
class HoopMTutorial;

// The tutorial's colour menu: each of the six buttons gives the resting arrow one
// Colour's sprite, unless the game is paused or the guide has locked the menu.
class ChangeColorT : public tv::Behaviour {
public:
    const tv::Sprite* black = nullptr;
    const tv::Sprite* green = nullptr;
    const tv::Sprite* red = nullptr;
    const tv::Sprite* purple = nullptr;
    const tv::Sprite* blue = nullptr;
    const tv::Sprite* orange = nullptr;
    tv::Ref<tv::SpriteRenderer> sr;

    void onStart() override;

    void ChangeToBlack() { show(black); }
    void ChangeToGreen() { show(green); }
    void ChangeToRed() { show(red); }
    void ChangeToPurple() { show(purple); }
    void ChangeToBlue() { show(blue); }
    void ChangeToOrange() { show(orange); }

private:
    void show(const tv::Sprite* sprite);

    tv::Ref<Adjust> aD;
    tv::Ref<HoopMTutorial> hoopMT;
    tv::Vec3 startLocation{};
};

}  // namespace tolvane
