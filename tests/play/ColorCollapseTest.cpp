/*
 * Checks how contacts between the arrow, the hoops and the screen's top are judged, and what
 * follows from them: score, difficulty, the fall after a failure and the result screen. Most tests
 * hand a collider straight to the judge or set its failure flags, then call its fixed step by
 * hand, so that the steps can be counted exactly. The last two let the engine run until the result
 * screen is active and read what the run stored. Contacts count only after the arrow has been
 * lifted, so the tests prepare colour and lift before they score.
 */
#include "play/ScoreModeFixture.hpp"
#include "services/PlayServicesManager.hpp"

namespace {

using namespace tolvane;

TEST_F(ScoreModeRun, GainsOfAPassDependOnCentreAndSecondHoop) {
    // A ring gives 1 point and a centre adds 1 for its hoop, so two centres and two rings make 4.
    // The perfect count rises by one for the pass, not for each centre.
    struct Case {
        const char* name;
        bool twoHoops;
        std::vector<const char*> parts;  // "c"/"r" of hoop 1, "C"/"R" of hoop 2, in contact order
        int gain;
        const char* text;
        float perfect;
    } cases[] = {
        {"ring alone", false, {"r"}, 1, "+1", 0.0f},
        {"centre then ring", false, {"c", "r"}, 2, "+2", 1.0f},
        {"both centres and rings", true, {"c", "C", "r", "R"}, 4, "+4", 1.0f},
        {"both rings", true, {"r", "R"}, 2, "+2", 0.0f},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh scene, because a scored hoop is stopped and can no longer
        // be hit.
        load();
        ASSERT_TRUE(h.until([&] { return !hoop->entrance; }));
        hoop->secondHoopEnter = c.twoHoops;
        matchArrow();
        lift();
        for (const char* p : c.parts) {
            // Lower case picks the first hoop and upper case the second, while the letter itself
            // picks centre or ring.
            tv::GameObject& owner = (*p == 'c' || *p == 'r') ? hoopObj() : hoop2Obj();
            judge->onTriggerEnter(part(owner, (*p == 'c' || *p == 'C') ? tags::Center : tags::Circle));
        }
        EXPECT_EQ(judge->currentScore(), c.gain) << c.name;
        EXPECT_EQ(judge->plusTxt->text(), c.text) << c.name;
        EXPECT_FLOAT_EQ(judge->perfectCount, c.perfect) << c.name;
        EXPECT_FALSE(hoop->canBeHitted) << c.name;
        EXPECT_FLOAT_EQ(hoop->turnDown, 8.0f) << c.name;
        EXPECT_FLOAT_EQ(hoop->JumpForce, 0.0f) << c.name;
    }
}

TEST_F(ScoreModeRun, CentreContactStopsAndCentresTheHoopOnTheArrow) {
    playing();
    matchArrow();
    lift();
    // The hoop is set off to the side, so that the snap to the arrow's x shows while y must stay
    // at 1.
    hoopObj().setPosition({0.3f, 1.0f, 0});
    judge->onTriggerEnter(part(hoopObj(), tags::Center));
    EXPECT_FLOAT_EQ(hoopObj().position().x, arrow->position().x);
    EXPECT_FLOAT_EQ(hoopObj().position().y, 1.0f);
    EXPECT_TRUE(judge->center);
}

TEST_F(ScoreModeRun, ContactRulesHonourRestAndGuards) {
    playing();
    tv::GameObject& top = *h.find(names::TopCollider);
    tv::Collider& post = part(hoopObj(), tags::SideHoop);

    matchArrow();
    judge->onTriggerEnter(part(hoopObj(), tags::Circle));
    EXPECT_EQ(judge->currentScore(), 0) << "a resting arrow is not judged";

    lift();
    // A JumpForce of zero marks a hoop stopped by a scoring pass, and the top contact is then
    // ignored.
    hoop->JumpForce = 0.0f;
    judge->onTriggerEnter(*top.get<tv::Collider>());
    EXPECT_FALSE(judge->hittedTop) << "top after a scoring pass is the way out";

    hoop->canBeHitted = false;
    judge->onTriggerEnter(post);
    EXPECT_FALSE(judge->hittedSide) << "posts of a scored hoop do no harm";

    // Puts the hoop back in play; otherwise the contacts below would be ignored because of the
    // scored state set above.
    hoop->canBeHitted = true;
    hoop->JumpForce = 2.0f;
    mismatchArrow();
    judge->onTriggerEnter(part(hoopObj(), tags::Center));
    EXPECT_TRUE(judge->wrongColor);
    EXPECT_EQ(judge->currentScore(), 0);
    auto* fx = h.get<tv::AudioSource>(names::TopScreen);
    EXPECT_EQ(fx->clip, judge->loser);
    EXPECT_FLOAT_EQ(fx->volume, 1.0f);
    // The music drops to half volume while the losing sound plays at full.
    EXPECT_FLOAT_EQ(h.get<tv::AudioSource>(names::MusicManager)->volume, 0.5f);

    judge->onTriggerEnter(post);
    EXPECT_FALSE(judge->hittedSide) << "out of play after the wrong Colour";
    judge->onTriggerEnter(*top.get<tv::Collider>());
    EXPECT_TRUE(judge->hittedTop) << "the top rule ignores the failure flags";
}

TEST_F(ScoreModeRun, DifficultyRisesEveryFivePointsAndSlowerFromSeventy) {
    playing();
    matchArrow();
    lift();
    // Ends only because each ring contact adds a point, even after the first one has stopped the
    // hoop.
    auto scoreTo = [&](int target) {
        while (judge->currentScore() < target) judge->onTriggerEnter(part(hoopObj(), tags::Circle));
    };
    // Reaching 10 raises nothing yet, while 11 does: a multiple of five has to be passed. The jump
    // from 11 to 64 passes many multiples, but the single fixed step after it raises the range by
    // just one 0.5. From 69 to 74 the rise is down to 0.1.
    struct Step {
        int score;
        float rise;
    } steps[] = {{4, 0.0f}, {6, 0.5f}, {10, 0.0f}, {11, 0.5f}, {64, 0.5f}, {69, 0.5f}, {74, 0.1f}};
    for (const Step& s : steps) {
        // Both ends of the speed range are compared with their values just before the step, so
        // earlier rises don't add up in the check.
        const float before = hoop->start, endBefore = hoop->end;
        scoreTo(s.score);
        judge->onFixedUpdate();
        EXPECT_NEAR(hoop->start - before, s.rise, 1e-4f) << s.score;
        EXPECT_NEAR(hoop->end - endBefore, s.rise, 1e-4f) << s.score;
    }
}

TEST_F(ScoreModeRun, FailuresHangStopAndFallOnTheirSteps) {
    auto dynamic = [&] { return arrow->get<tv::Rigidbody>()->bodyType == tv::Rigidbody::Type::Dynamic; };
    // Top hit: hangs 49 steps, falls and spins from the 50th.
    playing();
    judge->hittedTop = true;
    // Stops one step short of the fall, so that an early fall fails as surely as a late one.
    for (int i = 1; i <= 49; ++i) judge->onFixedUpdate();
    EXPECT_FALSE(dynamic());
    EXPECT_FALSE(clock->count);
    judge->onFixedUpdate();
    EXPECT_TRUE(dynamic());
    EXPECT_FLOAT_EQ(arrow->localRotation(), judge->rotationS);

    // Wrong Colour: brakes by 3 a step, stops on the 9th, falls on the 18th, no spin.
    load();
    judge->wrongColor = true;
    // The launcher must be in flight for the braking to show.
    launcher->isShot = true;
    for (int i = 1; i <= 8; ++i) judge->onFixedUpdate();
    EXPECT_TRUE(launcher->isShot);
    judge->onFixedUpdate();
    EXPECT_FALSE(launcher->isShot);
    // With 3 taken off at each step, the speed was still 1 after the eighth and goes to -2 on the
    // ninth, where the shot ends.
    EXPECT_FLOAT_EQ(launcher->speed, -2.0f);
    for (int i = 10; i <= 17; ++i) judge->onFixedUpdate();
    EXPECT_FALSE(dynamic());
    judge->onFixedUpdate();
    EXPECT_TRUE(dynamic());
    EXPECT_FLOAT_EQ(arrow->localRotation(), 0.0f);

    // Side hit: falls and spins at once.
    load();
    // Unlike the other two failures there is no hanging phase: a single step is enough to make the
    // body dynamic and stop the clock.
    judge->hittedSide = true;
    judge->onFixedUpdate();
    EXPECT_TRUE(dynamic());
    EXPECT_FALSE(clock->count);
}

TEST_F(ScoreModeRun, LostRunStoresScoreAndTimeAndAsksForTheResultScreen) {
    // A drifting hoop that sinks away, and an arrow that has fallen once the sound ended.
    for (int path = 0; path < 2; ++path) {
        // Path 0 loses through the hoop, path 1 through the fallen arrow; both must end in the
        // same stored result.
        playing();
        h.frames(60);
        if (path == 0) {
            hoopObj().setPosition({0, bottomY() - 0.01f, 0});
        } else {
            judge->hittedSide = true;
            arrow->setPosition({0, bottomY() - 0.1f, 0});
        }
        h.engine.runFrame(0.02);
        h.engine.runFrame(0.02);
        EXPECT_EQ(h.engine.activeScene(), scenes::LoseScreen) << path;
        // The default of -1 tells a stored score of 0 from a missing one.
        EXPECT_EQ(h.engine.store().getInt(keys::Score, -1), 0) << path;
        // The exact time depends on the frames run, so only its beginning, a run of under ten
        // seconds, and its length are compared.
        EXPECT_EQ(h.engine.store().getString(keys::Time).substr(0, 4), "00:0") << path;
        EXPECT_EQ(h.engine.store().getString(keys::Time).size(), 8u) << path;
    }
}

TEST_F(ScoreModeRun, EveryLossTellsItsCauseOnTheResultScreen) {
    // Real contacts end the run; the result screen then names the first failure.
    struct Case {
        const char* name;
        std::vector<const char*> contacts;  // "wrong", "post", "top"; none: the hoop sinks
        LossCause cause;
        const char* word;  // what the line must speak of
    } cases[] = {
        {"wrong Colour", {"wrong"}, LossCause::WrongColour, "color"},
        {"side post", {"post"}, LossCause::SidePost, "side"},
        {"top", {"top"}, LossCause::TopOfScreen, "top"},
        {"hoop sank", {}, LossCause::HoopSank, "sank"},
        {"wrong Colour, then the top", {"wrong", "top"}, LossCause::WrongColour, "color"},
    };
    for (const Case& c : cases) {
        // The shared instance is cleared before each case, so that none carries over from the run
        // before.
        PlayServicesManager::Instance = {};
        playing();
        lift();
        // Copying into a std::string makes the comparisons below compare text and not pointers.
        for (const std::string contact : c.contacts) {
            if (contact == "wrong") {
                mismatchArrow();
                judge->onTriggerEnter(part(hoopObj(), tags::Center));
            } else if (contact == "post") {
                judge->onTriggerEnter(part(hoopObj(), tags::SideHoop));
            } else {
                judge->onTriggerEnter(*h.find(names::TopCollider)->get<tv::Collider>());
            }
        }
        if (c.contacts.empty()) hoopObj().setPosition({0, bottomY() - 0.01f, 0});
        // Waits for the loss to play out by itself, with a limit so that a run that never ends
        // fails here.
        ASSERT_TRUE(h.until([&] { return h.scene() == scenes::LoseScreen; }, 3000)) << c.name;
        EXPECT_EQ(h.engine.store().getInt(keys::LossCause), static_cast<int>(c.cause)) << c.name;
        const tv::Text* line = h.get<tv::Text>(names::LossCauseText);
        ASSERT_NE(line, nullptr) << "the result screen has a line for the cause";
        EXPECT_NE(line->text().find(c.word), std::string::npos) << c.name << ": " << line->text();
    }
    PlayServicesManager::Instance = {};
}

}  // namespace
