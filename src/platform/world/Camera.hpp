#pragma once
#include "world/Math.hpp"

namespace tv {

// The main camera: orthographic, looking along the depth axis.
class Camera {
public:
    Vec3 position{0, 0, -10};
    float orthographicSize = 5.0f;  // half the visible height in world units
    Color background{40, 44, 52, 255};

    void setScreen(int widthPx, int heightPx) {
        w_ = widthPx;
        h_ = heightPx;
    }
    // Viewport width divided by height, as the single-precision float the fitting compares.
    float aspect() const { return static_cast<float>(w_) / static_cast<float>(h_); }
    float halfWidth() const { return orthographicSize * aspect(); }

    Vec3 screenToWorld(Vec3 px) const;
    Vec2 worldToScreen(Vec2 world) const;
    float pixelsPerUnit() const { return static_cast<float>(h_) / (2.0f * orthographicSize); }

private:
    int w_ = 1080, h_ = 1920;
};

}  // namespace tv
