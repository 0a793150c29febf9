/*
 * Converts between pixels and world units around the camera's position; each method undoes the
 * other in x and y.
 */
#include "world/Camera.hpp"

namespace tv {

Vec3 Camera::screenToWorld(Vec3 px) const {
    const float hh = orthographicSize;
    const float hw = hh * aspect();
    // On a 1080-pixel width, pixel 0 lands at -hw from the camera, 540 at its centre.
    const float x = position.x + (px.x / static_cast<float>(w_) * 2.0f - 1.0f) * hw;
    const float y = position.y + (px.y / static_cast<float>(h_) * 2.0f - 1.0f) * hh;
    return {x, y, px.z};
}

Vec2 Camera::worldToScreen(Vec2 world) const {
    const float hh = orthographicSize;
    const float hw = hh * aspect();
    return {((world.x - position.x) / hw + 1.0f) * 0.5f * static_cast<float>(w_),
            ((world.y - position.y) / hh + 1.0f) * 0.5f * static_cast<float>(h_)};
}

}  // namespace tv
