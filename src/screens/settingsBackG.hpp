#pragma once
#include <vector>

#include "platform/render/Image.hpp"
#include "platform/ui/Text.hpp"
#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"

namespace tv {
class Sprite;
}

namespace tolvane {

// Recolours the settings screen's texts, icons and cloud logo to suit the chosen
// backdrop, and marks the swatch of the backdrop chosen.
class settingsBackG : public tv::Behaviour {
public:
    void onUpdate() override;

    tv::Ref<tv::Text> t1, t2, t3, t4, t5, t6, t7, t8, t9;
    tv::Ref<tv::Image> cloudLogo;
    // White pictures (icons, sliders, the switch) inked as the texts are on Gray.
    std::vector<tv::Ref<tv::Image>> icons;
    // A mark on each swatch, shown on the chosen one.
    tv::ObjectRef grayMark, darkGrayMark;
    const tv::Sprite* white = nullptr;
    const tv::Sprite* gray = nullptr;
};

}  // namespace tolvane
