#pragma once
#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/store/Store.hpp"

namespace tolvane {

// A volume from the stored settings, always a finite 0..1: the file may have been
// edited by hand, and a negative or NaN volume would reach the sound device as NaN.
// NaN reads as the reader's default, as a value of the wrong type does.
inline float storedVolume(const tv::Store& store, std::string_view key, float def) {
    const float v = store.getFloat(key, def);
    return std::isnan(v) ? def : std::clamp(v, 0.0f, 1.0f);
}

}  // namespace tolvane
