#pragma once
#include <functional>
#include <vector>

#include "world/Component.hpp"

namespace tv {

// An on/off switch; a click flips it.
class Toggle : public Component {
public:
    using Listener = std::function<void(bool)>;
    bool isOn() const { return on_; }
    void setIsOn(bool on);
    void addListener(Listener l) { listeners_.push_back(std::move(l)); }

private:
    bool on_ = true;
    std::vector<Listener> listeners_;
};

}  // namespace tv
