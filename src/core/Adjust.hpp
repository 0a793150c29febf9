#pragma once
#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"
#include "platform/world/Math.hpp"

namespace tolvane {

// Fits a play scene to the screen when it is created, before anything records a
// position: the walls, the top collider, the hoop and its mirror point stand at the
// screen's edges, and the arrow at the height that suits the screen's shape.
class Adjust : public tv::Behaviour {
public:
    tv::ObjectRef rightWall;
    tv::ObjectRef leftWall;
    tv::ObjectRef topCollider;
    tv::ObjectRef player;
    tv::ObjectRef hoop;
    tv::ObjectRef secondPos;
    tv::ObjectRef rUSureTxt;  // "ScoreMode" only
    tv::ObjectRef twoHoopCh;  // "ScoreMode" only; carries a box collider
    tv::ObjectRef scoreText;
    float forHoop = 0.0f;
    tv::Vec3 playerTransform{};
    tv::Vec3 cameraPos{};

    void onCreate() override;

    tv::Vec2 screenSize() const { return screenSize_; }

private:
    tv::Vec2 screenSize_{};
};

}  // namespace tolvane
