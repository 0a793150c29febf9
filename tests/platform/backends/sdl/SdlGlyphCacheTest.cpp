#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/backends/sdl/SdlGlyphCache.hpp"

namespace {

struct Case {
    const char* text;
    int px;
    bool bold;
};

// A text made from kept glyphs is the font library's own picture of it, pixel for pixel:
// digits and a colon (the clock), capitals, a first letter reaching left of the pen,
// letters below the line, letters beyond ASCII and a broken UTF-8 byte.
TEST(SdlGlyphCache, MeasuresAndDrawsTextsAsTheFontLibraryDoes) {
#ifndef TOLVANE_FONT_DIR
    GTEST_SKIP() << "the build found no DejaVu font";
#else
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    const Case cases[] = {
        {"00:12:05", 40, false},
        {"TOLVANE", 90, true},
        {"jumps, quietly", 32, false},
        {"Été à l’œil", 28, false},
        {"BEST 12", 16, true},
        {"a\xff"
         "b",
         24, false},
        {"  spaced  ", 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string file = std::string(TOLVANE_FONT_DIR) + (c.bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
        TTF_Font* font = TTF_OpenFont(file.c_str(), c.px);
        ASSERT_NE(font, nullptr) << TTF_GetError();
        const SDL_Color colour{200, 120, 40, 255};
        SDL_Surface* theirs = TTF_RenderUTF8_Blended(font, c.text, colour);
        ASSERT_NE(theirs, nullptr);
        SDL_Surface* want = SDL_ConvertSurfaceFormat(theirs, SDL_PIXELFORMAT_ARGB8888, 0);
        int w = 0, h = 0;
        TTF_SizeUTF8(font, c.text, &w, &h);

        tv::SdlGlyphCache glyphs(font);
        EXPECT_EQ(glyphs.measure(c.text), w);
        SDL_Surface* ours = SDL_CreateRGBSurfaceWithFormat(0, want->w, want->h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(ours, nullptr, 0);
        // Twice: the second draw comes from the kept glyphs alone.
        for (int pass = 0; pass < 2; ++pass)
            glyphs.draw(c.text, ours, 0, 0, ours->w, ours->h, {colour.r, colour.g, colour.b, 255});
        int wrong = 0;
        for (int y = 0; y < want->h; ++y)
            for (int x = 0; x < want->w; ++x) {
                const auto px = [&](SDL_Surface* s) {
                    return static_cast<const std::uint32_t*>(s->pixels)[y * s->pitch / 4 + x];
                };
                const std::uint32_t a = px(want), b = px(ours);
                // Where nothing is covered, the colour does not matter.
                if ((a >> 24) != (b >> 24) || ((a >> 24) != 0 && a != b)) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << "of " << want->w << " x " << want->h;
        SDL_FreeSurface(ours);
        SDL_FreeSurface(want);
        SDL_FreeSurface(theirs);
        TTF_CloseFont(font);
    }
    TTF_Quit();
#endif
}

// Players' names in any script: letters the font has drawn as themselves, and one it
// lacks (DejaVu Sans has no Han) as its box, never as a question mark.
TEST(SdlGlyphCache, ANameDrawsEveryCharacterAndABoxForOneTheFontLacks) {
#ifndef TOLVANE_FONT_DIR
    GTEST_SKIP() << "the build found no DejaVu font";
#else
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    TTF_Font* font = TTF_OpenFont((std::string(TOLVANE_FONT_DIR) + "DejaVuSans.ttf").c_str(), 32);
    ASSERT_NE(font, nullptr) << TTF_GetError();
    tv::SdlGlyphCache glyphs(font);
    const auto picture = [&](const char* text) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 200, 60, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, 0);
        glyphs.draw(text, s, 0, 0, s->w, s->h, {255, 255, 255, 255});
        std::string covered;
        for (int i = 0; i < s->w * s->h; ++i)
            covered += static_cast<char>(static_cast<const std::uint32_t*>(s->pixels)[i] >> 24);
        SDL_FreeSurface(s);
        return covered;
    };
    const std::string question = picture("?"), nothing = picture("");
    for (const char* c : {"\u00eb", "\u041e", "\u0433", "\u674e", "\u96f7"}) {
        SCOPED_TRACE(c);
        EXPECT_NE(picture(c), question);
        EXPECT_NE(picture(c), nothing);
    }
    EXPECT_EQ(picture("\u674e"), picture("\u96f7")) << "both Han letters are the font's one box";
    EXPECT_EQ(TTF_GlyphIsProvided32(font, 0x674e), 0);
    TTF_CloseFont(font);
    TTF_Quit();
#endif
}

}  // namespace
