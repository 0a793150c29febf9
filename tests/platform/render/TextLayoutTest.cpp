/*
 * Checks how marked-up text becomes plain text with coloured runs, and how that text is then
 * broken into lines. A layout is parsed first and wrapped second, and its runs and lines are both
 * begin and end offsets into the plain text. A made-up measure of ten pixels a character stands in
 * for a font, which makes the widths easy to work out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/TextLayout.hpp"

namespace {

using tv::Color;
using tv::TextLayout;

constexpr Color kBase{10, 20, 30, 255};

TEST(TextLayout, ColourTagsBecomeRunsAndLeaveThePlainText) {
    TextLayout t;
    t.parse("<color=red>A</color>B<color=#00FF0080>C<color=nonsense>D</color></color></color>E<b>", kBase);
    EXPECT_EQ(t.plain(), "ABCDE<b>");
    struct Run {
        std::size_t begin, end;
        Color color;
    };
    // Offsets count the plain text, without the colour tags. C and D share a colour yet stay two
    // runs, and the last run is four long because <b> is no colour tag and remains as text.
    const std::vector<Run> expected = {{0, 1, {255, 0, 0, 255}},  // named
                                       {1, 2, kBase},
                                       {2, 3, {0, 255, 0, 128}},  // with alpha
                                       {3, 4, {0, 255, 0, 128}},  // an unknown name keeps the colour
                                       {4, 8, kBase}};            // a stray close never pops the base
    // Must stop the test on a mismatch, as the loop indexes the spans by the expected count.
    ASSERT_EQ(t.spans().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const TextLayout::Span& s = t.spans()[i];
        EXPECT_EQ(s.begin, expected[i].begin) << i;
        EXPECT_EQ(s.end, expected[i].end) << i;
        EXPECT_EQ(s.color.r, expected[i].color.r) << i;
        EXPECT_EQ(s.color.g, expected[i].color.g) << i;
        EXPECT_EQ(s.color.a, expected[i].color.a) << i;
    }
}

// Ten pixels a character: the lines as texts, with their widths.
std::vector<std::string> wrapped(const std::string& text, int wrap, std::vector<int>* widths = nullptr) {
    TextLayout t;
    t.parse(text, kBase);
    t.wrap(wrap, [](std::size_t begin, std::size_t end) { return static_cast<int>(end - begin) * 10; });
    std::vector<std::string> lines;
    for (const TextLayout::Line& l : t.lines()) {
        // The space or line break at which a line was split belongs to neither line, so it shows
        // up in none of the texts.
        lines.push_back(t.plain().substr(l.begin, l.end - l.begin));
        if (widths) widths->push_back(l.width);
    }
    return lines;
}

TEST(TextLayout, WrapsBetweenWordsAtLineBreaksAndGivesALongWordItsOwnLine) {
    std::vector<int> widths;
    // The limit is inclusive: "aa bb" measures exactly 50 and stays whole, while adding " cc"
    // would make it 80. In the cases below, a word of 80 is left unsplit, a wrap of 0 breaks only
    // at line breaks, and empty text still gives one empty line.
    EXPECT_EQ(wrapped("aa bb cc", 50, &widths), (std::vector<std::string>{"aa bb", "cc"}));
    EXPECT_EQ(widths, (std::vector<int>{50, 20}));
    EXPECT_EQ(wrapped("aa bbbbbbbb cc", 50), (std::vector<std::string>{"aa", "bbbbbbbb", "cc"}));
    EXPECT_EQ(wrapped("aa\nbb cc", 0), (std::vector<std::string>{"aa", "bb cc"}));
    EXPECT_EQ(wrapped("aa\n\nbb", 100), (std::vector<std::string>{"aa", "", "bb"}));
    EXPECT_EQ(wrapped("", 100), (std::vector<std::string>{""}));
    TextLayout t;
    t.parse("abc\nabcdefg", kBase);
    t.wrap(0, [](std::size_t b, std::size_t e) { return static_cast<int>(e - b) * 10; });
    EXPECT_EQ(t.widest(), 70);
}

}  // namespace
