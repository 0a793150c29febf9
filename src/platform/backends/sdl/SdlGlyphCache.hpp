#pragma once
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "world/Math.hpp"

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace tv {

// The glyphs of one font at one size, each rendered once by the font library and kept
// as its coverage. A text is then measured by adding advances and drawn by copying
// coverage, so a text that changes every few frames (a clock) is rendered again with no
// allocation and no shaping. Letters stand at their own advances, as in the browser.
class SdlGlyphCache {
public:
    explicit SdlGlyphCache(TTF_Font* font) : font_(font) {}
    SdlGlyphCache(const SdlGlyphCache&) = delete;
    SdlGlyphCache& operator=(const SdlGlyphCache&) = delete;

    // The width of the picture of UTF-8 text: from the leftmost to the rightmost pixel
    // any of its glyphs can cover, and at least to the pen's end.
    int measure(std::string_view utf8);
    // Draws text in colour c into an ARGB8888 surface, its picture's left edge at x and
    // its top at y, clipped to the surface's first clipW x clipH pixels. Where glyphs
    // overlap, the greater coverage wins (blending would darken the transparent block).
    void draw(std::string_view utf8, SDL_Surface* dst, int x, int y, int clipW, int clipH, Color c);

private:
    struct Glyph {
        std::vector<std::uint8_t> coverage;  // w x h, the font's line height tall
        int w = 0, h = 0;
        int left = 0;     // where the coverage starts, from the pen (0 or less)
        int advance = 0;  // how far the pen moves
    };
    const Glyph& glyph(char32_t ch);
    // The picture's extent from a pen starting at 0: its left edge (0 or less) and width.
    void extent(std::string_view utf8, int& left, int& width);

    TTF_Font* font_;
    std::vector<Glyph> ascii_;  // by code point, made at first use
    std::vector<bool> madeAscii_;
    std::unordered_map<char32_t, Glyph> others_;
};

}  // namespace tv
