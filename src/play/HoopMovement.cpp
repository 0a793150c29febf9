/*
 * Takes the hoop through a run. onStart notes where the display and the arrow belong and shifts
 * them away, and runEntrance brings them back before drift may move anything. Once the hoop is
 * under the bottom line, JumpForce decides: nonzero flags the loss on the judge, zero leads to
 * respawn, which draws speed, side and Colour anew. Beside this, onFixedUpdate counts fixed steps
 * and changes the Colour while mixColors is set. JumpForce and jmpF2 are shared with
 * changeDirection, which turns and slows them.
 */
#include "play/HoopMovement.hpp"

#include <array>
#include <string>
#include <vector>

#include "core/Adjust.hpp"
#include "core/ArrowMotion.hpp"
#include "core/ArrowRest.hpp"
#include "core/Catalog.hpp"
#include "core/ColourMatch.hpp"
#include "core/ScoreText.hpp"
#include "core/ScreenExtent.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/ui/Text.hpp"
#include "platform/world/Engine.hpp"
#include "platform/world/GameObject.hpp"
#include "play/ChangeColor.hpp"
#include "play/ColorCollapse.hpp"
#include "play/HoopFlash.hpp"
#include "play/ThrowArrow.hpp"
#include "play/changeDirection.hpp"

namespace tolvane {

namespace {

// Colour mixing: the first change after this many fixed steps, then one every kLaterLimit.
constexpr int kFirstLimit = 50;
constexpr int kLaterLimit = 150;

void clearStaying(tv::Engine& e, const char* tag) {
    std::vector<tv::ObjectRef> posts;
    e.world().findAllWithTag(tag, posts);
    for (const tv::ObjectRef& p : posts)
        if (auto* cd = p->get<changeDirection>()) cd->staying = false;
}

}  // namespace

const tv::Sprite* HoopMovement::circle(int colour) const { return hoopSprite(*this, colour); }

void HoopMovement::onStart() {
    tv::Engine& e = engine();
    sideHoop = e.world().findWithTag(tags::SideHoop);
    sideHoop2 = e.world().findWithTag(tags::SideHoop2);
    aD = tv::findPartner<Adjust>(e, names::ScreenScaller);
    sr = object().getRef<tv::SpriteRenderer>();
    judge_ = tv::findPartner<ColorCollapse>(e, names::Player);

    if (hoop2 && resPawnLeft) hoop2->setPosition(resPawnLeft->position());
    startPos = object().position();
    mixColors = false;
    secondHoopEnter = false;
    changedInFlight = false;
    canBeHitted = true;
    time = 0;
    once = 0;
    jmpF2 = JumpForce;

    auto home = [](const tv::ObjectRef& o) { return o ? o->position() : tv::Vec3{}; };
    // Read before anything is shifted: runEntrance slides back towards these places and at the end
    // sets them exactly.
    pauseLocation = home(pauser);
    timerLocation = home(timer);
    perfectLocation = home(perfect);
    scoreTextLocation = home(scoreText);
    playerLocation = aD ? aD->playerTransform : home(player);

    const float H = static_cast<float>(e.screenHeight());
    distance = halfScreenInWorld(e).y;

    // The arrow is lowered only when the stored flag is 0 or unset; otherwise it begins the
    // entrance where it stands.
    if (e.store().getInt(keys::CameFromTuto, 0) == 0 && player)
        player->setPosition({playerLocation.x, playerLocation.y - distance, playerLocation.z});

    // Every offset is half the screen's height, the sideways ones too.
    const float off = 0.5f * H;
    auto put = [](const tv::ObjectRef& o, tv::Vec3 p) {
        if (o) o->setPosition(p);
    };
    put(pauser, pauseLocation - tv::Vec3{off, 0, 0});
    put(perfect, perfectLocation - tv::Vec3{off, 0, 0});
    put(timer, timerLocation + tv::Vec3{off, 0, 0});
    put(scoreText, scoreTextLocation + tv::Vec3{0, off, 0});
    entrance = true;
}

void HoopMovement::onUpdate() {
    if (entrance) {
        runEntrance();
        return;
    }
    // drift moves by a fixed amount per drawn frame, so a time scale of 0 has to be caught here or
    // the hoop would go on sinking.
    if (engine().timeScale() == 0.0f) return;
    drift();
}

void HoopMovement::runEntrance() {
    auto move = [](const tv::ObjectRef& o, tv::Vec3 d) {
        if (o) o->translate(d);
    };
    // The score text alone decides when the slide ends; the others cover the same offset at the
    // same speed. With an offset of 500 and speed 30 it takes 17 frames and overshoots by 10,
    // which the exact placing below takes back. speed must be above 0 for the slide to end.
    if (scoreText && scoreText->position().y > scoreTextLocation.y) {
        move(scoreText, {0, -speed, 0});
        move(pauser, {speed, 0, 0});
        move(perfect, {speed, 0, 0});
        move(timer, {-speed, 0, 0});
        return;
    }
    auto put = [](const tv::ObjectRef& o, tv::Vec3 p) {
        if (o) o->setPosition(p);
    };
    put(scoreText, scoreTextLocation);
    put(pauser, pauseLocation);
    put(timer, timerLocation);
    put(perfect, perfectLocation);

    // Until this returns false the entrance stays on and the placing above merely repeats. The
    // music therefore waits for the arrow.
    if (ArrowMotion::riseIntoPlace(player, playerLocation, engine().fixedDeltaTime())) return;
    musicM = tv::findPartnerObject(engine(), names::MusicManager);
    if (musicM && engine().store().getInt(keys::BackGMusic, 1) == 1) {
        if (auto* music = musicM->get<tv::AudioSource>(); music && !music->isPlaying()) music->play();
    }
    entrance = false;
}

void HoopMovement::drift() {
    // A fixed amount per drawn frame, not per second: the drift speeds up with the frame rate.
    const float f = engine().fixedDeltaTime();
    object().translate({-JumpForce * f, -turnDown * f, 0});
    if (secondHoopEnter && hoop2) hoop2->translate({jmpF2 * f, -turnDown * f, 0});
    // Only this hoop is checked against the line; the second one sinks by the same amount per
    // frame.
    if (bottom && object().position().y < bottom->position().y) belowBottom();
}

void HoopMovement::belowBottom() {
    ColorCollapse* judge = judge_.get();
    if (judge) judge->center = false;
    if (JumpForce != 0.0f) {
        // Missed while drifting: the judge ends the run on its next fixed step.
        if (judge) judge->loseGame = true;
        return;
    }
    respawn(judge);
}

void HoopMovement::respawn(ColorCollapse* judge) {
    tv::Engine& e = engine();
    canBeHitted = true;
    const float r = e.random().range(start, end);
    JumpForce = r;
    jmpF2 = r;
    // Every post, not only the first found: a post left "staying" would restore stale
    // speeds the next time it leaves the slow-down zone.
    clearStaying(e, tags::SideHoop);
    clearStaying(e, tags::SideHoop2);
    // Taken from r, before the side is chosen: with r = 4 a hoop sent right gets JumpForce -4 but
    // still sinks with 0.5.
    turnDown = r * 0.125f;
    randomSide = e.random().range(0, 1);
    if (hoop2 && resPawnLeft) hoop2->setPosition(resPawnLeft->position());
    const int shown = judge ? shownScore() : 0;
    if (randomSide == 1) {
        secondHoopEnter = false;
        if (resPawnLeft) object().setPosition(resPawnLeft->position());
        JumpForce = -JumpForce;
    } else {
        object().setPosition(startPos);
        if (shown > 9) {
            randomEnter = e.random().range(0, 4);
            // A draw of 0 brings the second hoop in, unless it was in play already, so a pair does
            // not follow a pair.
            secondHoopEnter = randomEnter == 0 && !secondHoopEnter;
        }
    }
    ChooseColor();  // still under the previous hoop's mixColors
    if (hoop2 && sr)
        if (auto* sr2 = hoop2->get<tv::SpriteRenderer>()) sr2->sprite = sr->sprite;
    randomColor = e.random().range(1, 3);
    // Mixing needs a score of 5, a draw of 1 and a single hoop: onFixedUpdate recolours only sr,
    // so a second hoop would keep the old Colour. randomColor serves here as a plain draw, not as
    // a Colour number.
    if (shown < 5 || randomColor != 1 || secondHoopEnter) {
        mixColors = false;
    } else {
        time = 0;
        once = 0;
        mixColors = true;
    }
}

// Takes the score from the displayed text. Without a judge, a text or a readable number it is 0,
// which keeps the second hoop and colour mixing from being drawn.
int HoopMovement::shownScore() const {
    const ColorCollapse* judge = judge_.get();
    if (!judge || !judge->scoreText) return 0;
    return parseScoreText(judge->scoreText->text()).value_or(0);
}

// Judged by position and not by isShot, so an arrow on its way back down still counts as flying.
bool HoopMovement::arrowFlies() const {
    const ThrowArrow* launcher = player ? player->get<ThrowArrow>() : nullptr;
    return launcher && !restsAtStart(player->position(), launcher->startLocation);
}

void HoopMovement::onFixedUpdate() {
    // Must come before the early return, or the flag would outlast the flight whenever mixing is
    // off.
    if (changedInFlight && !arrowFlies()) changedInFlight = false;
    if (!mixColors || !canBeHitted || !sr) return;
    chosen1 = sr->sprite;
    ++time;
    // once is 0 only on the first counted step after a respawn, so changes fall on counted steps
    // 50, 200, 350 and so on. Steps with canBeHitted false are not counted.
    if (once == 0) limit = kFirstLimit;
    ++once;
    if (time == limit) {
        const ChangeColor* menu = player ? player->get<ChangeColor>() : nullptr;
        // Has to be asked before ChooseColor replaces the sprite, as it concerns the Colour the
        // hoop is about to lose.
        const bool wasRight = menu && coloursMatch(*menu, *this);
        ChooseColor();
        time = 0;
        limit = kLaterLimit;
        // Seen and heard at the very step it happens, so the player can answer it.
        if (HoopFlash* f = flash.get()) f->Flash(sr->sprite);
        if (wasRight && arrowFlies()) changedInFlight = true;
    }
}

void HoopMovement::ChooseColor() {
    if (!sr) return;
    // While mixing, draws again until the sprite differs from chosen1, so the six sprites must not
    // all be the same or the loop would not end. Without mixing the first draw stands and may
    // repeat the last Colour.
    do {
        randomColor = engine().random().range(1, 6);
        sr->sprite = circle(randomColor);
    } while (mixColors && sr->sprite == chosen1);
}

}  // namespace tolvane
