#pragma once
#include <string>

#include "platform/render/Image.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Toggle.hpp"
#include "platform/world/Component.hpp"
#include "platform/world/Handle.hpp"

namespace tv {
class AudioMixer;
class Sprite;
}  // namespace tv

namespace tolvane {

class PlayServicesManager;

// The settings screen: loads the controls from the stored settings, keeps the level
// icons and the sign-in button current, and stores everything on the way home.
class SettingsManager : public tv::Behaviour {
public:
    void onStart() override;
    void onUpdate() override;

    void UpdateVolume();
    void ReturnHome();
    void LogToGoogleBtn();
    void Gray();
    void DarkGray();

    // The level icon a slider value shows.
    const tv::Sprite* levelIcon(float v) const;

    tv::Ref<tv::Button> homeBtn;
    tv::AudioMixer* audMix = nullptr;
    tv::ObjectRef player;
    tv::Ref<tv::Slider> soundEffects;
    tv::Ref<tv::Slider> buttonMusic;
    tv::Ref<tv::Toggle> backG;
    const tv::Sprite* logIn = nullptr;
    const tv::Sprite* logOut = nullptr;
    tv::Ref<tv::Button> googleBtn;
    tv::Ref<tv::Text> userNameNStatus;

private:
    tv::Ref<PlayServicesManager> plM;
    std::string status_;  // the status line, built in place every frame without allocating

public:
    tv::Ref<tv::Image> s1;
    tv::Ref<tv::Image> s2;
    const tv::Sprite* zero = nullptr;
    const tv::Sprite* medium = nullptr;
    const tv::Sprite* strong = nullptr;
};

}  // namespace tolvane
