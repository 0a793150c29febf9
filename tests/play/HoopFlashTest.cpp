/*
 * Checks that a hoop's change of Colour is shown by the flash and its chime, and that the stored
 * loss cause tells a change during flight from a plainly wrong arrow. Each case builds its own
 * run, matches the arrow once, starts the mixing and taps at a chosen frame, then waits for the
 * lose screen.
 */
#include "core/LossCause.hpp"
#include "platform/audio/AudioSource.hpp"
#include "play/HoopFlash.hpp"
#include "play/ScoreModeFixture.hpp"

namespace {

using namespace tolvane;

struct MixingRun : ScoreModeRun {
    MixingRun() : ScoreModeRun(1080, 1920, 5) {}
    void TestBody() override {}
};

// A mixing hoop held still over the arrow, which carries the hoop's Colour: the change
// comes on the 50th fixed step after mixing starts (here one frame is one step).
TEST(ColourChange, IsSeenAndHeardAndALossItCausesInFlightSaysSo) {
    struct Case {
        const char* what;
        int framesBeforeShot;
        LossCause expect;
    };
    const Case cases[] = {
        {"shot 5 steps before the change", 45, LossCause::ChangedInFlight},
        {"shot after the change, with the old Colour", 55, LossCause::WrongColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MixingRun run;
        run.playing(true);
        auto* flash = run.h.get<HoopFlash>("HoopFlash");
        ASSERT_NE(flash, nullptr);
        run.hoop->JumpForce = run.hoop->jmpF2 = run.hoop->turnDown = 0.0f;
        run.hoopObj().setPosition({run.arrow->position().x, 3.0f, 0});
        run.matchArrow();
        // The arrow was matched to this Colour and is not matched again, so after the change it is
        // the wrong one.
        const int before = run.hoopColour();
        run.hoop->mixColors = true;
        bool seen = false;
        for (int i = 0; i < 60 && run.h.scene() == scenes::ScoreMode; ++i) {
            // With 45, the tap comes after 45 steps (i = 0 to 44) and the change falls in the
            // frame of i = 49, while the arrow flies.
            if (i == c.framesBeforeShot) run.h.engine.input().tap(0, {540, 960});
            run.h.frames(1, 0.02);
            if (!seen && run.hoopColour() != before) {
                seen = true;
                EXPECT_TRUE(flash->showing()) << "the ring swells at the step of the change";
                EXPECT_TRUE(run.h.get<tv::AudioSource>("HoopFlash")->isPlaying()) << "and its chime plays";
            }
        }
        EXPECT_TRUE(seen);
        ASSERT_TRUE(run.h.until([&] { return run.h.scene() == scenes::LoseScreen; }, 200));
        EXPECT_EQ(run.h.engine.store().getInt(keys::LossCause), static_cast<int>(c.expect));
    }
}

}  // namespace
