/*
 * Checks that minutes, seconds and tenths are joined by colons and padded to two digits each, with
 * fractions of a tenth cut, not rounded: 9.99 shows as 09.
 */
#include <gtest/gtest.h>

#include "play/TimeText.hpp"

namespace {

TEST(TimeText, PadsToEightCharactersAndGrowsPastNinetyNineMinutes) {
    struct Case {
        int minutes, seconds;
        float tenths;
        const char* shown;
    } cases[] = {
        {0, 0, 0.0f, "00:00:00"},   {3, 7, 5.0f, "03:07:05"},       {12, 34, 9.99f, "12:34:09"},
        {9, 59, 9.0f, "09:59:09"},  {10, 0, 0.4f, "10:00:00"},      {100, 0, 0.0f, "100:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(tolvane::timeText(c.minutes, c.seconds, c.tenths), c.shown);
}

}  // namespace
