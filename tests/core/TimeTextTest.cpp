/*
 * Checks the clock text in both directions: fields are written to text, text is read back into
 * fields, and two texts are ordered by what they read as. The reader accepts just the shapes the
 * writer can produce, so a text it refuses has no fields and no place in the order.
 */
#include <gtest/gtest.h>

#include "core/TimeText.hpp"

namespace {

using tolvane::compareTimeTexts;
using tolvane::parseTimeText;
using tolvane::TimeFields;

TEST(TimeText, ReadsTheThreeFieldsWhateverTheMinutesWidth) {
    EXPECT_EQ(parseTimeText("03:07:05"), (TimeFields{3, 7, 5}));
    EXPECT_EQ(parseTimeText("00:00:00"), (TimeFields{0, 0, 0}));
    // The minutes may take more than two digits, so the fields have to be found by their colons,
    // not at fixed positions.
    EXPECT_EQ(parseTimeText("123:04:09"), (TimeFields{123, 4, 9}));
}

TEST(TimeText, ReadsOnlyWhatTheClockWrites) {
    // The last entry has the right shape, but its minutes do not fit an int. It has to be refused,
    // not wrapped.
    for (const char* bad : {"", "03:07", "03:07:05:01", "03::05", "a3:07:05", "03:07:-5", " 3:07:05",
                            // seconds past 59
                            "00:99:00", "00:60:00",
                            // the third field is "0" and one digit
                            "00:59:000", "00:59:5", "00:59:15", "00:59:10", "00:59:0",
                            // one-digit minutes or seconds, signs and spaces
                            "3:07:05", "03:7:05", "+3:07:05", "03:+7:05", "03:07:+5", "03:07:05 ", "99999999999:00:00"})
        EXPECT_FALSE(parseTimeText(bad)) << '"' << bad << '"';
    EXPECT_EQ(parseTimeText("00:59:09"), (TimeFields{0, 59, 9}));
    // Extra leading zeros in the minutes are accepted: "0100" reads as 100.
    EXPECT_EQ(parseTimeText("0100:00:00"), (TimeFields{100, 0, 0}));
}

TEST(TimeText, ComparesByFieldsNotByCharacters) {
    struct Case {
        const char* a;
        const char* b;
        std::partial_ordering expected;
    };
    // Compared as plain strings, "100:00:00" would sort before "99:59:09", since '1' is below '9'.
    // An unreadable side gives unordered, so less, greater and equal are all false for it.
    const Case cases[] = {
        {"01:30:05", "01:45:02", std::partial_ordering::less},     // seconds decide
        {"01:45:02", "01:45:03", std::partial_ordering::less},     // tenths decide
        {"02:00:00", "01:59:09", std::partial_ordering::greater},  // minutes decide
        {"01:45:02", "01:45:02", std::partial_ordering::equivalent},
        // Past 100 minutes the fixed cuts would read "10", "0:" and ":0"; fields still order.
        {"100:00:00", "99:59:09", std::partial_ordering::greater},
        {"99:59:09", "100:00:00", std::partial_ordering::less},
        {"101:02:03", "100:59:09", std::partial_ordering::greater},
        {"", "00:00:00", std::partial_ordering::unordered},
        {"00:00:00", "garbage", std::partial_ordering::unordered},
    };
    for (const Case& c : cases) EXPECT_EQ(compareTimeTexts(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

// The tenths are cut, not rounded: 9.99 shows as "09" and 0.4 as "00". Rounding 9.99 would give
// 10, which the one-digit third field cannot hold.
TEST(TimeText, PadsToEightCharactersAndGrowsPastNinetyNineMinutes) {
    struct Case {
        int minutes, seconds;
        float tenths;
        const char* shown;
    } cases[] = {
        {0, 0, 0.0f, "00:00:00"},  {3, 7, 5.0f, "03:07:05"},  {12, 34, 9.99f, "12:34:09"},
        {9, 59, 9.0f, "09:59:09"}, {10, 0, 0.4f, "10:00:00"}, {100, 0, 0.0f, "100:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(tolvane::timeText(c.minutes, c.seconds, c.tenths), c.shown);
}

}  // namespace
