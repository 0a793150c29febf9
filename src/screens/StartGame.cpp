/*
 * Runs the main menu as phases stepped once per frame. onStart records each piece's home and
 * pushes it out of view; onUpdate then brings the pieces in, idles until startG, tuto or daily is
 * set, and drives the same pieces out again before loading a scene. StartG and StartT only raise a
 * flag for that exit, while OpenSettings and Credits load their scenes at once. Movement works
 * through pieces_ and fading through ranger.
 */
#include "screens/StartGame.hpp"

#include <string_view>

#include "core/ButtonSound.hpp"
#include "core/Catalog.hpp"
#include "core/StoredVolume.hpp"
#include "platform/audio/AudioMixer.hpp"
#include "platform/world/Engine.hpp"
#include "platform/world/GameObject.hpp"
#include "services/PlayServicesManager.hpp"

namespace tolvane {

namespace {

// Must divide 255 exactly, since the fades are tested against exactly 255 and 0. With a step of 20
// the fade-in would go from 240 to 260, which wraps to 4, and the fade-out would stick at 15.
constexpr std::uint8_t kFadeStep = 15;  // 17 frames from 0 to 255

tv::ObjectRef objectOf(const tv::Ref<tv::Button>& b) { return b ? b->object().ref() : tv::ObjectRef(); }

// Has to come before loadScene, so that the object outlives the change of scene; a name that finds
// nothing is skipped.
void persist(tv::Engine& e, std::string_view name) {
    if (tv::ObjectRef o = tv::findPartnerObject(e, name)) e.world().markPersistent(o);
}

// Each visit of the menu builds a new backdrop while the one kept from an earlier
// visit still lives: keep the first, as for the other surviving objects.
void removeSurplusNamed(tv::Engine& e, std::string_view name) {
    bool first = true;
    for (tv::GameObject* o : e.world().ordered()) {
        // An inactive or already destroyed object neither counts as the one to keep nor is
        // destroyed here.
        if (o->name() != name || !o->activeInHierarchy() || o->destroyed()) continue;
        if (!first) e.world().destroy(o->ref());
        first = false;
    }
}

}  // namespace

void StartGame::onStart() {
    tv::Engine& e = engine();
    const float H = static_cast<float>(e.screenHeight());
    const float out = H * distance;

    ranger = 0;
    applyRanger();

    pieces_ = {{
        {objectOf(startT), &tutoLocation, {0, -1, 0}},
        {logo, &logoLocation, {0, 1, 0}},
        {objectOf(credit), &creditsLocation, {-1, 0, 0}},
        {objectOf(openS), &settingsLocation, {1, 0, 0}},
        {objectOf(leaderB), &leaderdLocation, {1, 0, 0}},
        {objectOf(achiveM), &achivementsLocation, {-1, 0, 0}},
        {player, &arrowLocation, {0, -1, 0}},
        {objectOf(dailyB), &dailyLocation, {0, -1, 0}},
    }};
    // Centred before the homes are recorded, so the centre becomes the player's home x: 540 on a
    // screen 1080 wide.
    if (player) {
        const tv::Vec3 p = player->position();
        player->setPosition({0.5f * static_cast<float>(e.screenWidth()), p.y, p.z});
    }
    // The home is saved before the shift, because both fly-in and fly-out are measured from it.
    // The distance is in screen heights sideways too: height 2000 and distance 0.5 put a piece
    // 1000 pixels out.
    for (Piece& piece : pieces_) {
        if (!piece.object) continue;
        *piece.home = piece.object->position();
        piece.object->setPosition(*piece.home + piece.outward * out);
    }

    addClickSound(
        e, {startGBtn.get(), startT.get(), openS.get(), credit.get(), leaderB.get(), achiveM.get(), dailyB.get()});

    sounders.clear();
    e.world().findAllWithTag(tags::Sounder, sounders);
    for (std::size_t i = 1; i < sounders.size(); ++i) e.world().destroy(sounders[i]);
    removeSurplusNamed(e, names::BackGColor);

    if (audMix)
        audMix->setFloat(mixer::BtnSound, tv::volumeToDecibels(storedVolume(e.store(), keys::ButtonMusic, 1.0f)));

    left_ = tv::findPartnerObject(e, names::Left);
    tuto = false;
    startG = false;
    daily = false;
    entrance = true;
}

void StartGame::onUpdate() {
    // The phone's back key on the main menu ends the game.
    if (engine().input().backPressed()) engine().requestQuit();
    if (entrance) {
        if (ranger != 255) {
            ranger = static_cast<std::uint8_t>(ranger + kFadeStep);
            applyRanger();
        }
        // The player stands in for all pieces, which start equally far out and move at one speed.
        // Without a player the pieces go home on the first frame and only the fade remains.
        if (player && player->position().y < arrowLocation.y) {
            moveAll(-1);
            return;
        }
        // Removes the overshoot of the last step: 1000 pixels at speed 30 take 34 moves, ending 20
        // too far.
        for (const Piece& piece : pieces_)
            if (piece.object) piece.object->setPosition(*piece.home);
        // Movement and fade may end on different frames; the entrance lasts until both are done.
        if (ranger == 255) entrance = false;
        return;
    }
    if (!startG && !tuto && !daily) return;

    moveAll(1);
    if (ranger >= kFadeStep) {
        ranger = static_cast<std::uint8_t>(ranger - kFadeStep);
        applyRanger();
    }
    const tv::ObjectRef creditObject = objectOf(credit);
    // The scene changes only when the fade has reached 0 and the credits button has passed the
    // left marker. Until then the pieces keep moving out, and without the marker or that button no
    // scene is loaded from here.
    if (!left_ || !creditObject || ranger != 0) return;
    if (!(creditObject->position().x < left_->position().x)) return;

    tv::Engine& e = engine();
    persist(e, names::BackGColor);
    persist(e, names::PlayServicesManager);
    // If several flags are set, startG wins over daily, and daily over tuto.
    if (startG) {
        // A plain run, whatever was asked before it.
        if (auto m = e.world().findComponent<PlayServicesManager>(names::PlayServicesManager)) m->EndDaily();
        // An absent key reads as 1, so the first game goes to the tutorial; the 0 is stored before
        // loading, so later ones go straight to the scored run.
        if (e.store().getInt(keys::FirstTime, 1) == 1) {
            e.store().setInt(keys::FirstTime, 0);
            e.loadScene(scenes::Tutorial);
        } else {
            e.loadScene(scenes::ScoreMode);
        }
    } else if (daily) {
        // The challenge is a scored run on the day's seed, for a first game too.
        e.loadScene(scenes::ScoreMode);
    } else {
        e.loadScene(scenes::Tutorial);
    }
}

// A tap during the entrance is kept: onUpdate looks at the flag only once the entrance is over.
void StartGame::StartG() {
    engine().store().setInt(keys::CameFromTuto, 0);
    startG = true;
}

void StartGame::StartT() { tuto = true; }

void StartGame::OpenSettings() {
    tv::Engine& e = engine();
    persist(e, names::PlayServicesManager);
    persist(e, names::BackGColor);
    e.loadScene(scenes::Settings);
}

void StartGame::Credits() {
    tv::Engine& e = engine();
    persist(e, names::BackGColor);
    e.loadScene(scenes::Credits);
}

void StartGame::applyRanger() {
    if (startGBtn)
        if (auto* img = startGBtn->object().get<tv::Image>()) img->color = {255, 255, 255, ranger};
    if (miniBack) miniBack->color = {207, 204, 204, ranger};
}

// A sign of 1 moves the pieces out of view and -1 brings them home.
void StartGame::moveAll(float sign) {
    for (const Piece& piece : pieces_)
        if (piece.object) piece.object->translate(piece.outward * (sign * speed));
}

}  // namespace tolvane
