#pragma once
#include "platform/ui/Text.hpp"
#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"

namespace tolvane {

// Mirrors one text into another (a drop shadow, a second label) and shows the copy
// exactly when the original's own active flag is on.
class UpdateTxt : public tv::Behaviour {
public:
    void onUpdate() override;

    tv::Ref<tv::Text> t1;
    tv::Ref<tv::Text> t2;
};

}  // namespace tolvane
