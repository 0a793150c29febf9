#pragma once
#include <functional>
#include <vector>

#include "Component.hpp"

namespace tv {

// A horizontal slider from 0 to 1 over its object's rectangle.
class Slider : public Component {
public:
    using Listener = std::function<void(float)>;
    float value() const { return value_; }
    // Notifies the change actions when the value changes, as a dragged handle does.
    void setValue(float v);
    void addListener(Listener l) { listeners_.push_back(std::move(l)); }

private:
    float value_ = 1.0f;
    std::vector<Listener> listeners_;
};

}  // namespace tv
