// The README tells players what the game services hold; it must count what the code has.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "services/GPGSIds.hpp"

namespace {

TEST(Readme, CountsTheAchievementsAndTheLeaderboardTheGameHas) {
    std::ifstream in(std::string(TOLVANE_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(in) << "README.md beside the sources";
    std::stringstream text;
    text << in.rdbuf();
    // The README's lines are wrapped: join them into one run of words.
    const std::string words = std::regex_replace(text.str(), std::regex("\\s+"), " ");
    const std::array<const char*, 13> numbers{"no",    "one",   "two",  "three", "four",   "five",  "six",
                                              "seven", "eight", "nine", "ten",   "eleven", "twelve"};
    ASSERT_LT(tolvane::GPGSIds::achievements.size(), numbers.size());
    const std::string count = numbers[tolvane::GPGSIds::achievements.size()];
    EXPECT_NE(words.find(count + " achievements"), std::string::npos) << "the game has " << count;
    for (const char* other : numbers) {
        if (other != count) {
            EXPECT_EQ(words.find(std::string(" ") + other + " achievements"), std::string::npos) << other;
        }
    }
    EXPECT_NE(words.find("a leaderboard"), std::string::npos);
}

}  // namespace
