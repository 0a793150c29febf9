#pragma once
#include "core/ArrowMotion.hpp"
#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"
#include "platform/world/Input.hpp"
#include "platform/world/Math.hpp"

namespace tolvane {

class Adjust;
class ColorCollapse;
class HoopMovement;

// The launcher, on the arrow: a touch on the play area shoots the resting arrow
// straight up; past the top it comes back to its start position. An arrow that has
// fallen to the bottom line ends the run once the failure sound is over.
class ThrowArrow : public tv::Behaviour {
public:
    tv::ObjectRef backGround;  // carries the box collider of the touch area
    tv::ObjectRef top;
    float speed = ArrowMotion::kShotSpeed;  // world units per second
    tv::Vec3 startLocation{};
    bool isShot = false;
    bool touchLayer = false;  // the current touch has shot already

    void onStart() override;
    void onUpdate() override;

private:
    void readTouch();

    tv::Ref<Adjust> aD;
    tv::Ref<HoopMovement> hoopM;
    tv::Ref<ColorCollapse> judge_;
    tv::ObjectRef topScreen_;
    tv::Touch touch{};
};

}  // namespace tolvane
