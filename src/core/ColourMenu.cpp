#include "core/ColourMenu.hpp"

#include "core/Adjust.hpp"
#include "core/ArrowRest.hpp"
#include "core/Catalog.hpp"
#include "platform/Engine.hpp"

namespace tolvane {

void ColourMenu::onStart() {
    aD = tv::findPartner<Adjust>(engine(), names::ScreenScaller);
    sr = object().getRef<tv::SpriteRenderer>();
    startLocation = aD ? aD->playerTransform : object().position();
}

void ColourMenu::show(const tv::Sprite* sprite) {
    if (!sr || engine().timeScale() != 1.0f || locked()) return;
    if (!restsAtStart(object().position(), startLocation)) return;
    sr->sprite = sprite;
}

}  // namespace tolvane
