#pragma once
#include "platform/world/Math.hpp"

namespace tolvane {

// The hoop's and the arrow's measures in world units at scale 1, about their middles:
// one set for the pictures Art paints, the colliders the scored run gives them and the
// autoplayer's aim. (The tutorial's hit zones are its own, in its scene.)
struct Geometry {
    // The hoop: the ring, an ellipse 1.6 wide and 0.5 tall seen a little from above, with
    // a post at each end; its sprite also holds the posts' outlines.
    static constexpr tv::Vec2 kHoopSprite{1.84f, 0.62f};
    static constexpr float kRingRx = 0.8f, kRingRy = 0.25f;
    static constexpr tv::Vec2 kPostSize{0.13f, 0.34f};
    static constexpr float kPostX = 0.765f;  // each post's middle, either side
    // The scored run's hit zones. The centre reaches lower than the ring, so a shot
    // through the middle meets the centre first; the posts reach lower than the ring
    // too, so a shot grazing a post hits the post before the ring can score it.
    static constexpr tv::Vec2 kCentreSize{0.5f, 0.3f};
    static constexpr tv::Vec2 kCentreOffset{0.0f, -0.05f};
    static constexpr tv::Vec2 kRingSize{1.4f, 0.1f};  // between the posts
    static constexpr tv::Vec2 kRingOffset{0.0f, 0.2f};

    // The arrow, pointing up: 1.3 long, so its tip is 0.65 above its middle; a slim
    // collider along its shaft.
    static constexpr tv::Vec2 kArrowSprite{0.4f, 1.36f};
    static constexpr float kArrowLength = 1.3f;
    static constexpr tv::Vec2 kArrowBox{0.12f, kArrowLength};
};

}  // namespace tolvane
