#include "tutorial/ColorFade.hpp"

namespace tolvane {

void ColorFade::onStart() {
    ranger = 1;
    startFading = false;
    down = false;
}

void ColorFade::onFixedUpdate() {
    if (!startFading) return;
    // Up in steps of 2 from 1 to 255 and back: the alpha stays odd, so it meets both
    // ends exactly and never wraps.
    if (ranger == 255 || down) {
        down = true;
        ranger = static_cast<std::uint8_t>(ranger - 2);
        if (ranger == 1) down = false;
    } else {
        ranger = static_cast<std::uint8_t>(ranger + 2);
    }
    if (im) im->color = tv::Color{255, 254, 0, ranger};
}

}  // namespace tolvane
