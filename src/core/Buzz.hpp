#pragma once
#include "core/Catalog.hpp"
#include "core/StoredVolume.hpp"
#include "platform/world/Engine.hpp"

namespace tolvane {

// A buzz of the phone or the controllers, as strong as the effects are loud and none
// when they are silent: a point gets a short one, a lost run a longer one.
inline constexpr int kPointBuzzMs = 30, kLossBuzzMs = 220;

inline void buzz(tv::Engine& engine, int milliseconds) {
    engine.vibrate(milliseconds, storedVolume(engine.store(), keys::EffectVolume, 1.0f));
}

}  // namespace tolvane
