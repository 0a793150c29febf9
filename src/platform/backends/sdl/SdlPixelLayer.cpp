#include "backends/sdl/SdlPixelLayer.hpp"

#include <SDL.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

namespace tv {

namespace {

// SDL's software fill in BLEND mode: the colour is weighted by its alpha first, then
// each channel of the target becomes channel * (255 - alpha) / 255 + colour, the
// target's alpha too where it has one (none in an XRGB window: its top byte is zero).
// Two channels at a time in 16-bit lanes of one word (a product of two bytes fits one),
// divided by 255 as (x + 1 + (x >> 8)) >> 8, which is exact for every such product.
struct Blend {
    std::uint32_t add, inva;
    Blend(Color c, bool alpha)
        : add((alpha ? std::uint32_t{c.a} << 24 : 0u) | (c.r * c.a / 255u) << 16 | (c.g * c.a / 255u) << 8 |
              (c.b * c.a / 255u)),
          inva(255u - c.a) {}
};

inline std::uint32_t div255Lanes(std::uint32_t x) {
    return ((x + 0x00010001u + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Eight pixels at a time where the processor has AVX2 (asked once): the same result as
// below, each byte widened to 16 bits and multiplied by m = ceil(65536 * (255 - alpha) /
// 255), keeping the high half: floor(x * m / 65536) is floor(x * (255 - alpha) / 255) for
// every byte x and alpha 1 to 254 (the error, under 255 / 65536, never reaches the next
// multiple of 1 / 255). One multiply per two channels; the X byte of a window's pixels
// is multiplied by 0, as the fill leaves it 0.
__attribute__((target("avx2"))) int blendRowAvx2(const std::uint32_t* src, std::uint32_t* dst, int n, const Blend& k,
                                                 bool alpha) {
    if (k.inva == 255) return 0;  // alpha 0: m would not fit 16 bits; left to the loops below
    const std::uint64_t m = (k.inva * 65536u + 254u) / 255u;
    const __m256i mul = _mm256_set1_epi64x(static_cast<long long>(m | m << 16 | m << 32 | (alpha ? m << 48 : 0)));
    const __m256i add = _mm256_set1_epi32(static_cast<int>(k.add));
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i lo = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(p, zero), mul);
        const __m256i hi = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(p, zero), mul);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_add_epi32(_mm256_packus_epi16(lo, hi), add));
    }
    return i;
}

bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

template <bool kAlpha>
void blendRow(const std::uint32_t* src, std::uint32_t* dst, int n, const Blend& k) {
    constexpr std::uint32_t kHigh = kAlpha ? 0x00FF00FFu : 0x000000FFu;  // alpha and green, or green alone
    int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (hasAvx2()) i = blendRowAvx2(src, dst, n, k, kAlpha);
#endif
#ifdef __SSE2__
    // Four pixels at a time: the same arithmetic.
    const __m128i inva = _mm_set1_epi16(static_cast<short>(k.inva));
    const __m128i add = _mm_set1_epi32(static_cast<int>(k.add));
    const __m128i low = _mm_set1_epi32(0x00FF00FF);
    const __m128i high = _mm_set1_epi32(static_cast<int>(kHigh));
    const __m128i magic = _mm_set1_epi16(static_cast<short>(0x8081));
    for (; i + 4 <= n; i += 4) {  // what is left of the row, or all of it
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i rb = _mm_mullo_epi16(_mm_and_si128(p, low), inva);
        const __m128i ag = _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(p, 8), high), inva);
        const __m128i d = _mm_or_si128(_mm_srli_epi16(_mm_mulhi_epu16(rb, magic), 7),
                                       _mm_slli_epi32(_mm_srli_epi16(_mm_mulhi_epu16(ag, magic), 7), 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_add_epi32(d, add));
    }
#endif
    for (; i < n; ++i) {
        const std::uint32_t p = src[i];
        const std::uint32_t rb = div255Lanes((p & 0x00FF00FFu) * k.inva);
        const std::uint32_t ag = div255Lanes(((p >> 8) & kHigh) * k.inva);
        dst[i] = (rb | (ag << 8)) + k.add;
    }
}

bool supported(std::uint32_t format) { return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888; }

// Rows of src (its own pitch) blended into the target's area.
void blendRows(const std::uint32_t* src, int srcPitchWords, SDL_Surface* target, const SDL_Rect& area, Color c) {
    const bool alpha = target->format->format == SDL_PIXELFORMAT_ARGB8888;
    const Blend k(c, alpha);
    for (int y = 0; y < area.h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target->pixels) +
                                                     (area.y + y) * target->pitch) +
                    area.x;
        const std::uint32_t* from = src ? src + static_cast<std::ptrdiff_t>(y) * srcPitchWords : row;
        if (alpha)
            blendRow<true>(from, row, area.w, k);
        else
            blendRow<false>(from, row, area.w, k);
    }
}

}  // namespace

