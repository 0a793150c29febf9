#include "play/ThrowArrow.hpp"

#include "core/Adjust.hpp"
#include "core/Catalog.hpp"
#include "platform/AudioSource.hpp"
#include "platform/Collider.hpp"
#include "platform/Engine.hpp"
#include "platform/GameObject.hpp"
#include "core/ArrowRest.hpp"
#include "play/ColorCollapse.hpp"
#include "play/HoopMovement.hpp"

namespace tolvane {

void ThrowArrow::onStart() {
    tv::Engine& e = engine();
    aD = tv::findPartner<Adjust>(e, names::ScreenScaller);
    startLocation = aD ? aD->playerTransform : object().position();
    hoopM = tv::findPartner<HoopMovement>(e, names::Hoop);
    judge = object().getRef<ColorCollapse>();
    topScreen = tv::findPartnerObject(e, names::TopScreen);
    touchLayer = false;
    speed = 25.0f;
}

void ThrowArrow::onUpdate() {
    if (hoopM && hoopM->entrance) return;
    tv::Engine& e = engine();
    if (e.input().touchCount() > 0) readTouch();
    if (isShot) object().translate({0, speed * e.deltaTime(), 0});

    const float y = object().position().y;
    if (top && y > top->position().y && !(judge && judge->hittedTop)) {
        isShot = false;
        object().setPosition(startLocation);
    }
    if (hoopM && hoopM->bottom && object().position().y <= hoopM->bottom->position().y) {
        const auto* effects = topScreen ? topScreen->get<tv::AudioSource>() : nullptr;
        if (!(effects && effects->isPlaying()) && judge) judge->loseGame = true;
    }
}

void ThrowArrow::readTouch() {
    tv::Engine& e = engine();
    touch = e.input().getTouch(0);
    const tv::Vec2 p = e.camera().screenToWorld({touch.position.x, touch.position.y, 0}).xy();
    const auto* area = backGround ? backGround->get<tv::BoxCollider>() : nullptr;
    // Any phase can shoot, so a finger held down fires once the arrow is back and the
    // hoop hittable; touchLayer keeps it to one shot per touch.
    if (!touchLayer && area && area->overlapPoint(p) && restsAtStart(object().position(), startLocation) &&
        hoopM && hoopM->canBeHitted && e.timeScale() == 1.0f) {
        isShot = true;
        touchLayer = true;
    }
    if (touch.phase == tv::TouchPhase::Ended) touchLayer = false;
}

}  // namespace tolvane
