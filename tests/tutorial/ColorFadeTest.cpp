#include "tutorial/TutorialFixture.hpp"

namespace {

// The pulse climbs from 3 to 255 in 127 fixed steps, falls back to 1 in 127 more and
// starts over: a period of 254 steps, always odd, never wrapping round the byte.
TEST_F(TutorialFixture, PulsePeriodAndStop) {
    tolvane::ColorFade& f = fade();
    f.startFading = true;
    for (int step = 1; step <= 255; ++step) {
        h.frames(1);
        const int expected = step <= 127 ? 1 + 2 * step : step <= 254 ? 255 - 2 * (step - 127) : 3;
        ASSERT_EQ(f.alpha(), expected) << "step " << step;
        ASSERT_EQ(f.im->color, (tv::Color{255, 254, 0, static_cast<std::uint8_t>(expected)}));
    }
    f.startFading = false;
    h.frames(5);
    EXPECT_EQ(f.alpha(), 3);
    EXPECT_EQ(f.im->color.a, 3);
}

}  // namespace
