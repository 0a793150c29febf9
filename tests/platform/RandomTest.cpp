#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/Random.hpp"

// A seed has to give the same draws with any standard library (the desktop's and the
// browser's), or recordings stop replaying across them: the first draws are pinned.
TEST(Random, ASeedDrawsTheSameOnEveryBuild) {
    tv::Random r(42);
    int ints[6];
    for (int& v : ints) v = r.range(0, 9);
    float f = r.range(-1.0f, 1.0f);
    tv::Random again(42);
    for (int v : ints) EXPECT_EQ(again.range(0, 9), v);
    EXPECT_EQ(again.range(-1.0f, 1.0f), f);
    const int pinned[6] = {6, 4, 0, 2, 1, 8};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ints[i], pinned[i]) << i;
    EXPECT_FLOAT_EQ(f, 0.149140716f);
}

TEST(Random, BothEndsAreReachedAndNothingPastThem) {
    tv::Random r(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = r.range(-3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_EQ(r.range(5, 5), 5);
    EXPECT_EQ(r.range(2.5f, 2.5f), 2.5f);
    float lo = 1, hi = 0;
    for (int i = 0; i < 200000; ++i) {
        const float v = r.range(0.0f, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_LT(lo, 1e-4f);
    EXPECT_GT(hi, 1.0f - 1e-4f);
}
