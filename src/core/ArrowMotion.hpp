#pragma once
#include "platform/world/Handle.hpp"
#include "platform/world/Math.hpp"

namespace tv {
class Engine;
}

namespace tolvane {

// What the scored run's arrow and the tutorial's do alike.
struct ArrowMotion {
    // The speed a shot sets the arrow flying at, in world units per second.
    static constexpr float kShotSpeed = 25.0f;

    // A touch at these screen pixels lies on the touch area (the object carrying its
    // box collider) and not on a control's hit area (a press near the pause button
    // pauses, it does not shoot); false without one.
    static bool touchOnArea(tv::Engine& engine, tv::Vec2 touchPx, const tv::ObjectRef& area);

    // One drawn frame of the arrow's rise into its start place as a scene opens: 8
    // world units per second of fixed step, then put exactly there. True while it
    // still rises.
    static bool riseIntoPlace(const tv::ObjectRef& arrow, tv::Vec3 place, float fixedStep);

    // One fixed step of an arrow shot with a wrong Colour: it brakes until it stands,
    // is no longer shot, and after kWrongFallAt stopped steps falls. True on the step
    // it should start to fall.
    static constexpr float kWrongBrake = 3.0f;  // world units per second, each step
    static constexpr int kWrongFallAt = 10;     // stopped steps before the fall
    static bool brakeAfterWrongColour(float& speed, bool& isShot, int& stoppedSteps);
};

}  // namespace tolvane
