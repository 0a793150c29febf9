#pragma once
#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"

namespace tolvane {

class HoopMovement;

// On a side post: turns its hoop back at a boundary, and while two hoops are in play
// slows both as the post crosses the slow-down zone, restoring the speeds it saved on
// the way out.
class changeDirection : public tv::Behaviour {
public:
    float saver1 = 0.0f;
    float saver2 = 0.0f;
    bool staying = false;

    void onStart() override;
    void onUpdate() override;
    void onTriggerEnter(tv::Collider& other) override;
    void onTriggerExit(tv::Collider& other) override;

private:
    tv::Ref<HoopMovement> hoopM;
};

}  // namespace tolvane
