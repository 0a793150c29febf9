#include <gtest/gtest.h>

#include "PlayerName.hpp"

namespace tolvane::server {
namespace {

// Names of any script are kept as typed, in one spelling; what would make a name look
// like another or break the board's lines is refused, with its reason.
TEST(PlayerName, KeepsNamesOfAnyScriptAndRefusesWhatHidesOrBreaks) {
    struct Case {
        const char* typed;
        const char* kept;    // null: refused
        const char* reason;  // a word of the refusal
    };
    const Case cases[] = {
        {"Zoë", "Zoë", nullptr},
        {"Zoe\xCC\x88", "Zoë", nullptr},  // e and a combining diaeresis: one spelling
        {"Ольга", "Ольга", nullptr},
        {"李雷", "李雷", nullptr},
        {"  Ana María-José O'Neil ", "Ana María-José O'Neil", nullptr},
        {"अनीता", "अनीता", nullptr},  // vowel signs are combining marks
        {"aaaaaaaaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaaaaaaaaaaa", nullptr},
        {"aaaaaaaaaaaaaaaaaaaaaaaaa", nullptr, "1 to 24"},
        {"", nullptr, "1 to 24"},
        {"   ", nullptr, "1 to 24"},
        {"a\x01"
         "b",
         nullptr, "control"},
        {"a\nb", nullptr, "control"},
        {"Bob\xE2\x80\xAE"
         "nA",
         nullptr, "invisible"},  // a right-to-left override
        {"A\xE2\x80\x8D"
         "B",
         nullptr, "invisible"},  // a zero-width joiner
        {"A\xC2\xA0"
         "B",
         nullptr, "plain one"},  // a no-break space
        {"\xCC\x88"
         "a",
         nullptr, "combining"},
        {"A\xF0\x9F\x98\x80", nullptr, "symbols"},  // an emoji
        {"Zo\xE9", nullptr, "UTF-8"},               // Latin-1, not UTF-8
        {"\xED\xA0\x80", nullptr, "UTF-8"},         // a lone surrogate, encoded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string why;
        const std::string kept = PlayerName::checked(c.typed, why);
        if (c.kept) {
            EXPECT_EQ(kept, c.kept);
            EXPECT_EQ(why, "");
        } else {
            EXPECT_EQ(kept, "");
            EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        }
    }
}

}  // namespace
}  // namespace tolvane::server
