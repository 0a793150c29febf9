#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "platform/world/Random.hpp"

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

// The generator is the standard's 64-bit Mersenne Twister, and its state reads the
// same on every build: a run recorded in the browser (another standard library)
// starts on the server where it did.
TEST(Random, StateIsTheStandardTwisterInOneLayoutEverywhere) {
    tv::Mt64 ours(42);
    std::mt19937_64 std64(42);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(ours(), std64()) << i;  // past three twists
    const std::string mid = ours.text();
#ifdef __GLIBCXX__
    // This library prints the same layout, so recordings made before still read.
    std::ostringstream printed;
    printed << std64;
    EXPECT_EQ(mid, printed.str());
#endif
    tv::Mt64 resumed(1);
    ASSERT_TRUE(resumed.read(mid));
    for (int i = 0; i < 700; ++i) ASSERT_EQ(resumed(), std64()) << i;

    const std::string words = mid.substr(0, mid.rfind(' '));
    const struct {
        const char* why;
        std::string text;
    } bad[] = {
        {"empty", ""},
        {"no position", words},
        {"position past the words", words + " 313"},
        {"a word too many", mid + " 7"},
        {"a negative word", "-" + mid},
        {"a word past 64 bits", "18446744073709551616" + mid.substr(mid.find(' '))},
        {"not a number", words + " x"},
    };
    for (const auto& b : bad) {
        tv::Mt64 kept(9);
        const std::string before = kept.text();
        EXPECT_FALSE(kept.read(b.text)) << b.why;
        EXPECT_EQ(kept.text(), before) << b.why;
    }
}
