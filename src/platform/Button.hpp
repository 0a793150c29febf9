#pragma once
#include <functional>
#include <vector>

#include "Component.hpp"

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

private:
    std::vector<Listener> listeners_;
};

}  // namespace tv
