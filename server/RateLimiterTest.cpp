// The server's request counting, without a server.
#include <gtest/gtest.h>

#include <string>

#include "RateLimiter.hpp"

namespace {

using std::chrono::seconds;
using tolvane::server::RateLimiter;

TEST(RateLimiter, EachKeyHasItsOwnWindowAndANewWindowStartsAfresh) {
    RateLimiter limit(3, seconds(10));
    const auto t0 = RateLimiter::Clock::time_point() + seconds(1000);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.allow("ana", t0 + seconds(i))) << i;
    EXPECT_FALSE(limit.allow("ana", t0 + seconds(9)));
    EXPECT_TRUE(limit.allow("bob", t0 + seconds(9)));   // another key counts apart
    EXPECT_TRUE(limit.allow("ana", t0 + seconds(10)));  // the window that began at t0 is over
    EXPECT_TRUE(limit.allow("ana", t0 + seconds(11)));
    EXPECT_TRUE(limit.allow("ana", t0 + seconds(12)));
    EXPECT_FALSE(limit.allow("ana", t0 + seconds(13)));
}

// Looking counts nothing: a key is exhausted only once its window is used up, and
// free again when the window ends.
TEST(RateLimiter, ExhaustedLooksWithoutCounting) {
    RateLimiter limit(2, seconds(10));
    const auto t0 = RateLimiter::Clock::time_point() + seconds(1000);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(limit.exhausted("ana", t0)) << i;
    EXPECT_TRUE(limit.allow("ana", t0));
    EXPECT_FALSE(limit.exhausted("ana", t0 + seconds(1)));
    EXPECT_TRUE(limit.allow("ana", t0 + seconds(1)));
    EXPECT_TRUE(limit.exhausted("ana", t0 + seconds(2)));
    EXPECT_FALSE(limit.exhausted("bob", t0 + seconds(2)));
    EXPECT_FALSE(limit.exhausted("ana", t0 + seconds(10)));
}

// A stream of keys seen once each (the addresses of a crowd) does not pile up: the
// windows that ended are dropped once a shard holds many.
TEST(RateLimiter, EndedWindowsAreDropped) {
    RateLimiter limit(1, seconds(10));
    const auto t0 = RateLimiter::Clock::time_point() + seconds(1000);
    constexpr int kKeys = 400000;  // one a millisecond: 10 000 in any window
    for (int i = 0; i < kKeys; ++i)
        ASSERT_TRUE(limit.allow("k" + std::to_string(i), t0 + std::chrono::milliseconds(i)));
    EXPECT_LT(limit.keys(), std::size_t{kKeys} / 3);
}

}  // namespace
