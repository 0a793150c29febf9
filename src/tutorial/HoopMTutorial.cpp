#include "tutorial/HoopMTutorial.hpp"

#include <array>

#include "core/Adjust.hpp"
#include "core/ArrowMotion.hpp"
#include "core/Catalog.hpp"
#include "core/ColourMatch.hpp"
#include "core/ScreenExtent.hpp"
#include "platform/world/Engine.hpp"
#include "platform/world/GameObject.hpp"
#include "tutorial/ColorFade.hpp"
#include "tutorial/GuideTexts.hpp"

namespace tolvane {

void HoopMTutorial::onStart() {
    tv::Engine& e = engine();
    aD = tv::findPartner<Adjust>(e, names::ScreenScaller);
    sr = object().getRef<tv::SpriteRenderer>();
    fade_ = tv::findPartner<ColorFade>(e, names::TopScreen);
    left_ = tv::findPartnerObject(e, names::Left);

    secondTime = false;
    startAGame = false;
    time = 0;
    stopSwitching = false;
    ranger = 255;

    if (pauser) pauseLocation = pauser->position();
    if (aD)
        playerLocation = aD->playerTransform;
    else if (player)
        playerLocation = player->position();
    if (scoreText) scoreTextLocation = scoreText->position();

    const float H = static_cast<float>(e.screenHeight());
    distance = halfScreenInWorld(e).y;

    // Every load starts with the arrow half a screen low and the heads-up elements
    // off screen, so the scene opens with them moving into place.
    if (player) player->setPosition({playerLocation.x, playerLocation.y - distance, playerLocation.z});
    // Half the screen's height, not its width, to the left: the pause button starts
    // well off any phone screen.
    if (pauser) pauser->setPosition({pauseLocation.x - 0.5f * H, pauseLocation.y, pauseLocation.z});
    if (scoreText) scoreText->setPosition({scoreTextLocation.x, scoreTextLocation.y + 0.5f * H, scoreTextLocation.z});
    entrance = true;
}

void HoopMTutorial::onUpdate() {
    if (entrance)
        enter();
    else if (engine().timeScale() != 0.0f)
        drift();
}

// One fixed amount per drawn frame, also while paused.
void HoopMTutorial::enter() {
    if (scoreText && scoreText->position().y > scoreTextLocation.y) {
        scoreText->translate({0, -speed, 0});
        if (pauser) pauser->translate({speed, 0, 0});
        return;
    }
    if (scoreText) scoreText->setPosition(scoreTextLocation);
    if (pauser) pauser->setPosition(pauseLocation);
    if (ArrowMotion::riseIntoPlace(player, playerLocation, engine().fixedDeltaTime())) return;
    entrance = false;
}

void HoopMTutorial::drift() {
    const float f = engine().fixedDeltaTime();
    object().translate({-JumpForce * f, -turnDown * f, 0});
    // Only a hoop drifting left stops in front of the arrow: the respawned one passes
    // it on its way right and stops after a boundary has turned it.
    if (!player || JumpForce <= 0.0f || object().position().x > player->position().x) return;
    JumpForce = 0.0f;
    turnDown = 0.0f;
    if (secondTime) {
        if (fade_) fade_->startFading = true;
        setGuide(guide::MatchColours);
    }
    showGuide(true);
}

void HoopMTutorial::onFixedUpdate() {
    if (bottom && object().position().y < bottom->position().y) sinkBelowBottom();
    if (startAGame) handOver();
}

void HoopMTutorial::sinkBelowBottom() {
    if (!secondTime) {
        showGuide(false);
        if (respawnLeft) object().setPosition(respawnLeft->position());
        ChooseColor();
        JumpForce = -5.0f;
        turnDown = 0.625f;
        secondTime = true;
        return;
    }
    // The second hoop stays below the line while the completion is counted down.
    JumpForce = 0.0f;
    turnDown = 0.0f;
    if (guide() == guide::TouchToStart) return;
    const int n = ++time;
    if (n >= limit - 60 && n < limit + 70) {
        setGuide(guide::Completed);
        if (player)
            if (auto* arrow = player->get<tv::SpriteRenderer>()) arrow->sprite = blackPlayer;
        stopSwitching = true;
    } else if (n >= limit + 70) {
        setGuide(guide::TouchToStart);
    }
}

void HoopMTutorial::handOver() {
    if (ranger >= 15) ranger = static_cast<std::uint8_t>(ranger - 15);
    if (guidingTxt) guidingTxt->setColor({192, 190, 190, ranger});
    if (secondText) secondText->setColor({50, 50, 50, ranger});
    if (scoreText) scoreText->translate({0, speed, 0});
    if (pauser) pauser->translate({-speed, 0, 0});
    // Without a marker the fade alone decides; the tutorial must still be able to end.
    const bool pastLeft = !pauser || !left_ || pauser->position().x < left_->position().x;
    if (pastLeft && ranger == 0) {
        startAGame = false;
        engine().store().setInt(keys::CameFromTuto, 1);
        engine().loadScene(scenes::ScoreMode);
    }
}

void HoopMTutorial::ChooseColor() {
    // Black is the first hoop's Colour; the lesson always asks for another one.
    randomColor = engine().random().range(2, 6);
    if (sr) sr->sprite = hoopSprite(*this, randomColor);
}

void HoopMTutorial::showGuide(bool shown) {
    if (guidingTxt) guidingTxt->object().setActive(shown);
}

void HoopMTutorial::setGuide(std::string_view content) {
    if (guidingTxt) guidingTxt->setText(content);
}

std::string_view HoopMTutorial::guide() const {
    return guidingTxt ? std::string_view(guidingTxt->text()) : std::string_view();
}

}  // namespace tolvane
