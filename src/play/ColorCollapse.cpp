/*
 * Contacts and their consequences are split in two. onTriggerEnter decides what a contact means,
 * adds points or sets a failure flag, and records the cause; onFixedUpdate then reads those flags
 * step by step to move the arrow, raise the gain text and stop the timer. Once loseGame is set, it
 * also stores the result and asks for the lose screen. A failure closes further scoring through
 * inPlay, and the first cause recorded is the one that is kept.
 */
#include "play/ColorCollapse.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/ArrowMotion.hpp"
#include "core/ArrowRest.hpp"
#include "core/Buzz.hpp"
#include "core/Catalog.hpp"
#include "core/ColourMatch.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/ui/Text.hpp"
#include "platform/world/Collider.hpp"
#include "platform/world/Engine.hpp"
#include "platform/world/GameObject.hpp"
#include "play/ChangeColor.hpp"
#include "play/HoopMovement.hpp"
#include "play/ThrowArrow.hpp"
#include "play/TimerManager.hpp"

namespace tolvane {

namespace {

constexpr int kCheerFrom = 7;  // the cheer draw starts at this score
constexpr int kTopHang = 50;   // fixed steps a top hit hangs before it falls

// The shortest text that reads back as v, whole numbers without an exponent. Written
// out rather than std::to_chars, which the browser build's library lacks for floats.
std::string floatText(float v) {
    char buf[32];
    if (v == std::trunc(v) && std::fabs(v) < 1e9f) {
        std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(v));
        return buf;
    }
    // Nine significant digits are enough for any finite float to read back exactly. 2.5 fails with
    // one digit and stops at two, giving "2.5".
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
        if (std::strtof(buf, nullptr) == v) break;
    }
    return buf;
}

}  // namespace

void ColorCollapse::onStart() {
    tv::Engine& e = engine();
    tM = tv::findPartner<TimerManager>(e, names::TimerManager);
    changeC = object().getRef<ChangeColor>();
    // hoopM is the hoop held in enemy, which scoring and difficulty act on; mainHoop_ is looked up
    // by name and may be another component.
    hoopM = enemy ? enemy->getRef<HoopMovement>() : tv::Ref<HoopMovement>();
    mainHoop_ = tv::findPartner<HoopMovement>(e, names::Hoop);
    tA = object().getRef<ThrowArrow>();
    formerScore = score;
    ohYeah = tv::findPartnerObject(e, names::OhYeah);
    top = tv::findPartnerObject(e, names::TopScreen);
    // Remembered so that onFixedUpdate can put the gain text back after its rise.
    firstPos = plusTxt ? plusTxt->object().position() : tv::Vec3{};
    time = time2 = time3 = 0;
    alreadyHappened = plus = center = loseGame = hittedSide = hittedTop = wrongColor = false;
    cause_ = LossCause::Unknown;
    lossFelt_ = false;
    if (plusTxt) plusTxt->setText("+1");
    if (top)
        if (auto* fx = top->get<tv::AudioSource>()) fx->volume = 0.8f;
    perfectCount = 0.0f;
}

void ColorCollapse::onUpdate() {
    if (!tst) return;
    // Written out only when the count changed or the text no longer shows it: the
    // count moves a few times a run, and formatting a float costs more than the rest
    // of the judge's frame.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &perfectCount, sizeof bits);  // -0 and 0 read differently
    // shownPerfectBits_ starts empty and an empty optional equals no value, so the first update
    // writes the text.
    if (bits == shownPerfectBits_ && tst->text() == shownPerfect_) return;
    shownPerfect_ = floatText(perfectCount);
    shownPerfectBits_ = bits;
    tst->setText(shownPerfect_);
}

bool ColorCollapse::ColorMatch() const { return changeC && hoopM && coloursMatch(*changeC, *hoopM); }

void ColorCollapse::onTriggerEnter(tv::Collider& other) {
    // Contacts made while the arrow rests at its start position do not count.
    if (tA && restsAtStart(object().position(), tA->startLocation)) return;
    const std::string& tag = other.object().tag();
    if (tag == tags::Center && inPlay()) {
        centreRule();
    } else if (tag == tags::Circle && inPlay()) {
        ringRule();
    } else if ((tag == tags::SideHoop || tag == tags::SideHoop2) && inPlay() && hoopM && hoopM->canBeHitted) {
        hittedSide = true;
        failed(LossCause::SidePost);
        playEffect(hitSide);
    } else if (tag == tags::Top && mainHoop_ && mainHoop_->JumpForce != 0.0f) {
        playEffect(hitTop);
        hittedTop = true;
        failed(LossCause::TopOfScreen);
    }
}

void ColorCollapse::centreRule() {
    if (!ColorMatch()) {
        Loose();
        return;
    }
    // hoopM needs no test here or in ringRule, because ColorMatch is false when it is empty.
    hoopM->JumpForce = 0.0f;
    hoopM->jmpF2 = 0.0f;
    center = true;
    if (enemy) {
        const tv::Vec3 h = enemy->position();
        // Lines the hoop up with the arrow sideways, keeping its height and depth.
        enemy->setPosition({object().position().x, h.y, h.z});
    }
    if (hoopM->secondHoopEnter) {
        perfectCount += 0.5f;
        showGain("+4");
        playCheer();
    } else {
        perfectCount += 1.0f;
        showGain("+2");
    }
    // The centre and the ring each add one point, so a shot that touches both scores 2.
    ++score;
    if (score >= kCheerFrom) {
        // Both ends are included, so one draw in three is lucky. The draw takes a number from the
        // engine's generator, so adding or moving one shifts the later draws of a seeded run.
        rnd = engine().random().range(1, 3);
        if (rnd == 1) {
            // Every other lucky draw cheers, so the cheer stays a treat.
            if (alreadyHappened) {
                alreadyHappened = false;
            } else {
                playCheer();
                alreadyHappened = true;
            }
        }
    }
}

