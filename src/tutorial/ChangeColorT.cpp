#include "tutorial/ChangeColorT.hpp"

#include "core/Adjust.hpp"
#include "core/Catalog.hpp"
#include "platform/Engine.hpp"
#include "platform/GameObject.hpp"
#include "core/ArrowRest.hpp"
#include "tutorial/GuideTexts.hpp"
#include "tutorial/HoopMTutorial.hpp"

namespace tolvane {

void ChangeColorT::onStart() {
    tv::Engine& e = engine();
    aD = tv::findPartner<Adjust>(e, names::ScreenScaller);
    hoopMT = tv::findPartner<HoopMTutorial>(e, names::Hoop);
    sr = object().getRef<tv::SpriteRenderer>();
    startLocation = aD ? aD->playerTransform : object().position();
}

void ChangeColorT::show(const tv::Sprite* sprite) {
    if (!sr || !restsAtStart(object().position(), startLocation)) return;
    if (engine().timeScale() != 1.0f || (hoopMT && hoopMT->stopSwitching)) return;
    sr->sprite = sprite;
}

}  // namespace tolvane
