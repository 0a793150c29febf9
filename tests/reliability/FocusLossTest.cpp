// Losing the window's focus at any moment at which a pause button moves or is out of
// sight: the game runs on, or it is paused with its pause button in sight, and a
// click on that button resumes it.
#include <gtest/gtest.h>

#include <string>

#include "core/Catalog.hpp"
#include "platform/ui/Button.hpp"
#include "play/ColorCollapse.hpp"
#include "play/HoopMovement.hpp"
#include "screens/ScreenHarness.hpp"
#include "screens/StartGame.hpp"
#include "tutorial/GuideTexts.hpp"
#include "tutorial/HoopMTutorial.hpp"

namespace {

using namespace tolvane;
// The menu keeps the game-services manager alive into the play scenes.
using Harness = screens_test::ScreenHarness;

// The pause button of whichever play scene is loaded.
tv::GameObject* pauseButton(Harness& h) {
    if (h.scene() == scenes::ScoreMode || h.scene() == scenes::Tutorial) return h.find(names::PauseButton);
    return nullptr;
}

bool wholeOnScreen(const Harness& h, const tv::GameObject& o) {
    const tv::Vec3 c = o.position();
    const tv::Vec2 half{0.5f * o.rectSize().x * o.lossyScale().x, 0.5f * o.rectSize().y * o.lossyScale().y};
    return c.x - half.x >= 0 && c.y - half.y >= 0 && c.x + half.x <= static_cast<float>(h.engine.screenWidth()) &&
           c.y + half.y <= static_cast<float>(h.engine.screenHeight());
}

// Reports the focus lost on the coming frame, then checks that the player has a way
// back: time runs, or the pause button comes to rest in sight and a click on it
// brings time back.
testing::AssertionResult lostFocusLeavesAWayBack(Harness& h) {
    h.engine.reportFocusLost();
    h.frames(1);
    tv::Vec3 last{-1e9f, 0, 0};
    for (int i = 0; i < 200; ++i) {
        if (h.engine.timeScale() != 0.0f && !h.engine.audio().paused()) return testing::AssertionSuccess() << "runs on";
        tv::GameObject* b = pauseButton(h);
        if (b && wholeOnScreen(h, *b) && b->position() == last) {
            h.click(b->name());
            if (h.until([&] { return h.engine.timeScale() == 1.0f && !h.engine.audio().paused(); }, 30))
                return testing::AssertionSuccess();
            return testing::AssertionFailure() << "the pause button in sight does not resume";
        }
        last = b ? b->position() : tv::Vec3{};
        h.frames(1);
    }
    return testing::AssertionFailure() << "paused in " << h.scene() << " with no pause button in sight";
}

TEST(FocusLoss, DuringTheTutorialsHandOverNeverStrandsThePlayer) {
    // The hand-over runs 17 fixed steps or more; past it the scored run has loaded.
    for (int step = 0; step <= 30; ++step) {
        Harness h;
        h.load(scenes::Tutorial);
        auto* hoop = h.get<HoopMTutorial>(names::Hoop);
        ASSERT_TRUE(h.until([&] { return !hoop->entrance; }));
        hoop->setGuide(guide::TouchToStart);
        hoop->startAGame = true;  // as the tap on "Touch The Screen To Start A Game" does
        h.frames(step);
        EXPECT_TRUE(lostFocusLeavesAWayBack(h)) << "step " << step;
        EXPECT_TRUE(h.until([&] { return h.scene() == scenes::ScoreMode; }, 200)) << "step " << step;
    }
}

TEST(FocusLoss, DuringAnEntranceThePauseButtonArrivesAndResumes) {
    struct Case {
        const char* scene;
        bool cameFromTuto;
    };
    for (const Case c :
         {Case{scenes::ScoreMode, false}, Case{scenes::ScoreMode, true}, Case{scenes::Tutorial, false}}) {
        for (int frame = 0;; ++frame) {
            Harness h;
            h.engine.store().setInt(keys::CameFromTuto, c.cameFromTuto ? 1 : 0);
            h.load(c.scene);
            h.frames(frame);
            const auto* run = h.get<HoopMovement>(names::Hoop);
            const auto* tuto = h.get<HoopMTutorial>(names::Hoop);
            const bool entering = run ? run->entrance : tuto && tuto->entrance;
            EXPECT_TRUE(lostFocusLeavesAWayBack(h)) << c.scene << " frame " << frame;
            if (!entering) break;
        }
    }
}

TEST(FocusLoss, DuringTheMenusFlyOutTheChosenSceneStillHasAWayBack) {
    struct Case {
        const char* button;
        bool played;
    };
    for (const Case c : {Case{"StartButton", false}, Case{"StartButton", true}, Case{"TutorialButton", true}}) {
        // The fly-out lasts 17 frames; the last ones fall on the chosen scene's first frames.
        for (int frame = 0; frame <= 20; ++frame) {
            Harness h;
            if (c.played) h.engine.store().setInt(keys::FirstTime, 0);
            h.load(scenes::MainMenu);
            ASSERT_TRUE(h.until([&] { return !h.get<StartGame>(names::StartManager)->entrance; }));
            h.click(c.button);
            h.frames(frame);
            EXPECT_TRUE(lostFocusLeavesAWayBack(h)) << c.button << " frame " << frame;
            EXPECT_TRUE(h.until([&] { return h.scene() != scenes::MainMenu; }, 100)) << c.button << " frame " << frame;
        }
    }
}

// A pause asked on the frame on which a scene is left (a lost focus or the back key as
// a run ends, a click as a wrong Colour restarts the tutorial) would freeze the next
// scene, which has no pause of its own to lift it.
TEST(FocusLoss, APauseOnTheFrameASceneIsLeftLeavesTheNextSceneRunning) {
    enum class Ask { FocusLost, BackKey, PauseClick };
    struct Case {
        const char* from;
        Ask ask;
        const char* to;
    };
    for (const Case c : {Case{scenes::ScoreMode, Ask::FocusLost, scenes::LoseScreen},
                         Case{scenes::ScoreMode, Ask::BackKey, scenes::LoseScreen},
                         Case{scenes::Tutorial, Ask::FocusLost, scenes::Tutorial},
                         Case{scenes::Tutorial, Ask::BackKey, scenes::Tutorial},
                         Case{scenes::Tutorial, Ask::PauseClick, scenes::Tutorial}}) {
        const std::string where = std::string(c.from) + ", ask " + std::to_string(static_cast<int>(c.ask));
        Harness h;
        h.load(c.from);
        h.frames(300);  // past the entrance
        // The next frame leaves the scene.
        if (auto* judge = h.get<ColorCollapse>(names::Player)) {
            judge->loseGame = true;
        } else {
            // The arrow that fell after a wrong Colour reaches the bottom line.
            tv::GameObject& arrow = *h.find(names::Player);
            const tv::GameObject& bottom = *h.get<HoopMTutorial>(names::Hoop)->bottom.get();
            arrow.setPosition({arrow.position().x, bottom.position().y - 1.0f, arrow.position().z});
        }
        switch (c.ask) {
            case Ask::FocusLost:
                h.engine.reportFocusLost();
                break;
            case Ask::BackKey:
                h.engine.input().pressKey(tv::Key::Back);
                break;
            case Ask::PauseClick:
                h.get<tv::Button>(names::PauseButton)->click();
                break;
        }
        h.frames(1);
        ASSERT_EQ(h.scene(), c.to) << where;
        if (c.to == scenes::Tutorial) {
            ASSERT_TRUE(h.get<HoopMTutorial>(names::Hoop)->entrance) << where << ": loaded anew";
        }
        h.frames(2);
        EXPECT_EQ(h.engine.timeScale(), 1.0f) << where;
        EXPECT_FALSE(h.engine.audio().paused()) << where;
    }
}

}  // namespace
