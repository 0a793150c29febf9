#pragma once
#include "platform/world/Component.hpp"

namespace tolvane {

// Keeps its object, and its sound, alive across scene loads and out of reach of the
// global audio pause (the music plays on while a run is paused).
class DontDestroy : public tv::Behaviour {
public:
    void onStart() override;
};

}  // namespace tolvane
