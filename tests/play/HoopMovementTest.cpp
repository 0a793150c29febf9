/*
 * Checks the hoop's life from the entrance to the respawn: drift, turning at the walls, the second
 * hoop, colour mixing and the slow-down zone. The state of a hoop is steered through its public
 * fields: a JumpForce of zero means it was stopped by a score, so sinking below the bottom line
 * brings a respawn, while a drifting hoop that sinks there loses the run. Tests set these fields
 * first, then place the hoop and run a frame or a single update. Random outcomes are checked over
 * many respawns, by bounds instead of exact values.
 */
#include <cmath>
#include <set>

#include "core/Adjust.hpp"
#include "play/ScoreModeFixture.hpp"
#include "play/changeDirection.hpp"
#include "support/ScreenShape.hpp"

namespace {

using namespace tolvane;

TEST_F(ScoreModeRun, EntranceRaisesTheArrowHalfAScreenUnlessComingFromTheTutorial) {
    for (bool fromTuto : {false, true}) {
        load(fromTuto);
        const tv::Vec3 home = hoop->playerLocation;
        EXPECT_FLOAT_EQ(arrow->position().y, fromTuto ? home.y : home.y - 5.0f) << fromTuto;
        const tv::Vec3 hoopAt = hoopObj().position();
        int frames = 0;
        // The limit keeps an entrance that never finishes from hanging the test; the frame count
        // below then fails.
        while (hoop->entrance && frames < 1000) {
            h.frames(1);
            ++frames;
        }
        EXPECT_EQ(arrow->position(), home);
        EXPECT_EQ(hoopObj().position(), hoopAt) << "the hoop waits during the entrance";
        // The heads-up row slides for 30 frames (+1 to land); the arrow needs 5 / 0.16 more.
        EXPECT_EQ(frames, fromTuto ? 31 : 31 + 32) << fromTuto;
    }
}

TEST_F(ScoreModeRun, OnlyADriftingHoopBelowTheBottomLineLosesTheRun) {
    playing();
    struct Case {
        float dy;  // below the line after the move
        bool loses;
    } cases[] = {{-0.001f, true}, {0.0f, false}};
    for (const Case& c : cases) {
        // The flag from the losing case has to be cleared, or the second case would see it still
        // set.
        judge->loseGame = false;
        hoop->JumpForce = 1.0f;
        // Without sinking, the hoop is judged at the very height set below; exactly on the line is
        // not yet a loss.
        hoop->turnDown = 0.0f;
        hoopObj().setPosition({0, bottomY() + c.dy, 0});
        h.frames(1);
        EXPECT_EQ(judge->loseGame, c.loses) << c.dy;
    }
}

TEST_F(ScoreModeRun, AStoppedHoopRespawnsAtAnEntryPointWithANewSpeedAndColour) {
    playing();
    // The first hoop's starting x serves as the distance of both entry points from the middle.
    const float right = hoopObj().position().x;
    std::set<int> sides;
    // With two sides to draw from, 40 respawns make it all but certain that both turn up.
    for (int i = 0; i < 40; ++i) {
        hoop->JumpForce = 0.0f;
        hoop->jmpF2 = 0.0f;
        hoopObj().setPosition({0, bottomY() - 0.01f, 0});
        h.frames(1);
        const float jf = hoop->JumpForce, x = hoopObj().position().x;
        EXPECT_GE(std::fabs(jf), hoop->start);
        EXPECT_LE(std::fabs(jf), hoop->end);
        // The sinking speed follows the drift: a JumpForce of 2 or -2 gives a turnDown of 0.25.
        EXPECT_FLOAT_EQ(hoop->turnDown, std::fabs(jf) / 8.0f);
        EXPECT_TRUE(hoop->canBeHitted);
        EXPECT_GE(hoopColour(), 0);
        // Right entry drifts left, left entry right.
        EXPECT_NEAR(std::fabs(x), right, 0.1f);
        // A positive JumpForce moves the hoop left, so it belongs to the right entry.
        EXPECT_EQ(jf > 0, x > 0);
        sides.insert(x > 0 ? 1 : 0);
    }
    EXPECT_EQ(sides.size(), 2u);
}

// From either entry the hoop crosses the whole screen and turns only at the far wall,
// just out of sight, on every screen shape.
class EntryTurn : public ScoreModeRun, public ::testing::WithParamInterface<testing_support::ScreenShape> {
public:
    EntryTurn() : ScoreModeRun(GetParam().width, GetParam().height) {}
};

TEST_P(EntryTurn, AHoopFromEitherEntryTurnsOnlyAtTheFarBoundary) {
    playing();
    const float halfWidth = h.get<Adjust>(names::ScreenScaller)->screenSize().x;
    for (float side : {1.0f, -1.0f}) {
        hoopObj().setPosition({side * (halfWidth + 1.0f), 3.0f, 0});
        h.frames(1);
        // The sign matches the entry side, which sends the hoop inwards; no sinking, so it cannot
        // reach the bottom line on the way.
        hoop->JumpForce = side * 2.0f;
        hoop->turnDown = 0.0f;
        const float before = hoop->JumpForce;
        ASSERT_TRUE(h.until([&] { return hoop->JumpForce != before; }, 2000)) << side;
        const float x = hoopObj().position().x;
        // Multiplying by side folds both directions into one check. With a half width of 3, a hoop
        // from the right must turn between -3 and -4.5; one that turned at its own entry would
        // have a positive product.
        EXPECT_LT(side * x, -halfWidth) << "turned at the far side";
        EXPECT_GT(side * x, -halfWidth - 1.5f);
    }
}

using testing_support::ScreenShape;
INSTANTIATE_TEST_SUITE_P(Screens, EntryTurn,
                         ::testing::Values(ScreenShape{1080, 1920}, ScreenShape{1080, 2220}, ScreenShape{1200, 2000},
                                           ScreenShape{1080, 2160}),
                         testing_support::shapeName);

TEST_F(ScoreModeRun, SecondHoopComesFromTenOnlyWithTheRightEntryAndNeverTwiceInARow) {
    playing();
    auto respawns = [&](const char* score, int n) {
        int second = 0;
        bool last = false;
        // The hoop takes the score from this text, so writing it sets the level without any
        // scoring.
        judge->scoreText->setText(score);
        for (int i = 0; i < n; ++i) {
            hoop->JumpForce = 0.0f;
            hoopObj().setPosition({0, bottomY() - 0.01f, 0});
            hoop->onUpdate();  // a frame without the judge's step, which would rewrite the score
            if (hoop->secondHoopEnter) {
                ++second;
                EXPECT_FALSE(last) << "two in a row";
                EXPECT_GT(hoopObj().position().x, 0.0f) << "only with the right entry";
                EXPECT_FALSE(hoop->mixColors);
            }
            last = hoop->secondHoopEnter;
        }
        return second;
    };
    EXPECT_EQ(respawns("9", 200), 0);
    // An even 1 in 10 of 400 would be 40; the ban on two in a row brings it down to about 36. The
    // bounds are wide because the draws are random.
    const int at10 = respawns("10", 400);
    EXPECT_GT(at10, 10);
    EXPECT_LT(at10, 60);  // about 1 in 10: right entry half the time, draw 1 in 5
}

TEST_F(ScoreModeRun, ColourMixingChangesOnFixedSteps50_200_350UntilScored) {
    playing();
    // Score 5 and respawn until mixing comes on.
    for (int i = 0; i < 100 && !hoop->mixColors; ++i) {
        hoop->JumpForce = 0.0f;
        hoopObj().setPosition({0, bottomY() - 0.01f, 0});
        judge->scoreText->setText("5");
        hoop->onUpdate();
    }
    ASSERT_TRUE(hoop->mixColors);
    hoop->turnDown = 0.0f;
    hoop->JumpForce = 0.0f;  // keep it in sight; mixing does not depend on the drift
    std::vector<int> changes;
    const tv::Sprite* shown = hoop->sr->sprite;
    // Goes a little past 350 to show that no extra change follows at once; after the first change
    // they come 150 steps apart.
    for (int step = 1; step <= 360; ++step) {
        hoop->onFixedUpdate();
        if (hoop->sr->sprite != shown) changes.push_back(step);
        shown = hoop->sr->sprite;
    }
    EXPECT_EQ(changes, (std::vector<int>{50, 200, 350}));
    hoop->canBeHitted = false;
    // The next change would be due at step 500. These 200 steps lead from 360 to 560, so a hoop
    // that still mixed would be caught.
    for (int step = 0; step < 200; ++step) hoop->onFixedUpdate();
    EXPECT_EQ(hoop->sr->sprite, shown);
}

TEST_F(ScoreModeRun, SlowDownZoneSlowsBothHoopsWithTwoInPlayAndRestoresOnLeaving) {
    playing();
    tv::GameObject& zone = *h.find(names::HoopSlower);
    tv::Collider& zoneBox = *zone.get<tv::Collider>();
    auto* post = hoopObj().children()[0]->get<changeDirection>();
    ASSERT_TRUE(post);
    hoop->JumpForce = 2.0f;
    hoop->jmpF2 = 2.0f;
    hoop->secondHoopEnter = false;
    post->onTriggerEnter(zoneBox);
    EXPECT_FLOAT_EQ(hoop->JumpForce, 2.0f) << "one hoop: no slow-down";

    // The post has to save the speeds in onUpdate before it enters the zone, since leaving
    // restores that saved pair.
    hoop->secondHoopEnter = true;
    post->onUpdate();  // saves 2, 2
    post->onTriggerEnter(zoneBox);
    // Both speeds lose a fifth, from 2 to 1.6.
    EXPECT_FLOAT_EQ(hoop->JumpForce, 1.6f);
    EXPECT_FLOAT_EQ(hoop->jmpF2, 1.6f);
    // If this update saved again, leaving would bring back 1.6 instead of 2.
    post->onUpdate();  // staying: the saved pair stays
    post->onTriggerExit(zoneBox);
    EXPECT_FLOAT_EQ(hoop->JumpForce, 2.0f);
    EXPECT_FLOAT_EQ(hoop->jmpF2, 2.0f);
    // The entry with a single hoop wrote nothing to the log, so one of each is all there is.
    EXPECT_EQ(h.engine.log().count("Enter"), 1u);
    EXPECT_EQ(h.engine.log().count("Leave"), 1u);

    // A scored hoop keeps its stop through the zone; the respawn clears the post.
    post->onTriggerEnter(zoneBox);
    // Imitates a score inside the zone. Restoring the saved speed on leaving would set the stopped
    // hoop moving again.
    hoop->JumpForce = hoop->jmpF2 = 0.0f;
    hoop->canBeHitted = false;
    post->onTriggerExit(zoneBox);
    EXPECT_FLOAT_EQ(hoop->JumpForce, 0.0f);
    EXPECT_TRUE(post->staying);
    hoopObj().setPosition({0, bottomY() - 0.01f, 0});
    h.frames(1);
    for (const tv::ObjectRef& c : hoopObj().children())
        if (auto* p = c->get<changeDirection>()) {
            EXPECT_FALSE(p->staying);
        }
}

}  // namespace
