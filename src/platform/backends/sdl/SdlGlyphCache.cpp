/*
 * Turns UTF-8 text into pixels from glyphs rendered once and kept. Measuring and drawing both
 * decode the text one code point at a time, fetch each glyph from the cache, which renders it at
 * first use, and move a pen by its advance. Drawing first measures the same text to learn how far
 * it reaches left of the pen, so both agree on where the picture starts.
 */
#include "backends/sdl/SdlGlyphCache.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

namespace tv {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The next code point of UTF-8 text at i, moving i past it; a broken sequence reads as
// one replacement character per byte.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (more < 0 || b >= 0xF8) return kReplacement;
    // The mask keeps the lead byte's payload bits: for C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) |
    // 0x29 gives 0xE9.
    char32_t cp = b & (0x3F >> more);
    const std::size_t start = i;
    for (; more > 0; --more) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so a valid character right after a cut sequence is
            // still read.
            i = start;
            return kReplacement;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

}  // namespace

const SdlGlyphCache::Glyph& SdlGlyphCache::glyph(char32_t ch) {
    if (ch < 128) {
        if (ascii_.empty()) {
            ascii_.resize(128);
            madeAscii_.assign(128, false);
        }
        if (madeAscii_[ch]) return ascii_[ch];
        // Marked before rendering, so a glyph the font library fails on stays empty and is not
        // tried again.
        madeAscii_[ch] = true;
    } else if (auto it = others_.find(ch); it != others_.end()) {
        return it->second;
    }
    Glyph& g = ch < 128 ? ascii_[ch] : others_[ch];
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    const auto code = static_cast<Uint32>(ch);
    if (TTF_GlyphMetrics32(font_, code, &minx, &maxx, &miny, &maxy, &advance) == 0) g.advance = advance;
    // The font library draws a glyph alone as a text of one letter: the pen at 0, moved
    // right when the glyph reaches left of it.
    g.left = std::min(minx, 0);
    // Rendered in opaque white, since only the alpha is kept; draw() supplies the colour.
    SDL_Surface* s = TTF_RenderGlyph32_Blended(font_, code, SDL_Color{255, 255, 255, 255});
    if (s && s->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(s);
        s = conv;
    }
    // Without a picture the glyph covers nothing but still moves the pen by any advance found
    // above.
    if (!s) return g;
    g.w = s->w;
    g.h = s->h;
    g.coverage.resize(static_cast<std::size_t>(g.w) * static_cast<std::size_t>(g.h));
    for (int y = 0; y < g.h; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < g.w; ++x)
            g.coverage[static_cast<std::size_t>(y * g.w + x)] = static_cast<std::uint8_t>(row[x] >> 24);
    }
    SDL_FreeSurface(s);
    return g;
}

// One glyph with left -2, w 10 and advance 7 gives lo -2, hi 8 and so width 10; a trailing space
// counts through the pen.
void SdlGlyphCache::extent(std::string_view utf8, int& left, int& width) {
    int pen = 0, lo = 0, hi = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const Glyph& g = glyph(nextCodePoint(utf8, i));
        lo = std::min(lo, pen + g.left);
        hi = std::max(hi, pen + g.left + g.w);
        pen += g.advance;
    }
    left = lo;
    width = std::max(hi, pen) - lo;
}

int SdlGlyphCache::measure(std::string_view utf8) {
    int left = 0, width = 0;
    extent(utf8, left, width);
    return width;
}

void SdlGlyphCache::draw(std::string_view utf8, SDL_Surface* dst, int x, int y, int clipW, int clipH, Color c) {
    int left = 0, width = 0;
    extent(utf8, left, width);
    clipW = std::min(clipW, dst->w);
    clipH = std::min(clipH, dst->h);
    const std::uint32_t rgb = (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | c.b;
    // With x 10 and left -2 the pen starts at 12, so the leftmost glyph lands at 10.
    int pen = x - left;
    for (std::size_t i = 0; i < utf8.size();) {
        const Glyph& g = glyph(nextCodePoint(utf8, i));
        const int gx = pen + g.left;
        pen += g.advance;
        for (int row = 0; row < g.h; ++row) {
            const int dy = y + row;
            if (dy < 0 || dy >= clipH) continue;
            auto* d = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(dst->pixels) + dy * dst->pitch);
            const std::uint8_t* cov = g.coverage.data() + static_cast<std::size_t>(row * g.w);
            // Columns are cut before the loop, so gx + col stays within 0 and clipW even for a
            // glyph partly outside.
            const int from = std::max(0, -gx), to = std::min(g.w, clipW - gx);
            for (int col = from; col < to; ++col) {
                if (cov[col] == 0) continue;
                const std::uint32_t a = c.a == 255 ? cov[col] : cov[col] * c.a / 255u;
                std::uint32_t& p = d[gx + col];
                // Compared with what the surface already holds, so the caller clears the block
                // before drawing a new text.
                if (a > (p >> 24)) p = (a << 24) | rgb;
            }
        }
    }
}

}  // namespace tv
