#include "platform/render/Image.hpp"
#include "play/ScoreModeFixture.hpp"

namespace {

using namespace tolvane;

struct SinkingRun : ScoreModeRun {
    SinkingRun() : ScoreModeRun(1080, 1920, 5) {}
    void TestBody() override {}
    std::uint8_t menuAlpha() { return h.get<tv::Image>(names::ColourButtons[0])->color.a; }
};

// A drifting hoop low behind the colour menu shows through it; a scored one sinking
// away, or one well above, leaves the menu as it is. The line shows on the screen.
TEST(SinkWarning, TheMenuTurnsSeeThroughOverADriftingHoopAndTheLineIsInSight) {
    struct Case {
        const char* what;
        float screenY;  // the hoop's centre, in screen pixels
        bool scored;
        bool seeThrough;
    };
    const Case cases[] = {
        {"drifting behind the menu", 100, false, true},
        {"drifting well above it", 900, false, false},
        {"scored and sinking away behind it", 100, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SinkingRun run;
        run.playing(true);
        run.hoop->turnDown = 0.0f;
        if (c.scored) run.hoop->JumpForce = 0.0f;
        const tv::Vec3 at = run.h.engine.camera().screenToWorld({540, c.screenY, 0});
        run.hoopObj().setPosition({at.x, at.y, 0});
        run.hoop->JumpForce = c.scored ? 0.0f : 0.0001f;  // barely drifting: it stays put
        run.h.frames(12);
        EXPECT_EQ(run.menuAlpha() < 255, c.seeThrough) << int{run.menuAlpha()};
        const tv::Vec2 line = run.h.engine.camera().worldToScreen(run.h.find("SinkLine")->position().xy());
        EXPECT_GE(line.y, 0.0f);
        EXPECT_LT(line.y, 20.0f) << "at the screen's foot, below the menu";
    }
}

}  // namespace
