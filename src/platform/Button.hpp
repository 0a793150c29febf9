#pragma once
#include <functional>
#include <vector>

#include "Component.hpp"
#include "Input.hpp"

namespace tv {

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

private:
    std::vector<Listener> listeners_;
};

}  // namespace tv
