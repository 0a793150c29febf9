#include "core/Adjust.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/world/Collider.hpp"
#include "support/ScreenShape.hpp"
#include "tutorial/GuideTexts.hpp"
#include "tutorial/TutorialFixture.hpp"

namespace {

using namespace tolvane;

using testing_support::ScreenShape;

// Known and unknown screen shapes: the fitting places the walls, hoop and arrow
// differently on each, and the walk must hold on all of them.
class WalkTest : public TutorialFixture, public ::testing::WithParamInterface<ScreenShape> {
protected:
    WalkTest() : TutorialFixture(GetParam().width, GetParam().height) {}
};

TEST_P(WalkTest, PlayerWalksThroughToAScoredRun) {
    const tv::Vec3 start = h.get<Adjust>(names::ScreenScaller)->playerTransform;
    EXPECT_FLOAT_EQ(arrow().position().y, start.y - 5.0f);  // half of a 10-unit-tall view
    tapField();                                             // still rising: refused
    EXPECT_FALSE(launcher().isShot);
    finishEntrance();
    EXPECT_EQ(arrow().position(), start);
    EXPECT_EQ(launcher().startLocation, start);

    tapField();  // the first hoop is still right of the arrow
    EXPECT_FALSE(launcher().isShot);
    ASSERT_TRUE(h.until([&] { return guideShown(); }));
    EXPECT_LE(hoopObject().position().x, arrow().position().x);
    EXPECT_EQ(guide(), guide::TapToShoot);

    tapField();
    EXPECT_TRUE(launcher().isShot);
    EXPECT_FALSE(guideShown());
    ASSERT_TRUE(h.until([&] { return guide() == guide::Great; }));
    EXPECT_TRUE(guideShown());

    // The hoop sinks away and comes back from the left in another Colour.
    ASSERT_TRUE(h.until([&] { return hoop().secondTime; }));
    EXPECT_FALSE(guideShown());
    EXPECT_NE(hoopColour(), 0);
    ASSERT_TRUE(h.until([&] { return guide() == guide::MatchColours && guideShown(); }));
    EXPECT_TRUE(fade().startFading);

    const int colour = hoopColour();
    clickColour(colour);
    EXPECT_EQ(arrowSprite(), Art::arrow(h.engine, colour));
    tapField();
    EXPECT_TRUE(launcher().isShot);
    ASSERT_TRUE(h.until([&] { return guide() == guide::Excellent; }));
    EXPECT_FALSE(fade().startFading);
    h.frames(1);
    EXPECT_EQ(h.find(names::Stroke), nullptr);

    ASSERT_TRUE(h.until([&] { return guide() == guide::TouchToStart; }));
    EXPECT_TRUE(hoop().stopSwitching);
    EXPECT_EQ(arrowSprite(), Art::arrow(h.engine, 0));
    tapField();
    EXPECT_TRUE(hoop().startAGame);
    EXPECT_FALSE(launcher().isShot);
    ASSERT_TRUE(h.until([&] { return h.scene() == scenes::ScoreMode; }, 100));
    EXPECT_EQ(h.engine.store().getInt(keys::CameFromTuto, 0), 1);
    // Coming from the tutorial, the run starts with the arrow already in place.
    EXPECT_EQ(h.find(names::Player)->position(), h.get<Adjust>(names::ScreenScaller)->playerTransform);
}

// The hint names the menu as a whole: it rings all six buttons about the row's middle
// and leaves the resting arrow above it untouched.
TEST_P(WalkTest, TheHintRingsTheWholeColourMenu) {
    finishEntrance();
    const tv::GameObject& hint = *h.find(names::Stroke);
    const tv::Vec3 c = hint.position();
    const tv::Vec2 half = hint.rectSize() * 0.5f;
    float middle = 0;
    for (const char* colour : names::ColourButtons) {
        const tv::GameObject& b = *h.find(colour);
        const tv::Vec3 p = b.position();
        const tv::Vec2 bh = b.rectSize() * 0.5f;
        EXPECT_TRUE(p.x - bh.x > c.x - half.x && p.x + bh.x < c.x + half.x && p.y - bh.y > c.y - half.y &&
                    p.y + bh.y < c.y + half.y)
            << colour;
        middle += p.x / 6.0f;
    }
    EXPECT_NEAR(c.x, middle, 0.5f);
    const tv::GameObject& a = arrow();
    const float tail = a.position().y - 0.5f * a.get<tv::SpriteRenderer>()->sprite->worldHeight() * a.lossyScale().y;
    EXPECT_LT(c.y + half.y, h.engine.camera().worldToScreen({a.position().x, tail}).y);
}

INSTANTIATE_TEST_SUITE_P(Screens, WalkTest,
                         ::testing::Values(ScreenShape{1080, 1920}, ScreenShape{1080, 2220}, ScreenShape{1200, 2000},
                                           ScreenShape{1536, 2048}),
                         testing_support::shapeName);

// Every content but the two shooting texts refuses a tap, even with the hoop in place;
// the start text starts the hand-over instead and never arms the launcher.
TEST_F(TutorialFixture, TapActsOnlyOnShootingTextsInsideTheField) {
    reachFirstShot();
    struct Case {
        std::string_view content;
        tv::Vec2 at;
        bool shoots;
    };
    const tv::Vec2 field{540, 960}, menu{540, 110}, aboveMenu{540, 260};
    const Case cases[] = {
        {guide::TapToShoot, menu, false},   {guide::TapToShoot, aboveMenu, true}, {guide::MatchColours, field, true},
        {guide::Great, field, false},       {guide::Excellent, field, false},     {guide::Completed, field, false},
        {guide::WrongColour, field, false}, {guide::TouchToStart, field, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.content));
        launcher().isShot = false;
        hoop().setGuide(c.content);
        h.tap(c.at.x, c.at.y);
        EXPECT_EQ(launcher().isShot, c.shoots);
        EXPECT_FALSE(launcher().touchLayer);  // the tap has ended
        arrow().setPosition(launcher().startLocation);
    }
    EXPECT_TRUE(hoop().startAGame);
}

