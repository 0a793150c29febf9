// The back key (Escape, a controller's B) on every screen, and the logo's skip.
#include <gtest/gtest.h>

#include "core/Catalog.hpp"
#include "platform/ui/Slider.hpp"
#include "screens/ScreenHarness.hpp"
#include "screens/SettingsManager.hpp"
#include "support/SilentServices.hpp"
#include "tutorial/PauserT.hpp"

namespace {

using namespace tolvane;
using Harness = screens_test::ScreenHarness;

// A single frame after the press must be enough: these screens leave at once, with no fly-out to
// wait for.
TEST(BackKey, LeavesEachScreenWithAHomeButtonForTheMenu) {
    for (const char* scene : {scenes::Settings, scenes::Credits, scenes::LoseScreen}) {
        Harness h;
        h.load(scene);
        h.frames(2);
        h.engine.input().pressBack();
        h.frames(1);
        EXPECT_EQ(h.scene(), scenes::MainMenu) << scene;
    }
}

// The slider is moved through its own setValue and the key pressed straight after, so the volume
// has to reach the store on the way out. The check reads the store, not sm, because sm belongs to
// the screen that has just been left.
TEST(BackKey, SettingsStoreAsTheirHomeButtonDoes) {
    Harness h;
    h.load(scenes::Settings);
    h.frames(1);
    auto* sm = h.get<SettingsManager>(names::SettingsManager);
    ASSERT_TRUE(sm);
    sm->soundEffects->setValue(0.3f);
    h.engine.input().pressBack();
    h.frames(1);
    EXPECT_FLOAT_EQ(h.engine.store().getFloat(keys::EffectVolume), 0.3f);
    EXPECT_EQ(h.scene(), scenes::MainMenu);
}

// Its own screen over the game, as the leaderboard is.
class OverlayServices : public testing_support::SilentServices {
public:
    // Set directly by the test to stand for an overlay on show; closeOverlay clears it, which is
    // how the test sees that the back key reached the services.
    bool open = false;
    bool overlayOpen() const override { return open; }
    void closeOverlay() override { open = false; }
};

TEST(BackKey, OnTheMainMenuClosesAnOverlayFirstThenEndsTheGame) {
    Harness h;
    auto services = std::make_unique<OverlayServices>();
    // The engine takes over ownership below, so this plain pointer is good only while the engine
    // keeps these services.
    OverlayServices* client = services.get();
    h.engine.setServices(std::move(services));
    h.load(scenes::MainMenu);
    h.frames(30);
    client->open = true;
    // One press does one thing: with the overlay open it must close that and leave quitRequested
    // false. Only the second press, with nothing on top, asks to quit.
    h.engine.input().pressBack();
    h.frames(1);
    EXPECT_FALSE(client->open);
    EXPECT_FALSE(h.engine.quitRequested());
    h.engine.input().pressBack();
    h.frames(1);
    EXPECT_TRUE(h.engine.quitRequested());
}

// The first back press pauses and stops time; a back press while paused goes home. The pause key
// is tried in between to show that both keys work on the same paused state. Time scale must be
// back at 1 on leaving, or the menu would load with its time stopped.
TEST(BackKey, TheTutorialPausesThenGoesHome) {
    Harness h;
    h.load(scenes::Tutorial);
    h.frames(5);
    h.engine.input().pressBack();
    h.frames(1);
    EXPECT_TRUE(h.get<PauserT>(names::PauseButton)->paused());
    EXPECT_EQ(h.engine.timeScale(), 0.0f);
    h.key(tv::Key::Pause);
    EXPECT_FALSE(h.get<PauserT>(names::PauseButton)->paused()) << "P resumes as it paused";
    h.key(tv::Key::Pause);
    h.engine.input().pressBack();
    h.frames(1);
    EXPECT_EQ(h.scene(), scenes::MainMenu);
    EXPECT_EQ(h.engine.timeScale(), 1.0f);
}

TEST(LogoSkip, ATapAClickOrAKeySkipsTheRestButItsStartHasHappened) {
    for (int how = 0; how < 5; ++how) {
        Harness h;
        // Starts from 0 so that the 1 read at the end proves the logo's start ran, even for a skip
        // that came before any frame.
        h.engine.store().setInt(keys::ForLogIn, 0);
        h.load(scenes::Intro);
        // The loop number picks the input and also how many frames pass first, so the back key,
        // for instance, comes after four frames.
        h.frames(how);                                             // the first skips on the logo's very first frame
        if (how == 0) h.engine.input().fingerDown(1, {500, 500});  // a touch screen's finger
        if (how == 1) h.engine.input().fingerDown(0, {10, 10});    // the mouse
        if (how == 2) h.engine.input().pressKey(tv::Key::Fire);
        if (how == 3) h.engine.input().pressKey(tv::Key::Other);  // a key with no part of its own
        if (how == 4) h.engine.input().pressBack();
        h.frames(1);
        EXPECT_EQ(h.scene(), scenes::MainMenu) << how;
        EXPECT_EQ(h.engine.store().getInt(keys::ForLogIn), 1) << how;
    }
}

}  // namespace
