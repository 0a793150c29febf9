// Keys and a controller's buttons act in a run as the matching click or tap would.
#include "play/ScoreModeFixture.hpp"

namespace {

using namespace tolvane;

// Adds two readings of the colour menu to the score run: which colour the arrow has, found by its
// sprite, and whether a key hint is showing.
struct KeysRun : ScoreModeRun {
    int arrowColour() {
        for (int i = 0; i < 6; ++i)
            if (menu->sr->sprite == Art::arrow(h.engine, i)) return i;
        // Fits no menu colour, so a comparison with an expected index fails.
        return -1;
    }
    bool hintShown(int i) { return menu->keyHints[static_cast<std::size_t>(i)]->activeSelf(); }
};

TEST_F(KeysRun, DigitsPickTheColoursInTheMenusOrderAndShowTheirHints) {
    playing();
    EXPECT_FALSE(hintShown(0));
    // The order is shuffled, so that a key that merely stepped to the next colour would fail.
    for (int i : {2, 5, 0, 3, 1, 4}) {
        // Relies on the six digit keys having consecutive values: 2 gives the third digit.
        h.key(static_cast<tv::Key>(static_cast<int>(tv::Key::Digit1) + i));
        EXPECT_EQ(arrowColour(), i);
    }
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(hintShown(i)) << i;
    h.tap(10, 1000);
    EXPECT_FALSE(hintShown(0)) << "a touch puts the hints away";
}

TEST_F(KeysRun, PreviousAndNextMoveTheColourAroundTheMenu) {
    playing();
    h.key(tv::Key::Digit1);
    h.key(tv::Key::Next);
    EXPECT_EQ(arrowColour(), 1);
    // The first step goes back from 1 to 0, and only the second wraps to 5.
    h.key(tv::Key::Previous);
    h.key(tv::Key::Previous);
    EXPECT_EQ(arrowColour(), 5) << "wraps round from the first";
    h.key(tv::Key::Next);
    EXPECT_EQ(arrowColour(), 0);
}

TEST_F(KeysRun, FireShootsOncePerPressLikeATapAndNotWhilePaused) {
    playing();
    h.key(tv::Key::Pause);
    EXPECT_EQ(h.engine.timeScale(), 0.0f);
    h.key(tv::Key::Fire);
    EXPECT_FALSE(launcher->isShot);
    h.key(tv::Key::Pause);
    // Time does not resume at once, so the test waits for it before firing again.
    ASSERT_TRUE(h.until([&] { return h.engine.timeScale() == 1.0f; }, 20));
    h.key(tv::Key::Fire);
    EXPECT_TRUE(launcher->isShot);
    h.frames(1);
    EXPECT_FALSE(launcher->touchLayer) << "the key's finger came up";
}

TEST_F(KeysRun, BackPausesAsksToQuitAndAnswersNo) {
    playing();
    tv::Text& q = *h.get<tv::Text>(names::Question);
    h.engine.input().pressBack();
    // Gives the pause time to take hold; the next press means something else only once the game is
    // paused.
    h.frames(12);
    EXPECT_EQ(h.engine.timeScale(), 0.0f) << "a running game pauses";
    h.engine.input().pressBack();
    h.frames(60);
    EXPECT_EQ(q.text(), PauseGame::kQuitQuestion) << "paused, it is the home button";
    EXPECT_EQ(q.color().a, 255);
    h.engine.input().pressBack();
    h.frames(1);
    // One frame is enough to see the fade begin, and the question is then still on its way out for
    // the next press.
    EXPECT_LT(q.color().a, 255) << "No fades the question away";
    h.engine.input().pressBack();  // on its way out it takes nothing
    h.frames(60);
    EXPECT_EQ(q.color().a, 0);
    EXPECT_EQ(h.engine.timeScale(), 0.0f);
    // Still paused and in the same scene: answering No neither quits nor resumes the run.
    EXPECT_EQ(h.scene(), scenes::ScoreMode);
}

}  // namespace
