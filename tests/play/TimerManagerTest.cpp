/*
 * Checks the run clock's text, and the mixer levels, music and time scale that a loaded run starts
 * with. The clock tests stop the hoop from sinking and feed frames of chosen length, so the
 * expected tenths can be worked out by hand.
 */
#include <cmath>

#include "play/ScoreModeFixture.hpp"

namespace {

using namespace tolvane;

TEST_F(ScoreModeRun, ClockWaitsForTheEntranceAndHoldsTheTextOnTheMinuteFrame) {
    load();
    tv::Text& t = *h.get<tv::Text>(names::RunClock);
    h.frames(10);
    EXPECT_EQ(t.text(), "00:00:00");
    ASSERT_TRUE(h.until([&] { return !hoop->entrance; }));
    hoop->turnDown = 0.0f;  // keep the hoop up while the minute runs
    hoop->JumpForce = 0.0f;
    // Quarter-second frames: 2.5 tenths each.
    h.frames(4 * 59 + 3, 0.25);
    // 4 * 59 + 3 = 239 frames make 59.75 s, shown as 59 seconds and 7 whole tenths. Frame 240
    // lands on the minute, and frame 241 leaves 2.5 tenths, shown as 02.
    EXPECT_EQ(t.text(), "00:59:07");
    h.frames(1, 0.25);
    EXPECT_EQ(t.text(), "00:59:07") << "the frame at 60 s does not rewrite";
    h.frames(1, 0.25);
    EXPECT_EQ(t.text(), "01:00:02");
    pause->Pause();
    h.frames(20, 0.25);
    EXPECT_EQ(t.text(), "01:00:02") << "stands still while paused";
}

TEST_F(ScoreModeRun, ASecondsOverflowDropsTheSpareTenths) {
    playing();
    hoop->turnDown = 0.0f;
    // Each frame adds 3 tenths: 3, 6, 9, then 12, which turns into one second with the spare 2
    // gone.
    h.frames(1, 0.3);
    h.frames(1, 0.3);
    h.frames(1, 0.3);
    h.frames(1, 0.3);
    EXPECT_EQ(h.get<tv::Text>(names::RunClock)->text(), "00:01:00") << "the tenths beyond the second are dropped";
}

TEST_F(ScoreModeRun, TheClockIsWrittenAgainOverTextSomeoneElseChanged) {
    playing();
    hoop->turnDown = 0.0f;
    tv::Text& t = *h.get<tv::Text>(names::RunClock);
    h.frames(1, 0.25);
    const std::string shown = t.text();
    t.setText("x");
    h.frames(1, 0.01);  // the same tenth: the clock's own text is not new
    EXPECT_EQ(t.text(), shown);
}

TEST_F(ScoreModeRun, StartAppliesStoredVolumesAndMusicSwitch) {
    struct Case {
        bool music;
        float db;  // backMusic
    } cases[] = {{true, 0.0f}, {false, -100.0f}};
    for (const Case& c : cases) {
        // Starting from -100 shows that the load itself raises the level to 0 when music is on.
        h.engine.audio().mixer().setFloat(mixer::BackMusic, -100.0f);
        h.engine.store().setInt(keys::BackGMusic, c.music ? 1 : 0);
        playing();
        float level = 1;
        ASSERT_TRUE(h.engine.audio().mixer().getFloat(mixer::MusicVol, level));
        // std::log is the natural logarithm, so the expected level is about -5.75.
        EXPECT_NEAR(level, 20.0f * std::log(0.75f), 1e-4f);
        ASSERT_TRUE(h.engine.audio().mixer().getFloat(mixer::BackMusic, level));
        EXPECT_FLOAT_EQ(level, c.db);
        EXPECT_EQ(h.get<tv::AudioSource>(names::MusicManager)->isPlaying(), c.music);
        EXPECT_EQ(h.engine.timeScale(), 1.0f);
    }
}

}  // namespace
