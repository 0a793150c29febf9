/*
 * Drives tv::Input without an engine: finger events are queued, and each beginFrame turns them
 * into the touches and phases one frame sees.
 */
#include <gtest/gtest.h>

#include "platform/world/Input.hpp"

namespace {

using P = tv::TouchPhase;

TEST(Input, PhasesOfOneFingerFrameByFrame) {
    tv::Input in;
    // Canceled stands for no touch at all, so getTouch is not asked for a finger that is not
    // there.
    auto phase = [&] { return in.touchCount() ? in.getTouch(0).phase : P::Canceled; };
    in.fingerDown(0, {10, 10});
    in.beginFrame();
    EXPECT_EQ(phase(), P::Began);
    in.beginFrame();
    EXPECT_EQ(phase(), P::Stationary);
    in.fingerMove(0, {12, 10});
    in.beginFrame();
    EXPECT_EQ(phase(), P::Moved);
    EXPECT_EQ(in.getTouch(0).position, (tv::Vec2{12, 10}));
    in.fingerUp(0, {12, 10});
    in.beginFrame();
    EXPECT_EQ(phase(), P::Ended);
    in.beginFrame();
    EXPECT_EQ(in.touchCount(), 0);
}

TEST(Input, ATapWithinOneFrameIsSeenDownThenUp) {
    tv::Input in;
    in.fingerDown(0, {5, 5});
    in.fingerUp(0, {5, 5});
    in.beginFrame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.getTouch(0).phase, P::Began);
    // The lift was held back a frame, so a quick tap still shows its Began.
    in.beginFrame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.getTouch(0).phase, P::Ended);
    in.beginFrame();
    EXPECT_EQ(in.touchCount(), 0);
}

TEST(Input, TwoFingersKeepTheirOrder) {
    tv::Input in;
    in.fingerDown(3, {1, 1});
    in.fingerDown(1, {2, 2});
    in.beginFrame();
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.getTouch(0).fingerId, 3);
    in.fingerUp(3, {1, 1});
    // The first frame shows finger 3 as ended, the second drops it, and finger 1 moves up to index
    // 0.
    in.beginFrame();
    in.beginFrame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.getTouch(0).fingerId, 1);
}

}  // namespace
