#pragma once
#include <cstdint>

#include "platform/render/Image.hpp"
#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"

namespace tolvane {

// Pulses one image in yellow while the colour lesson waits for the player, so the eye
// goes to the colour menu.
class ColorFade : public tv::Behaviour {
public:
    tv::Ref<tv::Image> im;
    bool startFading = false;

    void onStart() override;
    void onFixedUpdate() override;

    std::uint8_t alpha() const { return ranger; }

private:
    std::uint8_t ranger = 1;
    bool down = false;
};

}  // namespace tolvane
