/*
 * Runs a settings screen: stored choices fill the sliders and the toggle at the start, the widgets
 * then hold the values, and ReturnHome writes them back and saves. The backdrop choice goes into
 * the store as soon as it is picked. Each update redraws the level icons and the sign-in line from
 * the current state.
 */
#include "screens/SettingsManager.hpp"

#include "core/ButtonSound.hpp"
#include "core/Catalog.hpp"
#include "core/StoredVolume.hpp"
#include "platform/audio/AudioMixer.hpp"
#include "platform/world/Engine.hpp"
#include "platform/world/GameServicesClient.hpp"
#include "services/PlayServicesManager.hpp"

namespace tolvane {

namespace {

constexpr float kDefaultVolume = 0.75f;  // this screen's reading of an unset volume

}  // namespace

void SettingsManager::onStart() {
    addClickSound(engine(), {homeBtn.get()});
    if (player) {
        tv::Vec3 p = player->position();
        // Only x changes: on a screen 1080 pixels wide the object moves to 540.
        p.x = static_cast<float>(engine().screenWidth()) / 2.0f;
        player->setPosition(p);
    }
    const tv::Store& store = engine().store();
    if (soundEffects) soundEffects->setValue(storedVolume(store, keys::EffectVolume, kDefaultVolume));
    if (buttonMusic) buttonMusic->setValue(storedVolume(store, keys::ButtonMusic, kDefaultVolume));
    const int music = store.getInt(keys::BackGMusic, 1);
    // A stored value other than 0 or 1 leaves the toggle as it was.
    if (backG && (music == 0 || music == 1)) backG->setIsOn(music == 1);
}

const tv::Sprite* SettingsManager::levelIcon(float v) const {
    // For example 0.75 gives strong and 0.5 medium; a slider within 0.001 of the bottom counts as
    // zero.
    if (v > 0.6f) return strong;
    if (v > 0.001f) return medium;
    return zero;
}

void SettingsManager::onUpdate() {
    if (s1 && soundEffects) s1->sprite = levelIcon(soundEffects->value());
    if (s2 && buttonMusic) s2->sprite = levelIcon(buttonMusic->value());
    // Looked up again on each update, so the sign-in state follows the manager now in the world;
    // LogToGoogleBtn uses the result.
    plM = engine().world().findComponent<PlayServicesManager>(names::PlayServicesManager);
    const bool online = plM && plM->IsAuthenticated();
    if (googleBtn)
        if (auto* picture = googleBtn->object().get<tv::Image>()) picture->sprite = online ? logIn : logOut;
    if (!userNameNStatus) return;
    if (online) {
        const tv::GameServicesClient* c = engine().services();
        status_.assign(c ? c->displayName() : std::string());
        status_ += ", <color=green>Online</color>";
    } else {
        status_.assign(engine().store().getStringView(keys::Username, "Guest"));
        // Signed out is a state, not a fault: said in the panel's own ink, not in red.
        status_ += ", Offline";
    }
    userNameNStatus->setText(status_);
}

void SettingsManager::UpdateVolume() {
    // Applies the slider to the mixer at once, while the stored volume keeps its old value until
    // ReturnHome.
    if (audMix && buttonMusic) audMix->setFloat(mixer::BtnSound, tv::volumeToDecibels(buttonMusic->value()));
}

void SettingsManager::ReturnHome() {
    tv::Store& store = engine().store();
    // A control that is not set leaves its stored value untouched.
    if (soundEffects) store.setFloat(keys::EffectVolume, soundEffects->value());
    if (buttonMusic) store.setFloat(keys::ButtonMusic, buttonMusic->value());
    if (backG) store.setInt(keys::BackGMusic, backG->isOn() ? 1 : 0);
    store.save();
    if (tv::ObjectRef scaler = engine().world().find(names::Scaler)) engine().world().destroy(scaler);
    engine().loadScene(scenes::MainMenu);
}

void SettingsManager::LogToGoogleBtn() {
    if (plM) plM->LogToGoogle();
}

void SettingsManager::Gray() {
    engine().log().debug("Clicked");
    engine().store().setString(keys::Background, "Gray");
}

void SettingsManager::DarkGray() { engine().store().setString(keys::Background, "DarkGray"); }

}  // namespace tolvane
