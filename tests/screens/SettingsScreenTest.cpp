/*
 * Opens the settings scene and works its sliders, toggle, backdrop choices and sign-in button,
 * checking the icons, mixer, store and following scene. Tests that need stored values or a
 * services client set them up before open(), which loads the scene and fetches the manager the
 * other steps use. That pointer belongs to the loaded scene, so no test touches it after moving on
 * to the main menu.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/Catalog.hpp"
#include "platform/audio/AudioMixer.hpp"
#include "platform/ui/Slider.hpp"
#include "scenes/Art.hpp"
#include "screens/BackgroundPasser.hpp"
#include "screens/SettingsManager.hpp"
#include "screens/settingsBackG.hpp"
#include "services/CloudFile.hpp"
#include "services/PlayServicesManager.hpp"
#include "support/Harness.hpp"

namespace tolvane {
namespace {

using testing_support::CloudFile;
using testing_support::Harness;

class SettingsScreen : public testing::Test {
protected:
    // Has to run before anything uses the manager pointer; the extra frame lets the freshly loaded
    // components do their first update.
    void open() {
        h.load(scenes::Settings);
        sm = h.get<SettingsManager>(names::SettingsManager);
        ASSERT_TRUE(sm);
        h.frames(1);
    }
    // Tests compare the returned pointers, not the pictures, so a match means the very same sprite
    // object from Art.
    const tv::Sprite* sprite(const char* name) { return Art::get(h.engine, name); }
    std::string status() { return sm->userNameNStatus->text(); }

    Harness h;
    SettingsManager* sm = nullptr;
};

TEST_F(SettingsScreen, LevelIconLimits) {
    open();
    struct Case {
        float v;
        const char* icon;
    };
    // Both limits belong to the lower icon: 0.001 still shows zero and 0.0011 medium, 0.6 still
    // shows medium and 0.6001 strong.
    for (Case c : {Case{0.0f, "ui.level.zero"}, Case{0.001f, "ui.level.zero"}, Case{0.0011f, "ui.level.medium"},
                   Case{0.6f, "ui.level.medium"}, Case{0.6001f, "ui.level.strong"}, Case{1.0f, "ui.level.strong"}}) {
        sm->soundEffects->setValue(c.v);
        sm->buttonMusic->setValue(c.v);
        h.frames(1);
        EXPECT_EQ(sm->s1->sprite, sprite(c.icon)) << c.v;
        EXPECT_EQ(sm->s2->sprite, sprite(c.icon)) << c.v;
    }
}

TEST_F(SettingsScreen, ASliderTappedAtEitherEndReachesExactlyThatEnd) {
    open();
    for (const char* name : {"EffectsSlider", "ButtonsSlider"}) {
        tv::GameObject* o = h.find(name);
        ASSERT_TRUE(o);
        auto* slider = o->get<tv::Slider>();
        // Half the slider's width with its scale applied, since taps are placed around its
        // position; one unit inside this edge should still hit it.
        const float half = 0.5f * o->rectSize().x * o->lossyScale().x;
        // The track has its own, separately read width. Taps at its ends and taps near the
        // slider's outer edge must both give the end value, so positions beyond the track are
        // clamped.
        const float track = 0.5f * h.find((std::string(name) + "Track").c_str())->rectSize().x;
        const tv::Vec3 c = o->position();
        struct Case {
            float x;
            float value;
        };
        // The outer edge of the handle standing at an end, the track's end, and the middle.
        for (Case t : {Case{c.x - half + 1, 0.0f}, Case{c.x - track, 0.0f}, Case{c.x, 0.5f}, Case{c.x + track, 1.0f},
                       Case{c.x + half - 1, 1.0f}}) {
            // 0.3 is none of the expected values, so a tap that misses the slider can't pass by
            // leaving the old value in place.
            slider->setValue(0.3f);
            h.tap(t.x, c.y);
            // Compared exactly, not approximately: an end must give 0 or 1 itself and the middle
            // exactly 0.5.
            EXPECT_EQ(slider->value(), t.value) << name << " tapped " << t.x - c.x << " from its middle";
        }
    }
}

TEST_F(SettingsScreen, FreshInstallDefaults) {
    open();
    EXPECT_FLOAT_EQ(sm->soundEffects->value(), 0.75f);
    EXPECT_FLOAT_EQ(sm->buttonMusic->value(), 0.75f);
    EXPECT_TRUE(sm->backG->isOn());
    // Follows from the default of 0.75, which lies above the 0.6 limit of the medium icon.
    EXPECT_EQ(sm->s1->sprite, sprite("ui.level.strong"));
    EXPECT_EQ(status(), "Guest, Offline");
    auto* looks = h.get<settingsBackG>(names::SettingsBackG);
    ASSERT_TRUE(looks);
    EXPECT_EQ(looks->t1->color(), (tv::Color{255, 255, 255, 255}));
    EXPECT_EQ(looks->cloudLogo->sprite, sprite("ui.cloud.white"));
}

TEST_F(SettingsScreen, ReturnHomeStoresControlsAndLeaves) {
    h.engine.store().setInt(keys::BackGMusic, 7);  // neither on nor off: the toggle stays as set
    open();
    sm->soundEffects->setValue(0.2f);
    sm->buttonMusic->setValue(0.0f);
    float db = 0;
    ASSERT_TRUE(h.engine.audio().mixer().getFloat(mixer::BtnSound, db));
    // A volume of 0 has no finite decibel value, so silence is minus infinity; the sign check
    // rules out plus infinity.
    EXPECT_TRUE(std::isinf(db) && db < 0);
    sm->backG->setIsOn(false);
    h.click(names::HomeButton);
    EXPECT_FLOAT_EQ(h.engine.store().getFloat(keys::EffectVolume), 0.2f);
    EXPECT_FLOAT_EQ(h.engine.store().getFloat(keys::ButtonMusic), 0.0f);
    // The fallback of 1 makes a missing key fail, so this passes only if leaving the screen really
    // stored 0 over the 7.
    EXPECT_EQ(h.engine.store().getInt(keys::BackGMusic, 1), 0);
    EXPECT_EQ(h.scene(), scenes::MainMenu);
    EXPECT_EQ(h.find(names::Scaler), nullptr);
}

TEST_F(SettingsScreen, BackdropChoiceRecoloursAndReachesTheMenu) {
    open();
    h.click(names::GrayChoice);
    // Choosing the backdrop already in use still counts as a click: two clicks, two log entries.
    h.click(names::GrayChoice);
    EXPECT_EQ(h.engine.log().count("Clicked"), 2u);
    EXPECT_EQ(h.engine.store().getString(keys::Background), "Gray");
    h.frames(1);
    auto* looks = h.get<settingsBackG>(names::SettingsBackG);
    EXPECT_EQ(looks->t9->color(), (tv::Color{46, 40, 40, 255}));
    EXPECT_EQ(looks->cloudLogo->sprite, sprite("ui.cloud.gray"));
    EXPECT_EQ(h.get<tv::Image>(names::MiniBackG)->sprite, sprite("bg.gray"));

    h.click(names::DarkGrayChoice);
    // The count stays at 2 because the dark gray choice stores its name without logging "Clicked".
    EXPECT_EQ(h.engine.log().count("Clicked"), 2u);
    EXPECT_EQ(h.engine.store().getString(keys::Background), "DarkGray");
    // Written straight to the store after the last click chose DarkGray, so the menu can show gray
    // only by reading the stored key.
    h.engine.store().setString(keys::Background, "Gray");
    h.load(scenes::MainMenu);
    h.frames(2);
    EXPECT_EQ(h.get<tv::Image>(names::MiniBackG)->sprite, sprite("bg.gray"));
}

TEST_F(SettingsScreen, StatusFollowsSignInAndOut) {
    CloudFile cloud;
    LocalGameServices& client = cloud.attach(h.engine, "ana", "Ana");
    h.engine.store().setString(keys::Username, "Old Name");
    // The manager is created before the settings scene loads and marked persistent, so it is still
    // there when the screen opens.
    h.engine.world().markPersistent(h.engine.world().create(names::PlayServicesManager).ref());
    h.find(names::PlayServicesManager)->add<PlayServicesManager>();
    open();
    EXPECT_EQ(status(), "Old Name, Offline");
    // The sprite names run opposite to the state: logOut is shown while signed out, logIn while
    // signed in.
    EXPECT_EQ(sm->googleBtn->object().get<tv::Image>()->sprite, sm->logOut);

    // The fault is used up by one request: the first click fails and leaves the status alone, the
    // second goes through.
    client.inject(LocalGameServices::Request::SignIn, LocalGameServices::Fault::Fail);
    h.click(names::SignInButton);
    h.frames(3);
    EXPECT_EQ(status(), "Old Name, Offline");

    h.click(names::SignInButton);
    h.frames(3);
    // The name now comes from the signed-in player and replaces the stored "Old Name".
    EXPECT_EQ(status(), "Ana, <color=green>Online</color>");
    EXPECT_EQ(sm->googleBtn->object().get<tv::Image>()->sprite, sm->logIn);

    // The same button signs out when a player is signed in.
    h.click(names::SignInButton);
    h.frames(1);
    // Signing out keeps the name the cloud reading stored.
    EXPECT_EQ(status(), h.engine.store().getString(keys::Username) + ", Offline");
}

}  // namespace
}  // namespace tolvane
