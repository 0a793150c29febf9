/*
 * Checks the logo's fade and its timed move to the main menu, then the credits roll with its
 * speed-up, its restart and its way home. The intro tests set a limit on the loaded IntroDoer and
 * run frames of exactly one fixed step, so counting frames counts steps. The credits tests share a
 * fixture that loads the scene anew for each test and looks the mover up at each use, since the
 * roll's restart replaces the scene's objects.
 */
#include <gtest/gtest.h>

#include "core/Catalog.hpp"
#include "platform/render/Image.hpp"
#include "platform/ui/Button.hpp"
#include "screens/IntroDoer.hpp"
#include "screens/ScreenHarness.hpp"
#include "screens/creditsMover.hpp"

namespace {

using namespace tolvane;
using Harness = screens_test::ScreenHarness;

// One fixed step per frame: frames of exactly the fixed-step length.
constexpr double kStep = 0.02;

TEST(Intro, LogoFadesToAtMost254AndLeavesTheSignInPending) {
    Harness h;
    h.load(scenes::Intro);
    EXPECT_EQ(h.engine.store().getInt(keys::ForLogIn), 1);
    // Far beyond the 228 steps run below, so the menu cannot load and take the logo away in the
    // middle of the fade.
    h.get<IntroDoer>(names::IntroDoer)->limit = 1000;
    // Steps add up from call to call: each call continues the same fade.
    auto alphaAfter = [&](int steps) {
        h.frames(steps, kStep);
        return h.get<tv::Image>(names::IntroLogo)->color.a;
    };
    // Step n shows 2 * (n - 1) until it stops: 0, 2, then 252 at step 127 and 254 at step 128. One
    // more step of 2 would give 256, which no longer fits a byte.
    EXPECT_EQ(alphaAfter(1), 0);      // step 1 shows 0
    EXPECT_EQ(alphaAfter(1), 2);      // step 2
    EXPECT_EQ(alphaAfter(125), 252);  // step 127
    EXPECT_EQ(alphaAfter(1), 254);    // step 128, and no higher
    EXPECT_EQ(alphaAfter(100), 254);
}

TEST(Intro, MainMenuLoadsOnTheLimitStep) {
    for (int limit : {0, 1, 5, 150}) {
        Harness h;
        h.load(scenes::Intro);
        h.get<IntroDoer>(names::IntroDoer)->limit = limit;
        // The limit is met on a step, never during the load, so 0 acts like 1. For 150, the intro
        // must still stand after 149 steps and be gone after the next.
        const int due = limit < 1 ? 1 : limit;
        h.frames(due - 1, kStep);
        EXPECT_EQ(h.scene(), scenes::Intro) << "limit " << limit;
        h.frames(1, kStep);
        EXPECT_EQ(h.scene(), scenes::MainMenu) << "limit " << limit;
    }
}

class Credits : public ::testing::Test {
protected:
    void SetUp() override { h.load(scenes::Credits); }
    creditsMover& mover() { return *h.get<creditsMover>(names::CreditsMover); }
    Harness h;
};

TEST_F(Credits, ScrollSpeedsUpForTheLastLinesThenStartsOver) {
    const float startSpeed = mover().speed;
    // References rather than pointers, because the restart destroys these objects: firstPass then
    // tests false, which is what the second wait looks for.
    const tv::ObjectRef firstPass = h.engine.world().find(names::CreditTexts);
    const tv::ObjectRef top = h.engine.world().find(names::CreditsTop);
    const tv::ObjectRef beforeLast = mover().oneBeforeLast;
    // Without this the speed-up to 4 checked below could not be told from the starting speed.
    ASSERT_LT(startSpeed, 4.0f);

    ASSERT_TRUE(h.until([&] { return beforeLast->position().y > top->position().y; }, 20000));
    h.frames(1);
    EXPECT_FLOAT_EQ(mover().speed, 4.0f);
    EXPECT_TRUE(firstPass);  // the maker's line has yet to pass

    ASSERT_TRUE(h.until([&] { return !firstPass; }, 20000));
    EXPECT_EQ(h.scene(), scenes::Credits);
    EXPECT_FLOAT_EQ(mover().speed, startSpeed);
    // In the new pass the last line is below the top marker again, so the list really went back to
    // its start.
    EXPECT_LT(mover().quenbyInc->position().y, mover().top->position().y);
}

TEST_F(Credits, LineAboveTopAtTheFirstFrameSwitchesAtOnce) {
    // Lift the list so the line before last already stands above the top marker.
    tv::GameObject& all = *h.find(names::CreditTexts);
    // The gap to the marker plus one: with the marker at 1000 and the line at 200, a lift of 801
    // puts the line at 1001, just past it. Moving the parent carries all lines along.
    const float lift = mover().top->position().y - mover().oneBeforeLast->position().y + 1.0f;
    all.setPosition(all.position() + tv::Vec3{0, lift, 0});
    // The last line must stay well below the marker, or the same frame could also end the roll and
    // hide the speed change behind a restart.
    ASSERT_LT(mover().quenbyInc->position().y, mover().top->position().y - 10.0f);
    h.frames(1);
    EXPECT_FLOAT_EQ(mover().speed, 4.0f);
    EXPECT_TRUE(h.engine.pendingScene().empty());
}

// An empty marker leaves nothing to compare the lines with, yet the list must still rise by
// exactly one speed in the frame.
TEST_F(Credits, ScrollsEvenWithoutTheTopMarker) {
    mover().top = {};
    const float y = h.find(names::CreditTexts)->position().y;
    h.frames(1);
    EXPECT_FLOAT_EQ(h.find(names::CreditTexts)->position().y, y + mover().speed);
}

TEST_F(Credits, HomeReturnsToTheMenu) {
    h.frames(1);
    h.get<tv::Button>(names::HomeButton)->click();
    h.frames(1);
    EXPECT_EQ(h.scene(), scenes::MainMenu);
}

}  // namespace
