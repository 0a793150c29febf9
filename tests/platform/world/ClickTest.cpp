/*
 * Drives an engine by hand with finger and key events and checks what the controls do with them.
 * The fixture loads a scene with one button whose two listeners append to a shared list; a test
 * queues input, runs frames and then reads that list. Further tests follow the tint of a held
 * button through a recording renderer, a key that stands in for a finger on a world object, and a
 * drag along a slider. Queued input takes effect in runFrame, so the checks on clicks, taps and
 * drags come after a frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/Image.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/world/Engine.hpp"
#include "platform/world/KeyTap.hpp"

namespace {

struct Clicks : ::testing::Test {
    tv::Engine engine;
    std::vector<std::string> heard;
    tv::GameObject* button = nullptr;
    Clicks() {
        engine.log().setEcho(false);
        engine.scenes().add("S", [this](tv::Engine& e) {
            auto& b = e.world().create("b", "Untagged", tv::Space::Screen);
            b.setPosition({200, 200, 0});
            // Centred at 200 with a size of 100, so it covers 150..250 on both axes.
            b.setRectSize({100, 100});
            auto& btn = b.add<tv::Button>();
            btn.addListener([this] { heard.push_back("action"); });
            btn.addListener([this] { heard.push_back("sound"); });
            button = &b;
        });
        // The builder runs inside this call, so button is set before a test body starts. Loading S
        // again builds a new button and points the field at it.
        engine.loadSceneNow("S");
    }
    // The press gets a frame of its own, so the button is already held when the move and the
    // release arrive.
    void press(tv::Vec2 down, tv::Vec2 up) {
        engine.input().fingerDown(0, down);
        engine.runFrame(0.02);
        engine.input().fingerMove(0, up);
        engine.input().fingerUp(0, up);
        engine.runFrame(0.02);
        // A release can show a frame after it was queued, so one more frame runs before the caller
        // reads the list.
        engine.runFrame(0.02);
    }
};

// The two points differ but both lie in 150..250: a click does not need the finger to keep still.
TEST_F(Clicks, PressAndReleaseInsideTheButtonRunListenersInOrder) {
    press({210, 190}, {240, 240});
    EXPECT_EQ(heard, (std::vector<std::string>{"action", "sound"}));
}

TEST_F(Clicks, HitAreasGrowToTheLeastSizeAndTheNearestCentreTakesWhereTheyMeet) {
    // The button covers 150..250; a neighbour of 40 px stands at x 300 (280..320).
    auto& small = engine.world().create("small", "Untagged", tv::Space::Screen);
    small.setPosition({300, 200, 0});
    small.setRectSize({40, 40});
    small.add<tv::Button>().addListener([this] { heard.push_back("small"); });
    // A shown pixel of 0.4 points: 120 px at least, from the next scene load on.
    engine.pointsPerPixelAtNextScene(48.0f / 120.0f);
    // The scale was only handed over for the next load, so no least size applies yet.
    EXPECT_FLOAT_EQ(engine.minimumHit(), 0.0f);
    // This setter acts at once. 48 points at 0.4 points a pixel make 120 px, so each area reaches
    // 60 px from its centre: the small button's becomes 240..360 across and 140..260 down.
    engine.setPointsPerPixel(48.0f / 120.0f);
    ASSERT_FLOAT_EQ(engine.minimumHit(), 120.0f);
    struct Case {
        tv::Vec2 at;
        const char* expect;  // nullptr: nothing
    };
    // The grown areas overlap at x 240..260. At 258 the small centre is 42 px away and the big one
    // 58, so the small button takes the press.
    const Case cases[] = {
        {{300, 255}, "small"},   // 55 px above its centre: inside its 120 px area, outside its picture
        {{300, 261}, nullptr},   // past the grown edge
        {{245, 200}, "action"},  // on the big button's picture, though inside the small one's area
        {{258, 200}, "small"},   // on neither picture: the nearer centre
        {{141, 200}, "action"},  // the big one grows too, to 140..260
        {{139, 200}, nullptr},
    };
    for (const Case& c : cases) {
        heard.clear();
        press(c.at, c.at);
        // The big button adds both "action" and "sound", so only the first entry is compared, and
        // an empty list reads as no hit.
        EXPECT_EQ(heard.empty() ? std::string() : heard.front(), c.expect ? c.expect : "") << c.at.x << "," << c.at.y;
        // onControl has to agree with what a real press finds, grown edges included.
        EXPECT_EQ(engine.onControl(c.at), c.expect != nullptr);
    }
}

TEST_F(Clicks, ANewScaleTakesEffectAtTheNextSceneLoad) {
    engine.pointsPerPixelAtNextScene(0.5f);
    // A frame alone does not bring the new scale in; the load below does, and 48 / 0.5 gives 96.
    engine.runFrame(0.02);
    EXPECT_FLOAT_EQ(engine.minimumHit(), 0.0f);
    engine.loadSceneNow("S");
    EXPECT_FLOAT_EQ(engine.minimumHit(), 96.0f);
}

TEST_F(Clicks, NoClickWhenReleasedOutsideOrWhileHidden) {
    press({200, 200}, {400, 400});
    EXPECT_TRUE(heard.empty());
    // Hidden before the finger goes down, so even a press and release on its own area find
    // nothing.
    button->setActive(false);
    press({200, 200}, {200, 200});
    EXPECT_TRUE(heard.empty());
}

TEST_F(Clicks, ABoundKeyClicksTheTopmostActiveButtonOnly) {
    button->get<tv::Button>()->key = tv::Key::Pause;
    // Shares the key with the first button and is made later, which puts it on top. The key picks
    // by that order, not by where the buttons lie.
    auto& over = engine.world().create("over", "Untagged", tv::Space::Screen);
    over.setRectSize({10, 10});
    auto& top = over.add<tv::Button>();
    top.key = tv::Key::Pause;
    top.addListener([this] { heard.push_back("top"); });
    engine.input().pressKey(tv::Key::Pause);
    engine.input().pressKey(tv::Key::Digit1);  // bound to nothing
    engine.runFrame(0.02);
    EXPECT_EQ(heard, (std::vector<std::string>{"top"}));
    // With the top one hidden, the same key falls to the button beneath. The list is not cleared,
    // so "top" stays at its head.
    over.setActive(false);
    engine.input().pressKey(tv::Key::Pause);
    engine.runFrame(0.02);
    engine.runFrame(0.02);
    EXPECT_EQ(heard, (std::vector<std::string>{"top", "action", "sound"}));
}

TEST(KeyTaps, AKeyTapsAWorldObjectsMiddleForOneFrame) {
    tv::Engine engine;
    engine.scenes().add("S", [](tv::Engine& e) {
        auto& area = e.world().create("area");
        area.setPosition({0, 0, 0});
        area.add<tv::KeyTap>(tv::Key::Fire);
    });
    engine.loadSceneNow("S");
    engine.input().pressKey(tv::Key::Fire);
    engine.input().pressKey(tv::Key::Fire);  // one finger: one tap a frame
    engine.runFrame(0.02);
    ASSERT_EQ(engine.input().touchCount(), 1);
    const tv::Touch t = engine.input().getTouch(0);
    EXPECT_EQ(t.phase, tv::TouchPhase::Began);
    EXPECT_NEAR(t.position.x, 540, 0.01);  // the world's origin is the screen's middle
    EXPECT_NEAR(t.position.y, 960, 0.01);
    // No event is sent for the lift: the tap ends by itself in the next frame and is gone in the
    // one after.
    engine.runFrame(0.02);
    ASSERT_EQ(engine.input().touchCount(), 1);
    EXPECT_EQ(engine.input().getTouch(0).phase, tv::TouchPhase::Ended);
    engine.runFrame(0.02);
    EXPECT_EQ(engine.input().touchCount(), 0);
}

// Keeps the colour of the last plain rectangle drawn.
struct LastRect : tv::Renderer {
    tv::Color last{};
    void beginFrame(tv::Color) override {}
    void drawSprite(const tv::Sprite&, tv::Vec2, tv::Vec2, float, tv::Color) override {}
    void drawRect(tv::Vec2, tv::Vec2, tv::Color c) override { last = c; }
    void drawText(const tv::TextDraw&) override {}
    void endFrame() override {}
    bool saveScreenshot(const std::string&) override { return false; }
};

TEST_F(Clicks, AHeldButtonIsTintedWhileTheFingerIsOverItAndActsOnlyOnRelease) {
    LastRect screen;
    engine.setRenderer(&screen);
    // Without a sprite the image is drawn through drawRect, the one call that LastRect records.
    button->add<tv::Image>(nullptr, tv::Color{250, 100, 0, 255});
    const auto& b = *button->get<tv::Button>();
    struct Step {
        const char* what;
        // A pointer to the Input method, so one loop can send downs, moves and ups alike.
        void (tv::Input::*finger)(int, tv::Vec2);
        tv::Vec2 at;
        bool pressed;
        tv::Color drawn;
        std::size_t heard;
    };
    // 250 * 200 / 255 is 196.08 and 100 * 200 / 255 is 78.4, drawn as 196 and 78; alpha keeps its
    // 255.
    const tv::Color plain{250, 100, 0, 255}, held{196, 78, 0, 255};  // times 200/255
    // Sliding off drops the tint but not the hold, so sliding back restores it. The list stays
    // empty until the release, which runs both listeners.
    const Step steps[] = {
        {"pressed", &tv::Input::fingerDown, {200, 200}, true, held, 0},
        {"held still", &tv::Input::fingerMove, {200, 200}, true, held, 0},
        {"slid off", &tv::Input::fingerMove, {400, 400}, false, plain, 0},
        {"slid back", &tv::Input::fingerMove, {230, 180}, true, held, 0},
        {"released", &tv::Input::fingerUp, {230, 180}, false, plain, 2},
    };
    for (const Step& st : steps) {
        (engine.input().*st.finger)(0, st.at);
        engine.runFrame(0.02);
        if (st.finger == &tv::Input::fingerUp) engine.runFrame(0.02);  // the release shows a frame later
        EXPECT_EQ(b.pressed(), st.pressed) << st.what;
        engine.draw();
        EXPECT_EQ(screen.last, st.drawn) << st.what;
        EXPECT_EQ(heard.size(), st.heard) << st.what;
    }
    // The renderer is a local that dies before the fixture's engine, so the engine must let go of
    // it here.
    engine.setRenderer(nullptr);
}

TEST(SliderDrag, AFingerDragSetsTheValueAlongTheTrack) {
    tv::Engine engine;
    engine.scenes().add("S", [](tv::Engine& e) {
        auto& s = e.world().create("s", "Untagged", tv::Space::Screen);
        s.setPosition({500, 500, 0});
        // Centred at 500 and 400 wide, the track runs from x 300 to 700.
        s.setRectSize({400, 40});
        s.add<tv::Slider>();
    });
    engine.loadSceneNow("S");
    auto* slider = engine.world().find("s")->get<tv::Slider>();
    engine.input().fingerDown(0, {400, 500});
    engine.runFrame(0.02);
    // (400 - 300) / 400 is 0.25: the touch itself sets the value, before any move.
    EXPECT_NEAR(slider->value(), 0.25f, 1e-6);
    engine.input().fingerMove(0, {900, 500});
    engine.runFrame(0.02);
    // x 900 lies past the track's end at 700, so the value is held at exactly 1.
    EXPECT_EQ(slider->value(), 1.0f);
}

}  // namespace