TEST_F(TutorialFixture, KeysPickTheColourAndShootAsClicksAndTapsDo) {
    reachFirstShot();
    h.key(tv::Key::Digit4);
    EXPECT_EQ(arrowSprite(), tolvane::Art::arrow(h.engine, 3));
    h.key(tv::Key::Digit1);
    h.key(tv::Key::Fire);
    EXPECT_TRUE(launcher().isShot);
}

TEST_F(TutorialFixture, HeldFingerShootsOnceAndPausedTapDoesNothing) {
    reachFirstShot();
    // Keep the shot from reaching the hoop: only the launcher is under test.
    hoopObject().setPosition({-2.0f, 3.0f, 0});
    h.engine.input().fingerDown(0, {540, 960});
    h.frames(1);
    EXPECT_TRUE(launcher().isShot);
    ASSERT_TRUE(h.until([&] { return !launcher().isShot; }));  // back from the top
    h.frames(3);
    EXPECT_FALSE(launcher().isShot);
    h.engine.input().fingerUp(0, {540, 960});
    h.frames(1);

    h.engine.setTimeScale(0.0f);
    tapField();
    EXPECT_FALSE(launcher().isShot);
    h.engine.setTimeScale(1.0f);
    tapField();
    EXPECT_TRUE(launcher().isShot);
}

TEST_F(TutorialFixture, WrongColourStopsOnNinthStepFallsOnEighteenthAndReloadsWhenSilent) {
    reachFirstShot();
    clickColour(1);  // blue arrow at the black hoop
    tapField();
    ASSERT_TRUE(h.until([&] { return judge().wrongColor; }));
    EXPECT_EQ(guide(), guide::WrongColour);
    EXPECT_TRUE(guideShown());
    auto* body = arrow().get<tv::Rigidbody>();
    for (int step = 1; step <= 18; ++step) {
        SCOPED_TRACE(step);
        h.frames(1);
        EXPECT_EQ(launcher().isShot, step < 9);
        EXPECT_EQ(body->bodyType == tv::Rigidbody::Type::Dynamic, step >= 18);
    }
    tapField();  // the wrong-Colour text allows nothing
    EXPECT_FALSE(launcher().isShot);

    // A long sound at the bottom holds the restart until it ends.
    tv::AudioSource* effects = h.get<tv::AudioSource>(names::TopScreen);
    const tv::ObjectRef firstArrow = arrow().ref();
    const float bottomY = hoop().bottom->position().y;
    ASSERT_TRUE(h.until([&] { return arrow().position().y <= bottomY + 0.5f; }));
    effects->play();
    effects->loop = true;
    h.frames(10);
    EXPECT_TRUE(firstArrow);
    EXPECT_LE(arrow().position().y, bottomY);
    effects->stop();
    h.frames(1);
    EXPECT_FALSE(firstArrow);
    EXPECT_TRUE(hoop().entrance);
    EXPECT_FALSE(judge().wrongColor);
}

