/*
 * Each update re-reads the stored background choice and sets one of two sprites; anything but
 * "Gray", even unset, gives darkGray.
 */
#include "screens/BackgroundPasser.hpp"

#include "core/Catalog.hpp"
#include "platform/world/Engine.hpp"

namespace tolvane {

void BackgroundPasser::onUpdate() {
    if (tv::Ref<tv::Image> found = engine().world().findComponent<tv::Image>(names::MiniBackG)) backGround = found;
    if (!backGround) return;
    backGround->sprite = engine().store().getStringView(keys::Background, "DarkGray") == "Gray" ? gray : darkGray;
}

}  // namespace tolvane