bool SdlPixelLayer::matchesSdl(std::uint32_t format, Color c) {
    if (!supported(format)) return false;
    static std::map<std::pair<std::uint32_t, std::uint32_t>, bool> known;
    const std::uint32_t rgb = (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
    const auto key = std::make_pair(format, rgb);
    if (const auto it = known.find(key); it != known.end()) return it->second;
    // Every channel value under every alpha a fill is blended at (1 to 254): one row per
    // alpha, each pixel's channels running through 0..255 in different orders.
    constexpr int kW = 256, kH = 255;
    SDL_Surface* theirs = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, format);
    SDL_Surface* ours = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, format);
    SDL_Renderer* r = theirs ? SDL_CreateSoftwareRenderer(theirs) : nullptr;
    bool same = r && ours;
    if (same) {
        for (int y = 0; y < kH; ++y) {
            auto* a = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(theirs->pixels) + y * theirs->pitch);
            auto* b = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(ours->pixels) + y * ours->pitch);
            for (int x = 0; x < kW; ++x) {
                const std::uint32_t v = static_cast<std::uint32_t>(x);
                a[x] = b[x] = (((v * 7u + static_cast<std::uint32_t>(y)) & 0xFFu) << 24) | (v << 16) |
                              (((255u - v) & 0xFFu) << 8) | ((v * 37u + 11u) & 0xFFu);
            }
        }
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        for (int y = 0; y < kH; ++y) {
            const Color shade{c.r, c.g, c.b, static_cast<std::uint8_t>(y)};
            SDL_SetRenderDrawColor(r, c.r, c.g, c.b, shade.a);
            const SDL_Rect row{0, y, kW, 1};
            SDL_RenderFillRect(r, &row);
            blendFill(ours, row, shade);
        }
        SDL_RenderFlush(r);
        for (int y = 0; y < kH && same; ++y)
            same = std::memcmp(static_cast<std::uint8_t*>(theirs->pixels) + y * theirs->pitch,
                               static_cast<std::uint8_t*>(ours->pixels) + y * ours->pitch, kW * 4) == 0;
    }
    if (r) SDL_DestroyRenderer(r);
    if (theirs) SDL_FreeSurface(theirs);
    if (ours) SDL_FreeSurface(ours);
    known[key] = same;
    return same;
}

void SdlPixelLayer::blendFill(SDL_Surface* target, const SDL_Rect& area, Color c) {
    blendRows(nullptr, 0, target, area, c);
}

void SdlPixelLayer::captureBlended(SDL_Surface* target, const SDL_Rect& area, Color c) {
    x_ = area.x;
    y_ = area.y;
    w_ = area.w;
    h_ = area.h;
    format_ = target->format->format;
    const auto w = static_cast<std::size_t>(area.w);
    pixels_.resize(w * static_cast<std::size_t>(area.h));
    const bool alpha = format_ == SDL_PIXELFORMAT_ARGB8888;
    const Blend k(c, alpha);
    // Row by row, so each is blended back from the copy while it is at hand.
    for (int y = 0; y < area.h; ++y) {
        std::uint32_t* kept = pixels_.data() + static_cast<std::size_t>(y) * w;
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target->pixels) +
                                                     (area.y + y) * target->pitch) +
                    area.x;
        std::memcpy(kept, row, w * 4);
        if (alpha)
            blendRow<true>(kept, row, area.w, k);
        else
            blendRow<false>(kept, row, area.w, k);
    }
}

void SdlPixelLayer::update(const SDL_Surface* target, const SDL_Rect& part) {
    SDL_Rect at;
    const SDL_Rect kept{x_, y_, w_, h_};
    if (!SDL_IntersectRect(&part, &kept, &at)) return;
    for (int y = at.y; y < at.y + at.h; ++y)
        std::memcpy(pixels_.data() + static_cast<std::size_t>(y - y_) * static_cast<std::size_t>(w_) +
                        static_cast<std::size_t>(at.x - x_),
                    static_cast<const std::uint8_t*>(target->pixels) + y * target->pitch + at.x * 4,
                    static_cast<std::size_t>(at.w) * 4);
}

void SdlPixelLayer::blendOnto(SDL_Surface* target, Color c) const {
    blendRows(pixels_.data(), w_, target, {x_, y_, w_, h_}, c);
}

bool SdlPixelLayer::holds(const SDL_Surface* target, const SDL_Rect& area) const {
    return !pixels_.empty() && target->format->format == format_ && area.x == x_ && area.y == y_ && area.w == w_ &&
           area.h == h_;
}

void SdlPixelLayer::clear() {
    pixels_.clear();
    x_ = y_ = w_ = h_ = 0;
}

}  // namespace tv
