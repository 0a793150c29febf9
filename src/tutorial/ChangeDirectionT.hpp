#pragma once
#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"

namespace tolvane {

class HoopMTutorial;

// Turns the tutorial hoop round when its trigger reaches a side boundary. It may sit
// on any of the hoop's objects; it always turns the hoop on "Hoop".
class ChangeDirectionT : public tv::Behaviour {
public:
    void onStart() override;
    void onTriggerEnter(tv::Collider& other) override;

private:
    tv::Ref<HoopMTutorial> hoop;
};

}  // namespace tolvane
