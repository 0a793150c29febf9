#include <gtest/gtest.h>

#include "core/ScoreText.hpp"

namespace tolvane {
namespace {

// Every reader of a shown or stored score goes through this one rule.
TEST(ScoreText, DigitsWithinAnIntAndNothingElse) {
    EXPECT_EQ(parseScoreText("0"), 0);
    EXPECT_EQ(parseScoreText("83"), 83);
    EXPECT_EQ(parseScoreText("007"), 7);
    EXPECT_EQ(parseScoreText("2147483647"), 2147483647);
    for (const char* unreadable : {"", "-3", "+3", " 12", "12 ", "12a", "1.5", "2147483648", "99999999999"})
        EXPECT_EQ(parseScoreText(unreadable), std::nullopt) << '"' << unreadable << '"';
}

}  // namespace
}  // namespace tolvane
