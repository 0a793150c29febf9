#pragma once
#include "core/ArrowMotion.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"
#include "platform/world/Input.hpp"
#include "platform/world/Math.hpp"

namespace tolvane {

class HoopMTutorial;

// The tutorial's launcher. A tap on the play area shoots the arrow or starts the
// hand-over, as the guide text says; the arrow comes back once past the top, and an
// arrow that has dropped to the bottom line restarts the tutorial.
class ThrowAT : public tv::Behaviour {
public:
    tv::ObjectRef backGround;  // carries the box collider of the touch area
    tv::ObjectRef top;
    float speed = ArrowMotion::kShotSpeed;  // world units per second of scaled time
    tv::Vec3 startLocation{};
    bool isShot = false;
    bool touchLayer = false;  // the current touch has fired; cleared when it ends

    void onStart() override;
    void onUpdate() override;

    bool rests() const;

private:
    void readTouch();

    tv::ObjectRef hoop;
    tv::Ref<HoopMTutorial> hoopM;
    tv::Ref<tv::AudioSource> effects_;
    tv::Touch touch;
};

}  // namespace tolvane
