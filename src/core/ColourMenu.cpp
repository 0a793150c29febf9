/*
 * Keeps the arrow's Colour in the renderer's sprite alone: shownColour turns it back into an
 * index, from which onUpdate sets the marks and picks the button a key press clicks. The ChangeTo
 * methods all end in show, which decides whether the sprite may change.
 */
#include "core/ColourMenu.hpp"

#include "core/Adjust.hpp"
#include "core/ArrowRest.hpp"
#include "core/Catalog.hpp"
#include "platform/world/Engine.hpp"
#include "platform/world/GameObject.hpp"

namespace tolvane {

void ColourMenu::onStart() {
    aD = tv::findPartner<Adjust>(engine(), names::ScreenScaller);
    sr = object().getRef<tv::SpriteRenderer>();
    startLocation = aD ? aD->playerTransform : object().position();
}

void ColourMenu::onUpdate() {
    const int shown = shownColour();
    for (std::size_t i = 0; i < chosenMarks.size(); ++i)
        if (chosenMarks[i]) chosenMarks[i]->setActive(static_cast<int>(i) == shown);
    const tv::Input& in = engine().input();
    if (in.keyboardInUse() != hintsShown_) {
        hintsShown_ = in.keyboardInUse();
        for (tv::ObjectRef& h : keyHints)
            if (h) h->setActive(hintsShown_);
    }
    const int step = in.keyPressed(tv::Key::Next) ? 1 : in.keyPressed(tv::Key::Previous) ? -1 : 0;
    if (step == 0) return;
    const int n = static_cast<int>(buttons.size());
    const int at = shown;
    // Adding n keeps the remainder from going negative: from 0, previous gives 5; from 5, next
    // gives 0. With no known Colour shown, either key picks button 0.
    const tv::Button* b = buttons[static_cast<std::size_t>(at < 0 ? 0 : (at + step + n) % n)].get();
    // The marks were set before this click, so a Colour it changes is marked on the next update.
    if (b && b->interactable && b->object().activeInHierarchy()) b->click();
}

int ColourMenu::shownColour() const {
    if (!sr) return -1;
    const tv::Sprite* inOrder[] = {black, blue, red, orange, purple, green};
    for (int i = 0; i < 6; ++i)
        if (sr->sprite == inOrder[i]) return i;
    return -1;
}

void ColourMenu::show(const tv::Sprite* sprite) {
    if (!sr || engine().timeScale() != 1.0f || locked()) return;
    // An arrow in flight keeps its Colour.
    if (!restsAtStart(object().position(), startLocation)) return;
    sr->sprite = sprite;
}

}  // namespace tolvane
