// A whole run as a player plays it: real taps on the colour menu and the play area.
#include <string>

#include "play/ScoreModeFixture.hpp"

namespace {

using namespace tolvane;

struct Result {
    int score;
    std::string time;
    std::string shownAfterShot;
};

Result playOneShotThenLose() {
    testing_support::Harness h(1080, 1920, 42);
    h.load(scenes::ScoreMode);
    auto* hoop = h.get<HoopMovement>(names::Hoop);
    auto* judge = h.get<ColorCollapse>(names::Player);
    tv::GameObject* hoopObj = h.find(names::Hoop);
    EXPECT_TRUE(h.until([&] { return !hoop->entrance; }));

    int colour = 0;
    for (int i = 0; i < 6; ++i)
        if (hoop->sr->sprite == hoop->circle(i + 1)) colour = i;
    h.click(names::ColourButtons[colour]);

    // Shoot when the hoop, drifting left, will have reached the arrow's line.
    EXPECT_TRUE(h.until([&] { return hoop->JumpForce > 0 && hoopObj->position().x < 0.45f; }));
    h.tap(540, 960);
    EXPECT_TRUE(h.until([&] { return !hoop->canBeHitted; }, 100));
    h.frames(2);
    Result r{0, "", judge->scoreText->text()};

    // Then let the next hoop sink past the bottom line.
    EXPECT_TRUE(h.until([&] { return h.scene() == scenes::LoseScreen; }, 20000));
    r.score = h.engine.store().getInt(keys::Score, -1);
    r.time = h.engine.store().getString(keys::Time);
    return r;
}

TEST(ScoredRun, ATappedShotThroughTheMiddleScoresTwoAndTheRunEndsTheSameEachTime) {
    const Result first = playOneShotThenLose();
    EXPECT_EQ(first.shownAfterShot, "2");
    EXPECT_EQ(first.score, 2);
    EXPECT_EQ(first.time.size(), 8u);
    EXPECT_NE(first.time, "00:00:00");
    const Result second = playOneShotThenLose();
    EXPECT_EQ(second.score, first.score);
    EXPECT_EQ(second.time, first.time);
}

}  // namespace
