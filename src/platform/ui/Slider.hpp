#pragma once
#include <functional>
#include <vector>

#include "world/Component.hpp"

namespace tv {

// A horizontal slider from 0 to 1 over its object's rectangle.
class Slider : public Component {
public:
    using Listener = std::function<void(float)>;
    // The width at each end of the rectangle, in its own units, where a finger holds
    // the value at that end: half the handle, so the whole handle is a grip there and a
    // tap at the far left stores exactly 0 and at the far right exactly 1.
    float endMargin = 0.0f;
    float value() const { return value_; }
    // Notifies the change actions when the value changes, as a dragged handle does.
    void setValue(float v);
    void addListener(Listener l) { listeners_.push_back(std::move(l)); }

private:
    float value_ = 1.0f;
    std::vector<Listener> listeners_;
};

}  // namespace tv
