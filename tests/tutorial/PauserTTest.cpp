#include "platform/render/Image.hpp"
#include "tutorial/TutorialFixture.hpp"

namespace {

using namespace tolvane;

class PauserTTest : public TutorialFixture {
protected:
    tv::GameObject& homeBtn() { return *h.find(names::HomeButton); }
    tv::GameObject& restartBtn() { return *h.find(names::RestartButton); }
    float pauseX() { return h.find(names::PauseButton)->position().x; }
    std::uint32_t clicks() { return h.get<tv::AudioSource>(names::BtnSounder)->playCount(); }
};

// Out in steps of 30 pixels with a snap to the pause button's x; back in steps of 30
// with no snap, ending at most one step left of the start.
TEST_F(PauserTTest, PanelSlidesOutSnapsAndSlidesBackWithoutSnap) {
    finishEntrance();
    const float start = homeBtn().position().x;
    const float restartY = restartBtn().position().y;
    h.click(names::PauseButton);
    EXPECT_EQ(clicks(), 1u);
    EXPECT_EQ(h.engine.timeScale(), 0.0f);
    EXPECT_TRUE(pause().paused());
    float last = homeBtn().position().x;
    for (int i = 0; i < 40 && last < pauseX(); ++i) {
        h.frames(1);
        EXPECT_FLOAT_EQ(homeBtn().position().x - last, 30.0f);
        EXPECT_EQ(restartBtn().position().x, homeBtn().position().x);
        last = homeBtn().position().x;
    }
    h.frames(3);
    EXPECT_EQ(homeBtn().position().x, pauseX());
    EXPECT_EQ(restartBtn().position().x, pauseX());
    EXPECT_EQ(restartBtn().position().y, restartY);

    h.click(names::PauseButton);
    EXPECT_EQ(h.engine.timeScale(), 1.0f);
    EXPECT_FALSE(pause().paused());
    last = homeBtn().position().x;
    for (int i = 0; i < 40 && last > start; ++i) {
        h.frames(1);
        EXPECT_FLOAT_EQ(last - homeBtn().position().x, 30.0f);
        last = homeBtn().position().x;
    }
    h.frames(3);
    EXPECT_EQ(homeBtn().position().x, last);
    EXPECT_LE(last, start);
    EXPECT_GT(last, start - 30.0f);

    h.click(names::PauseButton);  // third click: paused again
    EXPECT_EQ(h.engine.timeScale(), 0.0f);
}

TEST_F(PauserTTest, PauseFreezesPlayButNotTheEntrance) {
    h.click(names::PauseButton);
    // The entrance runs per frame and goes on while paused.
    finishEntrance();
    EXPECT_EQ(arrow().position(), launcher().startLocation);
    const tv::Vec3 hoopAt = hoopObject().position();
    h.engine.log().clearRecent();
    h.frames(20);
    EXPECT_EQ(hoopObject().position(), hoopAt);
    EXPECT_EQ(h.engine.log().count("0"), 20u);  // the launcher logs the time scale every frame
    tapField();
    EXPECT_FALSE(launcher().isShot);
}

TEST_F(PauserTTest, HomeAndRestartLoadAtFullSpeed) {
    struct Case {
        const char* button;
        const char* scene;
    };
    for (const Case c : {Case{names::HomeButton, scenes::MainMenu}, Case{names::RestartButton, scenes::Tutorial}}) {
        SCOPED_TRACE(c.button);
        h.load(scenes::Tutorial);
        finishEntrance();
        h.click(names::PauseButton);
        ASSERT_TRUE(h.until([&] { return homeBtn().position().x == pauseX(); }, 60));
        const tv::ObjectRef before = arrow().ref();
        h.click(c.button);
        EXPECT_EQ(h.scene(), c.scene);
        EXPECT_FALSE(before);  // a fresh load
        EXPECT_EQ(h.engine.timeScale(), 1.0f);
    }
}

// Leaving the window pauses as the pause button would; coming back stays paused, and
// a second loss while paused must not resume it.
TEST_F(PauserTTest, FocusLossPausesUntilThePlayerResumes) {
    finishEntrance();
    h.engine.reportFocusLost();
    h.frames(1);
    EXPECT_TRUE(pause().paused());
    EXPECT_EQ(h.engine.timeScale(), 0.0f);
    h.engine.reportFocusLost();
    h.frames(10);
    EXPECT_TRUE(pause().paused());
    EXPECT_EQ(h.engine.timeScale(), 0.0f);
    h.click(names::PauseButton);
    EXPECT_FALSE(pause().paused());
    EXPECT_EQ(h.engine.timeScale(), 1.0f);
}

}  // namespace

namespace {

TEST_F(PauserTTest, PauseDarkensTheScreenAsTheRunsDoesAndResumingLightensIt) {
    finishEntrance();
    auto alpha = [&] { return h.get<tv::Image>(tolvane::names::Darkener)->color.a; };
    EXPECT_EQ(alpha(), 0);
    h.click(tolvane::names::PauseButton);
    h.frames(12);
    EXPECT_EQ(alpha(), 100);
    h.click(tolvane::names::PauseButton);
    h.frames(12);
    EXPECT_EQ(alpha(), 0);
}

}  // namespace
