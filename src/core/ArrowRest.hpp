#pragma once
#include "platform/world/Math.hpp"

namespace tolvane {

// The arrow counts as resting at its start position only when it sits there to within
// float noise (the largest float below 1e-10, squared distance), so a shot that has
// moved it by any visible amount is in flight.
inline bool restsAtStart(tv::Vec3 position, tv::Vec3 start) {
    return (position - start).sqrMagnitude() < 9.9999994e-11f;
}

}  // namespace tolvane
