/*
 * Checks the main menu's fly-in, its ways out and what each carries along, then the click sound
 * shared by buttons on several screens. Time is counted in whole frames: entrance tells when the
 * fly-in is over, and a change of scene tells when a fly-out is. The store is filled before the
 * menu loads and read after it is left, because a new player and a returning one are sent to
 * different scenes. Objects marked persistent are looked up in the next scene to prove they came
 * along.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Catalog.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/render/Image.hpp"
#include "platform/ui/Button.hpp"
#include "screens/ScreenHarness.hpp"
#include "screens/StartGame.hpp"

namespace {

using namespace tolvane;
using Harness = screens_test::ScreenHarness;

class MainMenu : public ::testing::Test {
protected:
    void SetUp() override { h.load(scenes::MainMenu); }

    // Looked up afresh each time, since tests load the scene again and a kept reference would
    // point into the old one.
    StartGame& menu() { return *h.get<StartGame>(names::StartManager); }
    std::uint8_t startAlpha() { return h.get<tv::Image>(names::StartButton)->color.a; }

    // Frames until the fly-in is over.
    int flyIn() {
        // Returns 0 if the fly-in is already over. The cap of 1000 turns an entrance that never
        // ends into a wrong count instead of an endless loop.
        int n = 0;
        while (menu().entrance && n < 1000) {
            h.frames(1);
            ++n;
        }
        return n;
    }

    // Destroyed objects can still be listed until they are cleared away, so they are left out;
    // counting them would report a second backdrop that is already on its way out.
    int countNamed(const std::string& name) {
        int n = 0;
        for (tv::GameObject* o : h.engine.world().ordered())
            if (o->name() == name && !o->destroyed()) ++n;
        return n;
    }

    Harness h;
};

TEST_F(MainMenu, FlyInTakesTheFadeOrTheArrowWhicheverIsLonger) {
    // 0.6 screen heights at 40 pixels a frame: 29 frames out, home on the 30th. A speed
    // that brings the arrow home at once still waits for the 17-frame fade.
    struct Case {
        float speed;
        int frames;
    };
    // For a screen 1920 high the way is 1152 pixels, 28.8 frames at 40 each, hence 29 to cover it
    // and the 30th to land. At a million pixels a frame the arrow lands at once and the fade's 17
    // frames decide.
    for (const Case c : {Case{40, 30}, Case{1e6f, 17}}) {
        // Each case needs a new fly-in, and the speed has to be set before its first frame runs.
        h.load(scenes::MainMenu);
        menu().speed = c.speed;
        EXPECT_EQ(startAlpha(), 0);
        EXPECT_EQ(flyIn(), c.frames) << "speed " << c.speed;
        EXPECT_EQ(startAlpha(), 255);
        EXPECT_EQ(h.get<tv::Image>(names::MiniBackG)->color, (tv::Color{207, 204, 204, 255}));
        // Every piece is exactly home, the arrow centred.
        EXPECT_FLOAT_EQ(h.find(names::ArrowPicture)->position().x, 540.0f);
        const tv::Vec3 credits = h.find(names::CreditsButton)->position();
        // Further frames must not move anything: a piece that overshot or kept drifting would show
        // here.
        h.frames(3);
        EXPECT_EQ(h.find(names::CreditsButton)->position(), credits);
    }
}

TEST(MainMenuLeaving, StartAndTutorialFlyOutForSeventeenFramesAndPickTheScene) {
    struct Case {
        const char* button;
        bool firstTimeStored;  // a game was started before
        const char* scene;
    };
    const Case cases[] = {
        {names::StartButton, false, scenes::Tutorial},  // a new player's first game
        {names::StartButton, true, scenes::ScoreMode},
        {names::TutorialButton, false, scenes::Tutorial},
    };
    for (const Case& c : cases) {
        Harness run;
        // A stored 0 marks a returning player; a new player has no such key at all.
        if (c.firstTimeStored) run.engine.store().setInt(keys::FirstTime, 0);
        // Set to 1 beforehand so both outcomes show: the start button must turn it to 0, the
        // tutorial button must leave the 1 in place.
        run.engine.store().setInt(keys::CameFromTuto, 1);
        run.load(scenes::MainMenu);
        auto& sg = *run.get<StartGame>(names::StartManager);
        while (sg.entrance) run.frames(1);

        const std::uint64_t pressed = run.engine.frameCount();
        run.click(c.button);  // press on one frame, release (the click) on the next
        while (run.scene() == scenes::MainMenu && run.engine.frameCount() < pressed + 100) run.frames(1);
        // The press frame is taken off, the release frame counts. If the count was 100 at the
        // press, the press makes it 101 and the new scene is there at 118: 118 - 100 - 1 = 17.
        EXPECT_EQ(run.engine.frameCount() - pressed - 1, 17u) << c.button;
        EXPECT_EQ(run.scene(), c.scene) << c.button;

        const bool start = std::string(c.button) == names::StartButton;
        EXPECT_EQ(run.engine.store().getInt(keys::CameFromTuto), start ? 0 : 1);
        // The tutorial button leaves "FirstTime" alone.
        EXPECT_EQ(run.engine.store().hasKey(keys::FirstTime), start || c.firstTimeStored) << c.button;
        // The default of 1 stands in for a missing key, so a new player who chose the tutorial
        // button still reads as new, while anyone who pressed start reads 0.
        EXPECT_EQ(run.engine.store().getInt(keys::FirstTime, 1), start || c.firstTimeStored ? 0 : 1);
        for (const char* kept : {names::BackGColor, names::PlayServicesManager}) {
            ASSERT_NE(run.find(kept), nullptr) << kept;
            EXPECT_TRUE(run.find(kept)->persistent()) << kept;
        }
    }
}

// The click is remembered in startG and acted on once the fly-in ends, so the two movements never
// overlap. With nothing stored for FirstTime, the start button leads to the tutorial.
TEST_F(MainMenu, StartClickedDuringFlyInWaitsForIt) {
    h.click(names::StartButton);
    EXPECT_TRUE(menu().startG);
    const int left = flyIn();
    EXPECT_GT(left, 0);
    // The fly-out only now begins and still needs its 17 frames.
    h.frames(16);
    EXPECT_EQ(h.scene(), scenes::MainMenu);
    h.frames(1);
    EXPECT_EQ(h.scene(), scenes::Tutorial);
}

TEST(MainMenuLeaving, SettingsAndCreditsLeaveAtOnceKeepingWhatTheyNeed) {
    struct Case {
        const char* button;
        const char* scene;
        bool servicesKept;
    };
    for (const Case c :
         {Case{names::SettingsButton, scenes::Settings, true}, Case{names::CreditsButton, scenes::Credits, false}}) {
        Harness run;
        run.load(scenes::MainMenu);
        run.frames(2);  // mid fly-in
        // The click is delivered directly, with no press and release frames, so the single frame
        // that follows is the whole time allowed for leaving. Unlike the start button, these two
        // do not wait for the fly-in.
        run.engine.world().find(c.button)->get<tv::Button>()->click();
        run.frames(1);
        EXPECT_EQ(run.scene(), c.scene);
        ASSERT_NE(run.find(names::BackGColor), nullptr);
        EXPECT_TRUE(run.find(names::BackGColor)->persistent());
        // Settings still finds the services object, credits must not: it is kept only for the
        // screen that needs it.
        EXPECT_EQ(run.find(names::PlayServicesManager) != nullptr, c.servicesKept) << c.button;
    }
}

// The backdrop outlives the menu and the menu brings one of its own when loaded again, so one of
// the two has to go on each return. Three visits would let leftovers pile up and show in the
// count.
TEST_F(MainMenu, ReturningKeepsOneBackdrop) {
    for (int visit = 0; visit < 3; ++visit) {
        h.get<tv::Button>(names::CreditsButton)->click();
        h.frames(1);
        ASSERT_EQ(h.scene(), scenes::Credits);
        h.get<tv::Button>(names::HomeButton)->click();
        h.frames(2);  // the load, then the menu's first frame carries out the removal
        ASSERT_EQ(h.scene(), scenes::MainMenu);
        EXPECT_EQ(countNamed(names::BackGColor), 1) << "visit " << visit;
        EXPECT_EQ(countNamed(names::BtnSounder), 1);
    }
}

TEST(ScreenButtons, EveryButtonPlaysTheSharedClick) {
    struct Case {
        const char* scene;
        const char* button;
    };
    const Case cases[] = {
        {scenes::MainMenu, names::StartButton},       {scenes::MainMenu, names::TutorialButton},
        {scenes::MainMenu, names::SettingsButton},    {scenes::MainMenu, names::CreditsButton},
        {scenes::MainMenu, names::LeaderboardButton}, {scenes::MainMenu, names::AchievementsButton},
        {scenes::LoseScreen, names::HomeButton},      {scenes::LoseScreen, names::PlayAgainButton},
        {scenes::Credits, names::HomeButton},
    };
    for (const Case& c : cases) {
        // A new harness for each button, because the click may leave the scene.
        Harness h;
        h.load(c.scene);
        h.frames(1);
        auto* click = h.get<tv::AudioSource>(names::BtnSounder);
        ASSERT_NE(click, nullptr) << c.scene;
        // Many of these buttons change the scene, which destroys the source; without this flag the
        // click would be cut off.
        EXPECT_TRUE(click->finishAfterDestroy);
        const auto before = click->playCount();
        h.get<tv::Button>(c.button)->click();
        // Checked with no frame in between, so the sound has to start within the click itself,
        // before any change of scene. Exactly one more play also rules out a button wired to the
        // sound twice.
        EXPECT_EQ(click->playCount(), before + 1) << c.scene << " " << c.button;
    }
}

}  // namespace
