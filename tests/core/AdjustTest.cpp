/*
 * Checks how the screen fitting places the arrow, question text, hoop, mirror and hoop checker for
 * a given window size. Each test builds an engine of that size, and the scene's builder creates
 * the objects and wires the Adjust component to them. Loading the scene runs the fitting, after
 * which the test reads the transforms back.
 */
#include <gtest/gtest.h>

#include "core/Adjust.hpp"
#include "core/Catalog.hpp"
#include "platform/world/Collider.hpp"
#include "platform/world/Engine.hpp"

namespace {

using tolvane::Adjust;

// A play field with only what the fitting touches.
struct Fitted {
    tv::Engine engine;
    Adjust* adjust = nullptr;
    tv::GameObject *arrow = nullptr, *question = nullptr, *hoop = nullptr, *mirror = nullptr, *checker = nullptr;

    // The builder writes the pointers through the captured this, so a Fitted has to stay where it
    // was constructed.
    Fitted(int w, int h, const char* scene) : engine(tv::EngineConfig{w, h}) {
        engine.log().setEcho(false);
        engine.scenes().add(scene, [this](tv::Engine& e) {
            auto make = [&](const char* n) { return &e.world().create(n); };
            arrow = make("Player");
            // Both coordinates differ from all the fitted ones, so an arrow left alone can be told
            // from one that was moved.
            arrow->setPosition({0.2f, -2.9f, 0});
            question = make("question");
            question->setLocalScale({1, 1, 1});
            hoop = make("Hoop");
            hoop->setLocalScale({0.5f, 0.5f, 1});
            mirror = make("secondPos");
            mirror->setLocalScale({3, 3, 1});
            checker = make("twoHoopCh");
            checker->setLocalScale({1, 2, 1});
            checker->add<tv::BoxCollider>();
            auto& o = e.world().create(tolvane::names::ScreenScaller);
            adjust = &o.add<tolvane::Adjust>();
            adjust->player = arrow->ref();
            adjust->rUSureTxt = question->ref();
            adjust->hoop = hoop->ref();
            adjust->secondPos = mirror->ref();
            adjust->twoHoopCh = checker->ref();
            adjust->forHoop = 2;
        });
        // The load happens before the constructor returns, so the tests can read the results
        // without running a frame.
        engine.loadSceneNow(scene);
    }
};
TEST(Adjust, TheArrowHeightFollowsTheExactAspectRatio) {
    struct Case {
        int w, h;
        float arrowY;  // NAN: the arrow keeps its scene position
        float questionScale;
    };
    const float kept = -2.9f;
    // One pixel is enough to lose a match: 1080x1920 lowers the arrow to -3.23, while 1080x1921
    // leaves it at -2.9. The question shrinks separately, here on the screens taller than 2:1.
    for (const Case c : {Case{1200, 1800, -3.15f, 1}, Case{1080, 2160, -3.3f, 1}, Case{1200, 1920, -3.21f, 1},
                         Case{1080, 1920, -3.23f, 1}, Case{1080, 1440, -3.1f, 1}, Case{1080, 2220, kept, 0.9f},
                         Case{720, 1480, kept, 0.9f}, Case{1080, 2340, kept, 0.9f}, Case{1200, 2000, kept, 1},
                         Case{1080, 1921, kept, 1}}) {
        Fitted f(c.w, c.h, tolvane::scenes::ScoreMode);
        // A match also centres the arrow, so x becomes 0; without one the builder's 0.2 stays.
        const bool matched = c.arrowY != kept;
        EXPECT_EQ(f.arrow->position().y, c.arrowY) << c.w << "x" << c.h;
        EXPECT_EQ(f.arrow->position().x, matched ? 0.0f : 0.2f) << c.w << "x" << c.h;
        // Holds with or without a match; the tutorial's launcher takes its start position from
        // this field.
        EXPECT_EQ(f.adjust->playerTransform, f.arrow->position());
        EXPECT_FLOAT_EQ(f.question->localScale().x, c.questionScale) << c.w << "x" << c.h;
    }
}

TEST(Adjust, TheTutorialNeverShrinksTheQuestion) {
    // The same size shrinks the question to 0.9 in ScoreMode, so only the scene makes the
    // difference here.
    Fitted f(1080, 2220, tolvane::scenes::Tutorial);
    EXPECT_EQ(f.question->localScale().x, 1.0f);
}

TEST(Adjust, HoopAndMirrorStandBeyondTheEdgesByTheHoopsScale) {
    Fitted f(1080, 1920, tolvane::scenes::ScoreMode);
    // Half the view's width in world units, from a half height of 5: 5 x 1080 / 1920 = 2.8125.
    const float hx = 5.0f * 1080.0f / 1920.0f;
    EXPECT_FLOAT_EQ(f.hoop->position().x, hx + 2 * 0.5f);
    // The mirror goes by the hoop's scale of 0.5, not its own 3, and so stands at -3.8125,
    // opposite the hoop.
    EXPECT_FLOAT_EQ(f.mirror->position().x, -(hx + 2 * 0.5f));
    EXPECT_EQ(f.hoop->position().y, 3.0f);
    EXPECT_FLOAT_EQ(f.adjust->screenSize().y, 5.0f);
    const auto* box = f.checker->get<tv::BoxCollider>();
    EXPECT_FLOAT_EQ(box->size.x, 1080.0f / 626.0f);
    EXPECT_FLOAT_EQ(box->size.y, 1920.0f / 649.0f);
    EXPECT_FLOAT_EQ(f.checker->position().y, -0.75f * 2);
}

}  // namespace
