/*
 * Changes the arrow's sprite, but only at normal time scale and while it rests at its start place,
 * so a shot keeps its colour.
 */
#include "play/ChangeColor.hpp"

#include "core/Adjust.hpp"
#include "core/Catalog.hpp"
#include "platform/Engine.hpp"
#include "platform/SpriteRenderer.hpp"
#include "core/ArrowRest.hpp"

namespace tolvane {

void ChangeColor::onStart() {
    aD = tv::findPartner<Adjust>(engine(), names::ScreenScaller);
    sr = object().getRef<tv::SpriteRenderer>();
    // Without Adjust, the position at start serves.
    startLocation = aD ? aD->playerTransform : object().position();
}

void ChangeColor::show(const tv::Sprite* sprite) {
    if (!sr || engine().timeScale() != 1.0f) return;
    if (!restsAtStart(object().position(), startLocation)) return;
    sr->sprite = sprite;
}

}  // namespace tolvane
