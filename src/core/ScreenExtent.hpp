#pragma once
#include "platform/world/Math.hpp"

namespace tv {
class Engine;
}

namespace tolvane {

// Half the screen's width and height in world units, as the main camera shows them:
// the screen fitting places the play field by it, and both play scenes start the
// arrow half a screen low.
tv::Vec2 halfScreenInWorld(tv::Engine& engine);

}  // namespace tolvane
