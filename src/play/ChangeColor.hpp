#pragma once
#include "platform/Component.hpp"
#include "platform/Handle.hpp"
#include "platform/Math.hpp"

namespace tv {
class Sprite;
class SpriteRenderer;
}  // namespace tv

namespace tolvane {

class Adjust;

// The colour menu: each button gives the resting arrow one Colour's sprite while the
// game runs. The arrow's Colour is simply the sprite it shows.
class ChangeColor : public tv::Behaviour {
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
    tv::Vec3 startLocation{};
};

}  // namespace tolvane
