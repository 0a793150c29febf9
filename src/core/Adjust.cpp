/*
 * Reads the camera and screen size once, in onCreate, and derives the scene's positions from them.
 * The world-space half extents from halfScreenInWorld put walls, hoop, mirror point and top
 * collider around the camera's position. The arrow's height then depends on the aspect ratio
 * alone. The final arrow position is published in playerTransform, which ColourMenu::onStart
 * copies as its start place, so this must have run before then.
 */
#include "core/Adjust.hpp"

#include <array>

#include "core/Catalog.hpp"
#include "core/ScreenExtent.hpp"
#include "platform/world/Collider.hpp"
#include "platform/world/Engine.hpp"

namespace tolvane {

namespace {

struct AspectRow {
    float aspect;  // compared for exact equality, as the camera reports it
    float arrowY;
};
// 2:3, 1:2, 10:16, 9:16 and 3:4 screens get a hand-tuned arrow height.
constexpr std::array<AspectRow, 5> kArrowHeights{{
    {0.6666667f, -3.15f},
    {0.5f, -3.3f},
    {0.625f, -3.21f},
    {0.5625f, -3.23f},
    {0.75f, -3.1f},
}};
// 18:37 (1080 x 2220) and taller: the pause question is shrunk to fit.
constexpr float kTallThreshold = 0.4864865f;

}  // namespace

void Adjust::onCreate() {
    tv::Engine& e = engine();
    tv::Camera& cam = e.camera();
    const float W = static_cast<float>(e.screenWidth());
    const float H = static_cast<float>(e.screenHeight());
    const bool scoreMode = e.activeScene() == scenes::ScoreMode;

    const tv::Vec3 C = cam.position;
    cameraPos = C;
    screenSize_ = halfScreenInWorld(e);
    const float Hx = screenSize_.x, Hy = screenSize_.y;

    auto place = [&](const tv::ObjectRef& o, float x, float y) {
        if (o) o->setPosition({x, y, 0});
    };
    // A missing object counts as scale 0, so without a hoop secondPos lands exactly on the left
    // screen edge.
    auto sx = [](const tv::ObjectRef& o) { return o ? o->localScale().x : 0.0f; };
    auto sy = [](const tv::ObjectRef& o) { return o ? o->localScale().y : 0.0f; };

    place(rightWall, C.x + Hx + 0.75f * sx(rightWall), 0.71f);
    place(leftWall, C.x - Hx - 0.75f * sx(leftWall), 0.71f);
    place(hoop, C.x + Hx + forHoop * sx(hoop), 3.0f);
    // Mirrors the hoop about the camera: the hoop's scale, not secondPos's own.
    place(secondPos, C.x - Hx - forHoop * sx(hoop), 3.0f);
    place(topCollider, C.x, C.y + Hy + 0.5f * sy(topCollider));
    if (scoreText) {
        tv::Vec3 p = scoreText->position();
        // Counted in screen pixels, unlike the placements above: a width of 1080 gives x = 537. y
        // and z stay as they were.
        p.x = 0.5f * W - 3.0f;
        scoreText->setPosition(p);
    }
    if (scoreMode && twoHoopCh) {
        if (auto* box = twoHoopCh->get<tv::BoxCollider>()) box->size = {W / 626.0f, H / 649.0f};
        place(twoHoopCh, C.x, C.y - 0.75f * sy(twoHoopCh));
    }

    const float A = cam.aspect();
    bool matched = false;
    for (const AspectRow& row : kArrowHeights) {
        if (A == row.aspect) {
            place(player, C.x, row.arrowY);
            matched = true;
            break;
        }
    }
    // A 1080 x 2400 screen has aspect 0.45 and matches no row, so the arrow keeps its scene height
    // and the question shrinks to 0.9 of its scale.
    if (!matched && A <= kTallThreshold && scoreMode && rUSureTxt) {
        const tv::Vec3 s = rUSureTxt->localScale();
        rUSureTxt->setLocalScale({s.x * 0.9f, s.y * 0.9f, s.z * 0.9f});
    }
    // Read last, after the arrow may have moved: restsAtStart allows only float noise, so an
    // earlier reading would make a resting arrow seem in flight.
    if (player) playerTransform = player->position();
}

}  // namespace tolvane
