// Many real shots at the drifting hoop, each aimed a little off the middle, at the
// frame rates phones run at: a pass scores 1 or 2 and adds at most one perfect.
#include <cmath>
#include <random>
#include <string>

#include "play/ScoreModeFixture.hpp"

namespace {

using namespace tolvane;

struct Tally {
    int passes = 0;
    int centrePasses = 0;
};

// Plays one seeded run at fps, shooting at the hoop until the score nears the second
// hoop or the run is lost, and checks every pass.
void shootRun(int fps, std::uint64_t seed, Tally& tally) {
    const double dt = 1.0 / fps;
    testing_support::Harness h(1080, 1920, seed);
    h.load(scenes::ScoreMode);
    auto* hoop = h.get<HoopMovement>(names::Hoop);
    auto* judge = h.get<ColorCollapse>(names::Player);
    auto* launcher = h.get<ThrowArrow>(names::Player);
    auto* menu = h.get<ChangeColor>(names::Player);
    tv::GameObject* hoopObj = h.find(names::Hoop);
    tv::GameObject* arrow = h.find(names::Player);
    ASSERT_TRUE(hoop && judge && launcher && menu && hoopObj && arrow);
    ASSERT_TRUE(h.until([&] { return !hoop->entrance; }, 5000, dt));

    std::mt19937 aim(static_cast<unsigned>(seed * 31 + static_cast<unsigned>(fps)));
    std::uniform_real_distribution<float> offset(-0.5f, 0.5f);  // the centre is 0.5 wide, the ring 1.4
    const float f = h.engine.fixedDeltaTime();
    auto failed = [&] { return judge->hittedSide || judge->hittedTop || judge->wrongColor || judge->loseGame; };

    // Below 10 points, so one hoop is in play and a perfect is a whole step.
    while (std::stoi(judge->scoreText->text()) < 9 && !failed()) {
        // The hoop comes back hittable and drifting, and the arrow rests.
        if (!h.until([&] { return failed() || (hoop->canBeHitted && hoop->JumpForce != 0.0f && !launcher->isShot); },
                     20000, dt))
            break;
        if (failed()) break;
        for (int c = 1; c <= 6; ++c)
            if (hoop->sr->sprite == hoop->circle(c)) menu->sr->sprite = Art::arrow(h.engine, c - 1);

        // Tap when the hoop, drifting on, will stand about `aim` off the arrow's line as
        // the arrow reaches it.
        const float want = arrow->position().x + offset(aim);
        const bool aimed = h.until(
            [&] {
                if (failed() || !hoop->canBeHitted) return true;
                const float flightFrames =
                    (hoopObj->position().y - arrow->position().y) / (25.0f * static_cast<float>(dt));
                const float vx = -hoop->JumpForce * f;  // per drawn frame
                const float there = hoopObj->position().x + vx * (flightFrames + 1.0f);
                return std::fabs(there - want) <= std::fabs(vx);
            },
            20000, dt);
        if (!aimed || failed() || !hoop->canBeHitted) break;

        const int scoreBefore = std::stoi(judge->scoreText->text());
        const float perfectBefore = judge->perfectCount;
        h.tap(540, 960, dt);
        // Flown out and put back, or failed.
        h.until([&] { return failed() || (!launcher->isShot && arrow->position().y < 0.0f); }, 20000, dt);
        h.frames(2, dt);  // the judge writes the score on its next fixed step
        if (failed()) break;
        const int gained = std::stoi(judge->scoreText->text()) - scoreBefore;
        const float perfects = judge->perfectCount - perfectBefore;
        if (gained == 0) continue;
        ++tally.passes;
        if (perfects > 0) ++tally.centrePasses;
        // Through the ring alone: +1; through the centre and then the ring: +2 and one perfect.
        const bool ringOnly = gained == 1 && perfects == 0.0f;
        const bool middle = gained == 2 && perfects == 1.0f;
        EXPECT_TRUE(ringOnly || middle) << fps << " fps, seed " << seed << ": a pass scored " << gained << " with "
                                        << perfects << " perfects";
    }
}

TEST(ScoringPass, EveryPassScoresOneOrTwoAndAtMostOnePerfectAtEveryFrameRate) {
    for (int fps : {30, 60, 144, 240}) {
        Tally tally;
        for (std::uint64_t seed = 1; seed <= 200; ++seed) shootRun(fps, seed, tally);
        // Enough passes through the middle that a double contact would have shown.
        EXPECT_GE(tally.centrePasses, 200) << fps << " fps, " << tally.passes << " passes";
    }
}

}  // namespace
