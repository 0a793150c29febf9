#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/Catalog.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/Toggle.hpp"
#include "screens/ScreenHarness.hpp"

namespace {

using namespace tolvane;

struct Shape {
    int w, h;
};
// The phone shapes the game supports, from the widest to the tallest.
constexpr Shape kShapes[] = {{1080, 1440}, {1200, 1920}, {1200, 2000}, {1080, 1920}, {1080, 2160},
                             {1080, 2220}, {720, 1480},  {1080, 2340}, {1080, 2400}};

struct Rect {
    std::string name;
    float left, right, bottom, top;
};

// Every control a finger can press, shown or hidden, in screen pixels.
std::vector<Rect> controls(tv::Engine& e) {
    std::vector<Rect> out;
    for (tv::GameObject* o : e.world().ordered()) {
        if (o->destroyed() || o->space() != tv::Space::Screen) continue;
        if (!o->get<tv::Button>() && !o->get<tv::Slider>() && !o->get<tv::Toggle>()) continue;
        const tv::Vec3 c = o->position();
        const tv::Vec3 s = o->lossyScale();
        const float hw = 0.5f * o->rectSize().x * std::fabs(s.x), hh = 0.5f * o->rectSize().y * std::fabs(s.y);
        out.push_back({o->name(), c.x - hw, c.x + hw, c.y - hh, c.y + hh});
    }
    return out;
}

// Rectangles that share even an edge meet: a finger on the line could take either.
bool meet(const Rect& a, const Rect& b) {
    return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

void expectApart(tv::Engine& e, const std::string& where) {
    const std::vector<Rect> rs = controls(e);
    ASSERT_GE(rs.size(), 1u) << where;
    for (std::size_t i = 0; i < rs.size(); ++i)
        for (std::size_t j = i + 1; j < rs.size(); ++j)
            EXPECT_FALSE(meet(rs[i], rs[j])) << where << ": " << rs[i].name << " meets " << rs[j].name;
}

TEST(Layout, NoTwoControlsMeetOnAnySupportedScreen) {
    struct Scene {
        const char* name;
        const char* pauseButton;  // the play scenes' panel slides out beside it
    };
    const Scene withControls[] = {{scenes::MainMenu, nullptr},
                                  {scenes::Settings, nullptr},
                                  {scenes::LoseScreen, nullptr},
                                  {scenes::Credits, nullptr},
                                  {scenes::ScoreMode, names::PauseButton},
                                  {scenes::Tutorial, names::PauseButton}};
    for (const Shape s : kShapes) {
        for (const Scene& scene : withControls) {
            const std::string where =
                std::string(scene.name) + " at " + std::to_string(s.w) + "x" + std::to_string(s.h);
            screens_test::ScreenHarness h(s.w, s.h);
            h.load(scene.name);
            h.frames(150);  // past every entrance and fly-in
            expectApart(h.engine, where);
            if (!scene.pauseButton) continue;
            h.click(scene.pauseButton);
            h.frames(20);
            expectApart(h.engine, where + ", paused");
        }
    }
}

TEST(Layout, ThePauseQuestionAndItsShadowWrapAlikeOnEveryScreen) {
    // The fitting shrinks the question on tall screens; a shadow of another size would
    // wrap at another word and show as a second, shifted question.
    for (const Shape s : kShapes) {
        screens_test::ScreenHarness h(s.w, s.h);
        h.load(scenes::ScoreMode);
        const tv::GameObject& q = *h.find(names::Question);
        const tv::GameObject& shadow = *h.find(names::QuestionShadow);
        EXPECT_EQ(q.lossyScale().x, shadow.lossyScale().x) << s.w << "x" << s.h;
        EXPECT_EQ(q.lossyScale().y, shadow.lossyScale().y) << s.w << "x" << s.h;
        EXPECT_EQ(q.rectSize().x, shadow.rectSize().x) << s.w << "x" << s.h;
    }
}

}  // namespace
