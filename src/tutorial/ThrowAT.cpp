#include "tutorial/ThrowAT.hpp"

#include <cstdio>

#include "core/Adjust.hpp"
#include "core/ArrowMotion.hpp"
#include "core/ArrowRest.hpp"
#include "core/Catalog.hpp"
#include "platform/world/Engine.hpp"
#include "platform/world/GameObject.hpp"
#include "tutorial/GuideTexts.hpp"
#include "tutorial/HoopMTutorial.hpp"

namespace tolvane {

void ThrowAT::onStart() {
    tv::Engine& e = engine();
    // The fitted start position. It is taken from the fitting itself rather than from
    // the arrow, so it holds whichever start runs first, the hoop's lowering the arrow
    // for the entrance included.
    if (tv::Ref<Adjust> aD = tv::findPartner<Adjust>(e, names::ScreenScaller))
        startLocation = aD->playerTransform;
    else
        startLocation = object().position();
    hoop = tv::findPartnerObject(e, names::Hoop);
    hoopM = tv::findPartner<HoopMTutorial>(e, names::Hoop);
    effects_ = tv::findPartner<tv::AudioSource>(e, names::TopScreen);
    touchLayer = false;
    speed = ArrowMotion::kShotSpeed;
}

bool ThrowAT::rests() const { return restsAtStart(object().position(), startLocation); }

void ThrowAT::onUpdate() {
    tv::Engine& e = engine();
    char scale[32];
    std::snprintf(scale, sizeof scale, "%g", static_cast<double>(e.timeScale()));
    e.log().debug(scale);

    if (e.input().touchCount() > 0) readTouch();

    tv::GameObject& arrow = object();
    if (isShot) arrow.translate({0, speed * e.deltaTime(), 0});
    if (top && arrow.position().y > top->position().y) {
        isShot = false;
        arrow.setPosition(startLocation);
    }
    if (!hoopM || hoopM->entrance || !hoopM->bottom) return;
    // Only an arrow that fell after a wrong Colour gets down here; the restart waits
    // for the losing sound to end.
    const bool silent = !effects_ || !effects_->isPlaying();
    if (arrow.position().y <= hoopM->bottom->position().y && silent) e.loadScene(scenes::Tutorial);
}

void ThrowAT::readTouch() {
    tv::Engine& e = engine();
    touch = e.input().getTouch(0);
    const bool ready = !touchLayer && ArrowMotion::touchOnArea(e, touch.position, backGround) && rests() && hoop &&
                       hoop->position().x < object().position().x && e.timeScale() == 1.0f && hoopM;
    if (ready) {
        const std::string_view content = hoopM->guide();
        if (content == guide::TapToShoot || content == guide::MatchColours) {
            isShot = true;
            hoopM->showGuide(false);
            touchLayer = true;
        } else if (content == guide::TouchToStart) {
            hoopM->showGuide(true);
            hoopM->startAGame = true;
            isShot = false;
        }
    }
    if (touch.phase == tv::TouchPhase::Ended) touchLayer = false;
}

}  // namespace tolvane
