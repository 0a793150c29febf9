/*
 * Projects the pixel corners (0, 0), (W, 0) and (0, H) through the camera and halves the distances
 * from the first: 6 units across give x = 3.
 */
#include "core/ScreenExtent.hpp"

#include "platform/world/Engine.hpp"

namespace tolvane {

tv::Vec2 halfScreenInWorld(tv::Engine& engine) {
    const tv::Camera& cam = engine.camera();
    const float W = static_cast<float>(engine.screenWidth());
    const float H = static_cast<float>(engine.screenHeight());
    const tv::Vec2 origin = cam.screenToWorld({0, 0, 0}).xy();
    return {0.5f * tv::distance2D(origin, cam.screenToWorld({W, 0, 0}).xy()),
            0.5f * tv::distance2D(origin, cam.screenToWorld({0, H, 0}).xy())};
}

}  // namespace tolvane
