/*
 * Stateless steps of the arrow's motion: speed, flags and counters belong to the caller and change
 * through references.
 */
#include "core/ArrowMotion.hpp"

#include "platform/world/Collider.hpp"
#include "platform/world/Engine.hpp"
#include "platform/world/GameObject.hpp"

namespace tolvane {

bool ArrowMotion::touchOnArea(tv::Engine& engine, tv::Vec2 touchPx, const tv::ObjectRef& area) {
    const auto* box = area ? area->get<tv::BoxCollider>() : nullptr;
    return box && box->overlapPoint(engine.camera().screenToWorld({touchPx.x, touchPx.y, 0}).xy()) &&
           !engine.onControl(touchPx);
}

bool ArrowMotion::riseIntoPlace(const tv::ObjectRef& arrow, tv::Vec3 place, float fixedStep) {
    if (!arrow) return false;
    // The last step may overshoot; the next call then sets the exact place and returns false.
    if (arrow->position().y < place.y) {
        arrow->translate({0, 8.0f * fixedStep, 0});
        return true;
    }
    arrow->setPosition(place);
    return false;
}

bool ArrowMotion::brakeAfterWrongColour(float& speed, bool& isShot, int& stoppedSteps) {
    speed -= kWrongBrake;
    if (speed > 0.0f) return false;
    isShot = false;
    // Equality makes this true once. From speed 25 the ninth step is the first stopped one, so the
    // fall starts on the eighteenth.
    return ++stoppedSteps == kWrongFallAt;
}

}  // namespace tolvane
