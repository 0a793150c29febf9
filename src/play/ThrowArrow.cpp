/*
 * Turns touches into shots and moves the arrow while isShot is set. After the entrance, onUpdate
 * lets readTouch start a shot, moves the arrow and then checks both ends of its path. Past the top
 * it returns to startLocation, unless the judge has hittedTop set; at the bottom line the judge is
 * told of the loss.
 */
#include "play/ThrowArrow.hpp"

#include "core/Adjust.hpp"
#include "core/ArrowMotion.hpp"
#include "core/ArrowRest.hpp"
#include "core/Catalog.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/world/Engine.hpp"
#include "platform/world/GameObject.hpp"
#include "play/ColorCollapse.hpp"
#include "play/HoopMovement.hpp"

namespace tolvane {

void ThrowArrow::onStart() {
    tv::Engine& e = engine();
    aD = tv::findPartner<Adjust>(e, names::ScreenScaller);
    startLocation = aD ? aD->playerTransform : object().position();
    hoopM = tv::findPartner<HoopMovement>(e, names::Hoop);
    judge_ = object().getRef<ColorCollapse>();
    topScreen_ = tv::findPartnerObject(e, names::TopScreen);
    touchLayer = false;
    speed = ArrowMotion::kShotSpeed;
}

void ThrowArrow::onUpdate() {
    if (hoopM && hoopM->entrance) return;
    tv::Engine& e = engine();
    if (e.input().touchCount() > 0) readTouch();
    if (isShot) object().translate({0, speed * e.deltaTime(), 0});

    const float y = object().position().y;
    if (top && y > top->position().y && !(judge_ && judge_->hittedTop)) {
        isShot = false;
        object().setPosition(startLocation);
    }
    // The position is read afresh because the return to the start may just have changed it. With
    // no effects source to wait for, the loss is flagged at once.
    if (hoopM && hoopM->bottom && object().position().y <= hoopM->bottom->position().y) {
        const auto* effects = topScreen_ ? topScreen_->get<tv::AudioSource>() : nullptr;
        if (!(effects && effects->isPlaying()) && judge_) judge_->loseGame = true;
    }
}

void ThrowArrow::readTouch() {
    tv::Engine& e = engine();
    touch = e.input().getTouch(0);
    // Any phase can shoot, so a finger held down fires once the arrow is back and the
    // hoop hittable; touchLayer keeps it to one shot per touch.
    if (!touchLayer && ArrowMotion::touchOnArea(e, touch.position, backGround) &&
        restsAtStart(object().position(), startLocation) && hoopM && hoopM->canBeHitted && e.timeScale() == 1.0f) {
        isShot = true;
        touchLayer = true;
    }
    // Cleared after the shot test, so a touch that has already fired cannot fire again on the
    // frame it ends.
    if (touch.phase == tv::TouchPhase::Ended) touchLayer = false;
}

}  // namespace tolvane
