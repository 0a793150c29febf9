/*
 * Stores the clamped value before calling listeners, so they read the new one.
 */
#include "ui/Slider.hpp"

#include <algorithm>

namespace tv {

void Slider::setValue(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    if (v == value_) return;
    value_ = v;
    for (const auto& l : listeners_) l(v);
}

}  // namespace tv