void ColorCollapse::ringRule() {
    if (!ColorMatch()) {
        Loose();
        return;
    }
    // After a centre hit the text already set by centreRule stays. plus below is what makes
    // onFixedUpdate show it and start its rise.
    if (!center) showGain(hoopM->secondHoopEnter ? "+2" : "+1");
    plus = true;
    ++score;
    playEffect(success);
    buzz(engine(), kPointBuzzMs);
    // The side post rule tests this flag, so brushing a post after scoring is no longer a failure.
    hoopM->canBeHitted = false;
    hoopM->JumpForce = 0.0f;
    hoopM->jmpF2 = 0.0f;
    hoopM->turnDown = 8.0f;
}

void ColorCollapse::onFixedUpdate() {
    tv::Engine& e = engine();
    if (scoreText) scoreText->setText(std::to_string(score));

    // Measured from the score at the last raise, not from multiples of five: a raise at 6 puts the
    // next at 11. From 70 on the step shrinks from 0.5 to 0.1.
    if (score - formerScore >= 5 && hoopM) {
        formerScore = score;
        const float step = score >= 70 ? 0.1f : 0.5f;
        hoopM->start += step;
        hoopM->end += step;
    }

    if (loseGame) {
        if (!lossFelt_) buzz(e, kLossBuzzMs);
        lossFelt_ = true;
        // Asked again on every step until the new scene replaces this one.
        e.store().setInt(keys::Score, score);
        e.store().setString(keys::Time, timer ? timer->text() : std::string());
        e.store().setInt(keys::LossCause, static_cast<int>(lossCause()));
        e.loadScene(scenes::LoseScreen);
    }

    // The order of these branches is a priority: a side hit wins over a top hit, that over a wrong
    // colour, and the gain text moves only when none of them is set.
    if (hittedSide) {
        if (tA) tA->isShot = false;
        drop();
        object().rotate(rotationS);
        if (tM) tM->count = false;
    } else if (hittedTop) {
        if (tA) tA->isShot = false;
        if (tM) tM->count = false;
        // The count goes up before the test, so the arrow starts to fall and turn on the 50th
        // step.
        if (++time >= kTopHang) {
            drop();
            object().rotate(rotationS);
        }
    } else if (wrongColor) {
        if (tA && ArrowMotion::brakeAfterWrongColour(tA->speed, tA->isShot, time2)) drop();
        if (tM) tM->count = false;
    } else if (plus && plusTxt) {
        tv::GameObject& gain = plusTxt->object();
        gain.setActive(true);
        gain.translate({0, speed, 0});
        // With a limit of 20 the text rises for 20 steps, 20 times speed in all, then hides and
        // returns to firstPos for the next gain.
        if (++time3 == limit) {
            gain.setActive(false);
            gain.setPosition(firstPos);
            time3 = 0;
            plus = false;
        }
    }

    if (top) {
        const auto* fx = top->get<tv::AudioSource>();
        // Undoes the quieter music set by Loose once the losing sound has ended. Testing loser as
        // well keeps a source without a clip from matching an unset loser.
        if (fx && fx->clip == loser && loser && !fx->isPlaying()) setMusicVolume(1.0f);
    }
}

void ColorCollapse::Loose() {
    wrongColor = true;
    // Prefers the hoop found by name and falls back to the enemy's; with neither, the cause is a
    // plain wrong colour.
    const HoopMovement* hoop = mainHoop_ ? mainHoop_.get() : hoopM.get();
    failed(hoop && hoop->changedInFlight ? LossCause::ChangedInFlight : LossCause::WrongColour);
    setMusicVolume(0.5f);
    if (!top) return;
    if (auto* fx = top->get<tv::AudioSource>()) {
        fx->clip = loser;
        fx->volume = 1.0f;
        fx->play();
    }
}

void ColorCollapse::failed(LossCause why) {
    // Unknown doubles as "no failure yet", so later calls change nothing.
    if (cause_ == LossCause::Unknown) cause_ = why;
}

void ColorCollapse::playEffect(const tv::AudioClip* clip) {
    if (!top) return;
    if (auto* fx = top->get<tv::AudioSource>()) {
        fx->clip = clip;
        fx->play();
    }
}

void ColorCollapse::playCheer() {
    if (!ohYeah) return;
    if (auto* cheer = ohYeah->get<tv::AudioSource>()) cheer->play();
}

void ColorCollapse::drop() {
    // A dynamic body is moved by the physics step. Callers repeat this on successive steps, which
    // just sets the same type again.
    if (auto* body = object().get<tv::Rigidbody>()) body->bodyType = tv::Rigidbody::Type::Dynamic;
}

void ColorCollapse::setMusicVolume(float v) {
    // Looked up by name on each call; lookups see active objects only, so without an active music
    // object nothing changes.
    tv::ObjectRef music = engine().world().find(names::MusicManager);
    if (!music) return;
    if (auto* source = music->get<tv::AudioSource>()) source->volume = v;
}

void ColorCollapse::showGain(const char* text) {
    if (plusTxt) plusTxt->setText(text);
}

}  // namespace tolvane
