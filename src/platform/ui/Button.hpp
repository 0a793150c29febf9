#pragma once
#include <functional>
#include <vector>

#include "world/Component.hpp"
#include "world/Input.hpp"
#include "world/Math.hpp"

namespace tv {

class Engine;

// A press and a release inside the same active button is a click. Listeners run in
// the order they were added: the scene's action first, then what code adds at start.
class Button : public Component {
public:
    using Listener = std::function<void()>;
    void addListener(Listener l) { listeners_.push_back(std::move(l)); }
    void click() const {
        for (const auto& l : listeners_) l();
    }
    bool interactable = true;
    // A key that clicks this button while it is active, as a press and release on it
    // would; the topmost such button takes the key.
    Key key = Key::None;

    // Held down by a finger that is still over it, so a release now would click. The
    // engine keeps this up to date and multiplies the images on the button's object by
    // pressedTint while it holds.
    bool pressed() const { return pressed_; }
    Color pressedTint{200, 200, 200, 255};

private:
    friend class Engine;
    std::vector<Listener> listeners_;
    bool pressed_ = false;
};

}  // namespace tv
