/*
 * Checks when a touch launches the arrow and when the colour menu may repaint it. Finger events go
 * in through the engine's input and show their effect once frames are stepped, after which the
 * tests read the launcher's flags and the arrow's position. stillHoop() has to follow the entrance
 * and come before the shot.
 */
#include "play/ScoreModeFixture.hpp"

namespace {

using namespace tolvane;

// The middle of a 1080 x 1920 screen lies inside the touch area.
constexpr tv::Vec2 kMiddle{540, 960};

struct LauncherRun : ScoreModeRun {
    // A hoop that only sinks, far from the arrow's line: the top then lets the arrow by.
    void stillHoop() {
        hoop->JumpForce = 0.0f;
        hoop->jmpF2 = 0.0f;
    }
    // The position must equal the start exactly, so an arrow merely close to it does not count as
    // put back.
    bool resting() { return arrow->position() == launcher->startLocation && !launcher->isShot; }
};

TEST_F(LauncherRun, OneShotPerTouchAndNoneDuringTheEntrance) {
    load();
    h.engine.input().fingerDown(0, kMiddle);
    h.frames(3);
    EXPECT_FALSE(launcher->isShot);
    EXPECT_FALSE(launcher->touchLayer) << "touches during the entrance are not remembered";

    // The same finger, still down once the entrance is over, shoots once.
    ASSERT_TRUE(h.until([&] { return !hoop->entrance; }));
    stillHoop();
    h.frames(1);
    EXPECT_TRUE(launcher->isShot);
    EXPECT_TRUE(launcher->touchLayer);
    ASSERT_TRUE(h.until([&] { return resting(); }, 100)) << "put back once past the top";
    h.frames(5);
    EXPECT_TRUE(resting()) << "a held finger does not shoot again";

    h.engine.input().cancelAll();
    h.frames(2);
    EXPECT_TRUE(launcher->touchLayer) << "a cancelled touch is not a lifted one";
    // touchLayer is still set from the cancelled touch, so this new finger does not shoot; lifting
    // it clears the flag, and the next tap shoots.
    h.engine.input().fingerDown(0, kMiddle);
    h.frames(1);
    h.engine.input().fingerUp(0, kMiddle);
    h.frames(1);
    EXPECT_FALSE(launcher->touchLayer);
    EXPECT_TRUE(resting());
    h.tap(kMiddle.x, kMiddle.y);
    EXPECT_TRUE(launcher->isShot);
}

TEST_F(LauncherRun, PausedOrFlyingArrowKeepsItsColourAndDoesNotShoot) {
    playing();
    stillHoop();
    menu->ChangeToGreen();
    EXPECT_EQ(menu->sr->sprite, menu->green) << "resting and running";

    pause->Pause();
    menu->ChangeToBlue();
    h.tap(kMiddle.x, kMiddle.y);
    EXPECT_FALSE(launcher->isShot);
    EXPECT_EQ(menu->sr->sprite, menu->green);
    pause->Pause();
    // The resume takes ten frames, so a limit of 20 leaves room.
    ASSERT_TRUE(h.until([&] { return h.engine.timeScale() == 1.0f; }, 20));

    h.tap(kMiddle.x, kMiddle.y);
    ASSERT_TRUE(launcher->isShot);
    const float y = arrow->position().y;
    // 25 units a second for 0.02 s is 0.5 units.
    h.frames(1, 0.02);
    EXPECT_NEAR(arrow->position().y - y, 0.5f, 1e-4f) << "25 units a second";
    menu->ChangeToBlack();
    EXPECT_EQ(menu->sr->sprite, menu->green) << "no colour change in flight";
}

}  // namespace
