#pragma once
#include <array>

#include "platform/render/SpriteRenderer.hpp"
#include "platform/ui/Button.hpp"
#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"
#include "platform/world/Math.hpp"

namespace tv {
class Sprite;
}

namespace tolvane {

class Adjust;

// The six colour buttons of both play scenes: each gives the resting arrow one
// Colour's sprite while the game runs. The arrow's Colour is simply the sprite it
// shows. The tutorial's menu adds a lock of its own. The previous and next keys (a
// controller's d-pad) click the button beside the shown Colour's, and the buttons'
// key hints show while a keyboard is in use.
class ColourMenu : public tv::Behaviour {
public:
    const tv::Sprite* black = nullptr;
    const tv::Sprite* green = nullptr;
    const tv::Sprite* red = nullptr;
    const tv::Sprite* purple = nullptr;
    const tv::Sprite* blue = nullptr;
    const tv::Sprite* orange = nullptr;
    tv::Ref<tv::SpriteRenderer> sr;
    // In Colour order, as the menu shows them.
    std::array<tv::Ref<tv::Button>, 6> buttons{};
    std::array<tv::ObjectRef, 6> keyHints{};
    // One mark per button, in Colour order: the one of the arrow's Colour is shown.
    std::array<tv::ObjectRef, 6> chosenMarks{};

    void onStart() override;
    void onUpdate() override;

    void ChangeToBlack() { show(black); }
    void ChangeToGreen() { show(green); }
    void ChangeToRed() { show(red); }
    void ChangeToPurple() { show(purple); }
    void ChangeToBlue() { show(blue); }
    void ChangeToOrange() { show(orange); }

protected:
    virtual bool locked() const { return false; }

    tv::Ref<Adjust> aD;
    tv::Vec3 startLocation{};

private:
    void show(const tv::Sprite* sprite);
    int shownColour() const;  // index in Colour order, or -1

    bool hintsShown_ = false;  // the scene makes them hidden
};

}  // namespace tolvane
