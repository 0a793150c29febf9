/*
 * Checks pausing and resuming a run, the quit or restart question with its answers, and the pause
 * on lost focus. PauseRun reads the state back from the darkener's alpha, the pause button's
 * sprite and the presence of both answer buttons. The tests count frames, not seconds, because the
 * fades go on while the time scale is 0. Pause() comes first, then Home() or Refresh() to ask,
 * then an answer.
 */
#include "play/ScoreModeFixture.hpp"

namespace {

using namespace tolvane;

struct PauseRun : ScoreModeRun {
    tv::Image& darkener() { return *h.get<tv::Image>(names::Darkener); }
    const tv::Sprite* pauseSprite() { return h.get<tv::Image>(names::PauseButton)->sprite; }
    bool answersShown() { return h.engine.world().find(names::YesButton) && h.engine.world().find(names::NoButton); }
};

TEST_F(PauseRun, PauseDarkensInTenFramesAndResumesOnTheTenthFadeFrame) {
    playing();
    pause->Pause();
    EXPECT_EQ(h.engine.timeScale(), 0.0f);
    EXPECT_TRUE(h.engine.audio().paused());
    EXPECT_EQ(pauseSprite(), pause->cont);
    // The alpha grows by 10 a frame: 90 after nine frames. The five frames that follow would bring
    // 140, so 100 shows that it stops there.
    h.frames(9);
    EXPECT_EQ(darkener().color.a, 90);
    h.frames(5);
    EXPECT_EQ(darkener().color.a, 100);
    // Drawn as its picture under its tint, every pixel darkens what lies beneath.
    for (std::uint32_t p : darkener().sprite->pixels()) {
        // Each colour channel of the pixel is multiplied by the same channel of the tint, and the
        // OR is zero only if all three products are. A white pixel under a tint with red 1 gives
        // 255 << 0 in that term and fails; the pixel's top eight bits are left out.
        const std::uint32_t shown = ((p >> 16 & 255) * darkener().color.r) | ((p >> 8 & 255) * darkener().color.g) |
                                    ((p & 255) * darkener().color.b);
        ASSERT_EQ(shown, 0u) << "the darkener lightens";
    }
    EXPECT_FLOAT_EQ(h.find(names::HomeButton)->position().x, h.find(names::PauseButton)->position().x);

    const tv::Vec3 hoopAt = hoopObj().position();
    pause->Pause();
    EXPECT_EQ(pauseSprite(), pause->pa);
    // The button's picture changes back at once, but time and sound wait for the tenth frame of
    // the fade.
    h.frames(9);
    EXPECT_EQ(h.engine.timeScale(), 0.0f) << "frozen while the darkener fades";
    EXPECT_EQ(hoopObj().position(), hoopAt);
    h.frames(1);
    EXPECT_EQ(h.engine.timeScale(), 1.0f);
    EXPECT_FALSE(h.engine.audio().paused());
    EXPECT_LT(h.find(names::HomeButton)->position().x, 0.0f) << "slid back out of sight";
}

TEST_F(PauseRun, QuestionFadesIn51FramesBlocksThePauseButtonAndFadesOutOnNo) {
    playing();
    pause->Pause();
    pause->Home();
    tv::Text& q = *h.get<tv::Text>(names::Question);
    EXPECT_EQ(q.text(), PauseGame::kQuitQuestion);
    EXPECT_EQ(h.get<tv::Text>(names::QuestionShadow)->text(), PauseGame::kQuitQuestion);
    // At 5 a frame the question reaches 150 after 30 frames, 155 on the 31st, when the answers
    // appear, and 255 on the 51st.
    h.frames(30);
    EXPECT_EQ(q.color().a, 150);
    EXPECT_FALSE(answersShown());
    h.frames(1);
    EXPECT_TRUE(answersShown()) << "the answers come as soon as the question reads";
    h.frames(20);
    EXPECT_EQ(q.color().a, 255);
    EXPECT_TRUE(answersShown());

    pause->Pause();
    EXPECT_EQ(h.engine.timeScale(), 0.0f) << "ignored while the question shows";
    EXPECT_EQ(pauseSprite(), pause->cont);

    pause->No();
    EXPECT_FALSE(answersShown());
    h.frames(51);
    EXPECT_EQ(q.color().a, 0);
    h.frames(1);
    pause->Pause();
    EXPECT_EQ(pauseSprite(), pause->pa) << "the pause button works again";
}

TEST_F(PauseRun, YesQuitsToTheMenuOrRestartsTheRun) {
    for (bool quit : {true, false}) {
        playing(true);
        pause->Pause();
        quit ? pause->Home() : pause->Refresh();
        h.frames(52);
        ASSERT_TRUE(answersShown());
        h.click(names::YesButton);
        EXPECT_EQ(h.engine.timeScale(), 1.0f);
        EXPECT_FALSE(h.engine.audio().paused());
        if (quit) {
            EXPECT_EQ(h.scene(), scenes::MainMenu);
            EXPECT_FALSE(h.engine.world().find(names::MusicManager));
        } else {
            EXPECT_EQ(h.scene(), scenes::ScoreMode);
            // playing(true) stored 1, so 0 shows that the restart wrote the key; the default of -1
            // would give away a missing one.
            EXPECT_EQ(h.engine.store().getInt(keys::CameFromTuto, -1), 0);
            std::vector<tv::ObjectRef> music;
            h.frames(1);
            h.engine.world().findAllWithTag(tags::MusicPlayer, music);
            EXPECT_EQ(music.size(), 1u) << "one music player survives a restart";
        }
    }
}

TEST_F(PauseRun, EnterAnswersYesAndEscapeNoOnceTheQuestionReads) {
    playing(true);
    pause->Pause();
    pause->Refresh();
    h.key(tv::Key::Fire);
    EXPECT_EQ(h.scene(), scenes::ScoreMode);
    EXPECT_EQ(h.engine.timeScale(), 0.0f) << "nothing to answer before the answers show";
    h.frames(31);
    ASSERT_TRUE(answersShown());
    h.key(tv::Key::Back);
    EXPECT_FALSE(answersShown()) << "Escape said No";
    EXPECT_EQ(h.engine.timeScale(), 0.0f);
    // From 155, a fade of 5 a frame takes 31 frames, so 40 are enough for the question to be gone
    // before Home() asks again.
    h.frames(40);
    pause->Home();
    h.frames(31);
    ASSERT_TRUE(answersShown());
    h.key(tv::Key::Fire);
    h.frames(1);
    EXPECT_EQ(h.scene(), scenes::MainMenu);
}

TEST_F(PauseRun, ATouchJustOffThePauseButtonPausesAndDoesNotShoot) {
    playing(true);
    // A minimum hit of 160 px reaches 80 px from the button's centre, while the 120 px picture
    // ends at 60, so a tap 75 px below falls between the two.
    h.engine.setMinimumHit(160.0f);
    const tv::Vec3 at = h.find(names::PauseButton)->position();
    const tv::Vec3 rest = arrow->position();
    h.tap(at.x, at.y - 75.0f);  // below its 120 px picture, on the play area's edge
    EXPECT_EQ(h.engine.timeScale(), 0.0f);
    EXPECT_EQ(arrow->position(), rest) << "the arrow stayed";
}

TEST_F(PauseRun, LosingFocusPausesOnceAndStaysPaused) {
    playing();
    h.engine.reportFocusLost();
    h.frames(1);
    EXPECT_EQ(h.engine.timeScale(), 0.0f);
    EXPECT_EQ(pauseSprite(), pause->cont);
    // Pause() is a toggle, so a second focus loss must not act like another press. Thirty frames
    // outlast the ten-frame fade that a wrong resume would need.
    h.engine.reportFocusLost();
    h.frames(30);
    EXPECT_EQ(h.engine.timeScale(), 0.0f) << "a second loss does not resume";
    EXPECT_EQ(pauseSprite(), pause->cont);
    pause->Pause();
    h.frames(10);
    EXPECT_EQ(h.engine.timeScale(), 1.0f);
}

}  // namespace
