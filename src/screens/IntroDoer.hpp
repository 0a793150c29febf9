#pragma once
#include <cstdint>

#include "platform/render/Image.hpp"
#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"

namespace tolvane {

// The opening logo: fades in over fixed steps, then leads to the main menu; a tap, a
// click or a key goes there at once. It also leaves the once-per-launch sign-in
// pending for the menu.
class IntroDoer : public tv::Behaviour {
public:
    void onStart() override;
    void onUpdate() override;
    void onFixedUpdate() override;

    int limit = 0;  // fixed steps the logo stays
    tv::Ref<tv::Image> logo;

private:
    int time = 0;
    std::uint8_t bb = 0;  // the logo's alpha; stops at 254
};

}  // namespace tolvane