// The completion window spans counts limit - 60 to limit + 69, whatever limit is.
class CountdownTest : public TutorialFixture, public ::testing::WithParamInterface<int> {};

TEST_P(CountdownTest, WindowAndLock) {
    const int limit = GetParam();
    finishEntrance();
    HoopMTutorial& m = hoop();
    m.limit = limit;
    m.secondTime = true;
    m.setGuide(guide::Excellent);
    // Below the line and clear of the arrow's path.
    hoopObject().setPosition({2.0f, m.bottom->position().y - 0.5f, 0});
    const int firstWindow = std::max(1, limit - 60);
    for (int n = 1; n <= limit + 75; ++n) {
        h.frames(1);
        const int count = std::min(n, limit + 70);
        ASSERT_EQ(m.countdown(), count);
        const std::string_view expected = count < limit - 60   ? guide::Excellent
                                          : count < limit + 70 ? guide::Completed
                                                               : guide::TouchToStart;
        ASSERT_EQ(guide(), expected) << "count " << count;
        ASSERT_EQ(m.stopSwitching, count >= firstWindow);
        if (count == firstWindow) {
            EXPECT_EQ(arrowSprite(), Art::arrow(h.engine, 0));
            // Locked from the first step of the window: the colour menu changes nothing.
            clickColour(2);
            n += 2;  // the click ran two frames
            EXPECT_EQ(arrowSprite(), Art::arrow(h.engine, 0));
        }
    }
    clickColour(3);
    EXPECT_EQ(arrowSprite(), Art::arrow(h.engine, 0));
}

INSTANTIATE_TEST_SUITE_P(Limits, CountdownTest, ::testing::Values(100, 61),
                         [](const ::testing::TestParamInfo<int>& i) { return "limit_" + std::to_string(i.param); });

TEST_F(TutorialFixture, MatchingHitStopsHoopAndIgnoresOtherTagsAndRestingArrow) {
    reachFirstShot();
    ColorCollapseT& j = judge();
    tv::GameObject& wall = *h.find(names::RightWall);
    tv::GameObject& centre = *h.find(names::HoopCenter);
    // A resting arrow ignores even the centre.
    j.onTriggerEnter(*centre.get<tv::Collider>());
    EXPECT_EQ(guide(), guide::TapToShoot);
    arrow().translate({0, 0.5f, 0});
    j.onTriggerEnter(*wall.get<tv::Collider>());
    EXPECT_EQ(guide(), guide::TapToShoot);
    j.onTriggerEnter(*centre.get<tv::Collider>());
    EXPECT_EQ(guide(), guide::Great);
    EXPECT_EQ(hoop().JumpForce, 0.0f);
    EXPECT_EQ(hoop().turnDown, 8.0f);
    EXPECT_FALSE(j.wrongColor);
}

// The guide fades in steps of 15 over 17 fixed steps; the scored run loads on the
// first step on which the fade is done and the pause button is past "Left", so a
// marker far to the left makes the fade wait for the button.
TEST_F(TutorialFixture, HandOverWaitsForFadeAndMarker) {
    struct Case {
        int stepsToMarker;  // the pause button is past "Left" after this many steps
        int loadsOnStep;
    };
    for (const Case c : {Case{5, 17}, Case{25, 25}}) {
        SCOPED_TRACE(c.stepsToMarker);
        h.load(scenes::Tutorial);
        finishEntrance();
        const float pauseX = h.find(names::PauseButton)->position().x, step = hoop().speed;
        tv::GameObject& left = *h.find(names::Left);
        left.setPosition({pauseX - (static_cast<float>(c.stepsToMarker) - 0.5f) * step, left.position().y, 0});
        hoop().setGuide(guide::TouchToStart);
        hoop().startAGame = true;
        int loadedOn = 0;
        for (int n = 1; n <= 40 && loadedOn == 0; ++n) {
            h.frames(1);
            if (h.engine.activeScene() == scenes::ScoreMode) {
                loadedOn = n;
            } else {
                ASSERT_EQ(hoop().fadeLevel(), std::max(0, 255 - 15 * n)) << "step " << n;
            }
        }
        EXPECT_EQ(loadedOn, c.loadsOnStep);
        EXPECT_EQ(h.engine.store().getInt(keys::CameFromTuto, 0), 1);
        h.engine.store().setInt(keys::CameFromTuto, 0);
    }
}

}  // namespace
