#pragma once
#include "platform/ui/Button.hpp"
#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"

namespace tolvane {

// Scrolls the credits up, faster once the last lines come, and starts them over once
// the maker's line has passed the top.
class creditsMover : public tv::Behaviour {
public:
    void onStart() override;
    void onUpdate() override;

    void ReturnHome();

    tv::ObjectRef allCreditTexts;  // the container that moves
    tv::ObjectRef quenbyInc;       // the last line, the maker's
    tv::ObjectRef top;             // marker at the top edge
    tv::ObjectRef oneBeforeLast;
    tv::Ref<tv::Button> homeBtn;
    float speed = 0;  // per frame, not per second: the scroll follows the frame rate
};

}  // namespace tolvane
