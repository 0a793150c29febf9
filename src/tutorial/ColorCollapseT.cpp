/*
 * Judges the arrow's flight when it touches the hoop and answers with guide text, sound and hoop
 * motion. A match on the first hoop lets it sink, which brings the second; a match on the second
 * leads to the completion countdown. A mismatch sets wrongColor, and the fixed updates then brake
 * the arrow.
 */
#include "tutorial/ColorCollapseT.hpp"

#include <array>

#include "core/ArrowMotion.hpp"
#include "core/Catalog.hpp"
#include "core/ColourMatch.hpp"
#include "core/StoredVolume.hpp"
#include "platform/world/Collider.hpp"
#include "platform/world/Engine.hpp"
#include "platform/world/GameObject.hpp"
#include "tutorial/ChangeColorT.hpp"
#include "tutorial/ColorFade.hpp"
#include "tutorial/GuideTexts.hpp"
#include "tutorial/HoopMTutorial.hpp"
#include "tutorial/ThrowAT.hpp"

namespace tolvane {

void ColorCollapseT::onStart() {
    tv::Engine& e = engine();
    // Every load starts running, as a scored run does: a pause clicked on the frame a
    // wrong Colour restarts the tutorial would otherwise freeze the new one under a
    // pause button that shows it running.
    e.setTimeScale(1.0f);
    e.audio().setPaused(false);
    if (audMix)
        audMix->setFloat(mixer::MusicVol, tv::volumeToDecibels(storedVolume(e.store(), keys::EffectVolume, 1.0f)));
    tA = object().getRef<ThrowAT>();
    changeC = object().getRef<ChangeColorT>();
    hoopM = tv::findPartner<HoopMTutorial>(e, names::Hoop);
    fade_ = tv::findPartner<ColorFade>(e, names::TopScreen);
    effects_ = tv::findPartner<tv::AudioSource>(e, names::TopScreen);
    time2 = 0;
    wrongColor = false;
}

void ColorCollapseT::onTriggerEnter(tv::Collider& other) {
    const std::string& tag = other.object().tag();
    // After a mismatch wrongColor stays set, so another collider met by the same flight cannot
    // change the verdict.
    if (!tA || !hoopM || tA->rests() || wrongColor) return;
    if (tag != tags::Center && tag != tags::Circle) return;
    hoopM->showGuide(true);
    if (!ColorMatch()) {
        hoopM->setGuide(guide::WrongColour);
        Loose();
        return;
    }
    play(success);
    // With no sideways force drift() lowers the hoop straight down until it passes bottom, where
    // sinkBelowBottom() takes over.
    hoopM->JumpForce = 0.0f;
    hoopM->turnDown = 8.0f;
    if (!hoopM->secondTime) {
        hoopM->setGuide(guide::Great);
        return;
    }
    hoopM->setGuide(guide::Excellent);
    if (fade_) fade_->startFading = false;
    if (tv::ObjectRef stroke = engine().world().find(names::Stroke)) engine().world().destroy(stroke);
}

// Without a colour menu on this object nothing matches, so a judged hit counts as wrong.
bool ColorCollapseT::ColorMatch() const { return changeC && hoopM && coloursMatch(*changeC, *hoopM); }

void ColorCollapseT::Loose() {
    wrongColor = true;
    play(loser);
}

void ColorCollapseT::play(const tv::AudioClip* clip) {
    if (!effects_) return;
    effects_->clip = clip;
    effects_->play();
}

void ColorCollapseT::onFixedUpdate() {
    if (!wrongColor || !tA) return;
    // The body turns Dynamic only when the brake returns true; time2 carries its count between
    // steps.
    if (ArrowMotion::brakeAfterWrongColour(tA->speed, tA->isShot, time2))
        if (auto* body = object().get<tv::Rigidbody>()) body->bodyType = tv::Rigidbody::Type::Dynamic;
}

}  // namespace tolvane
