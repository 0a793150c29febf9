#pragma once
#include "core/ColourMenu.hpp"
#include "platform/world/Handle.hpp"

namespace tolvane {

class HoopMTutorial;

// The tutorial's colour menu: the shared six buttons, locked once the guide has shown
// its completion sentence.
class ChangeColorT : public ColourMenu {
public:
    void onStart() override;

protected:
    bool locked() const override;

private:
    tv::Ref<HoopMTutorial> hoopMT;
};

}  // namespace tolvane
