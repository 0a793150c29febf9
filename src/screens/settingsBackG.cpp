/*
 * Reads the stored backdrop choice every frame and applies it to the settings screen, so a change
 * shows without any notification.
 */
#include "screens/settingsBackG.hpp"

#include "core/Catalog.hpp"
#include "platform/world/Engine.hpp"
#include "platform/world/GameObject.hpp"

namespace tolvane {

void settingsBackG::onUpdate() {
    // Only the exact text "Gray" selects dark ink; a missing key or any other value counts as the
    // dark backdrop.
    const bool onGray = engine().store().getStringView(keys::Background, "DarkGray") == "Gray";
    const tv::Color ink = onGray ? tv::Color{46, 40, 40, 255} : tv::Color{255, 255, 255, 255};
    for (const tv::Ref<tv::Text>* t : {&t1, &t2, &t3, &t4, &t5, &t6, &t7, &t8, &t9})
        if (*t) (*t)->setColor(ink);
    if (cloudLogo) cloudLogo->sprite = onGray ? gray : white;
    // Dark on the light backdrop, so each control stands out at 3:1 or better.
    for (const tv::Ref<tv::Image>& i : icons)
        if (i) i->color = ink;
    if (grayMark) grayMark->setActive(onGray);
    // The two marks take opposite values, so one swatch at a time is marked.
    if (darkGrayMark) darkGrayMark->setActive(!onGray);
}

}  // namespace tolvane
