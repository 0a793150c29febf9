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
// Eight pixels at a time where the processor has AVX2 (asked once): the same arithmetic
// as below, in 256-bit registers, each product divided by 255 as (x * 0x8081) >> 23,
// exact for every product of two bytes too.
__attribute__((target("avx2"))) int blendRowAvx2(const std::uint32_t* src, std::uint32_t* dst, int n, const Blend& k,
                                                 bool alpha) {
    const __m256i inva = _mm256_set1_epi16(static_cast<short>(k.inva));
    const __m256i add = _mm256_set1_epi32(static_cast<int>(k.add));
    const __m256i low = _mm256_set1_epi32(0x00FF00FF);
    const __m256i high = _mm256_set1_epi32(alpha ? 0x00FF00FF : 0x000000FF);
    const __m256i magic = _mm256_set1_epi16(static_cast<short>(0x8081));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i rb = _mm256_mullo_epi16(_mm256_and_si256(p, low), inva);
        const __m256i ag = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(p, 8), high), inva);
        const __m256i d = _mm256_or_si256(_mm256_srli_epi16(_mm256_mulhi_epu16(rb, magic), 7),
                                          _mm256_slli_epi32(_mm256_srli_epi16(_mm256_mulhi_epu16(ag, magic), 7), 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_add_epi32(d, add));
    }
    return i;
}

bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

template <bool kAlpha>
std::uint32_t blendPixel(std::uint32_t p, const Blend& k) {
    constexpr std::uint32_t kHigh = kAlpha ? 0x00FF00FFu : 0x000000FFu;
    const std::uint32_t rb = div255Lanes((p & 0x00FF00FFu) * k.inva);
    const std::uint32_t ag = div255Lanes(((p >> 8) & kHigh) * k.inva);
    return (rb | (ag << 8)) + k.add;
}

template <bool kAlpha>
void blendRow(const std::uint32_t* src, std::uint32_t* dst, int n, const Blend& k) {
    int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (hasAvx2()) i = blendRowAvx2(src, dst, n, k, kAlpha);
#endif
#ifdef __SSE2__
    constexpr std::uint32_t kHigh = kAlpha ? 0x00FF00FFu : 0x000000FFu;  // alpha and green, or green alone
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
    for (; i < n; ++i) dst[i] = blendPixel<kAlpha>(src[i], k);
}

// The darkened rows are written with stores that go around the cache: a darkened frame
// writes every pixel of the window, which nothing reads back but the display, and
// ordinary stores would first read each line in. They write whole aligned chunks of
// kChunk pixels; a run of one colour that covers chunks is written straight from a
// register, the rest of a row is made in a scratch row first (a chunk written partly
// around the cache and partly through it costs more than either).
#ifdef __SSE2__
constexpr int kChunk = 4;
void streamChunks(const std::uint32_t* from, std::uint32_t* to, int n) {
    for (int i = 0; i < n; i += kChunk)
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
}
void streamFill(std::uint32_t* to, int n, std::uint32_t v) {
    const __m128i x = _mm_set1_epi32(static_cast<int>(v));
    for (int i = 0; i < n; i += kChunk) _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), x);
}
void streamDone() { _mm_sfence(); }
#else
constexpr int kChunk = 1;
void streamChunks(const std::uint32_t* from, std::uint32_t* to, int n) {
    std::memcpy(to, from, static_cast<std::size_t>(n) * 4);
}
void streamFill(std::uint32_t* to, int n, std::uint32_t v) { std::fill_n(to, n, v); }
void streamDone() {}
#endif

// Pixels [from, end) of a row from the scratch row: the whole chunks in it (a chunk
// starts at chunk0 and every kChunk pixels after) around the cache, the pixels beside
// them through it.
void writeOut(const std::uint32_t* scratch, std::uint32_t* to, int from, int end, int chunk0) {
    int i = from;
    const int chunked = i <= chunk0 ? chunk0 : chunk0 + (i - chunk0 + kChunk - 1) / kChunk * kChunk;
    for (; i < std::min(chunked, end); ++i) to[i] = scratch[i];
    const int n = (end - i) / kChunk * kChunk;
    if (n > 0) streamChunks(scratch + i, to + i, n);
    for (i += std::max(n, 0); i < end; ++i) to[i] = scratch[i];
}

// Where the run of pixels the same as p[i] ends (n at most).
int runEnd(const std::uint32_t* p, int i, int n) {
    const std::uint32_t v = p[i];
    int j = i + 1;
#ifdef __SSE2__
    const __m128i x = _mm_set1_epi32(static_cast<int>(v));
    const auto same4 = [&](int at) {
        return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)), x);
    };
    // Sixteen at a time while they all are, then four at a time to find the first that is not.
    for (; j + 16 <= n; j += 16) {
        const __m128i all =
            _mm_and_si128(_mm_and_si128(same4(j), same4(j + 4)), _mm_and_si128(same4(j + 8), same4(j + 12)));
        if (_mm_movemask_epi8(all) != 0xFFFF) break;
    }
    for (; j + 4 <= n; j += 4) {
        const int same = _mm_movemask_ps(
            _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j)), x)));
        if (same != 0xF) return j + __builtin_ctz(static_cast<unsigned>(~same));
    }
#endif
    while (j < n && p[j] == v) ++j;
    return j;
}

// A run at least this long is written as a fill; shorter ones are blended pixel by pixel.
constexpr int kLongRun = 16;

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

namespace {

const std::uint32_t* rowOf(const SDL_Surface* s, int x, int y) {
    return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch) + x;
}

}  // namespace

void SdlPixelLayer::captureBlended(SDL_Surface* target, const SDL_Rect& area, Color c) {
    x_ = area.x;
    y_ = area.y;
    w_ = area.w;
    h_ = area.h;
    format_ = target->format->format;
    const auto w = static_cast<std::size_t>(area.w), h = static_cast<std::size_t>(area.h);
    pixels_.resize(w * h);
    runs_.resize(h * kRunsPerRow);
    runsInRow_.resize(h);
    row_.resize(w);
    writeBlended(target, c, true);
}

void SdlPixelLayer::update(const SDL_Surface* target, const std::vector<SDL_Rect>& parts) {
    const SDL_Rect kept{x_, y_, w_, h_};
    for (const SDL_Rect& part : parts) {
        SDL_Rect at;
        if (!SDL_IntersectRect(&part, &kept, &at)) continue;
        for (int y = at.y; y < at.y + at.h; ++y) keepPart(y - y_, at.x - x_, at.x - x_ + at.w, rowOf(target, at.x, y));
    }
}

void SdlPixelLayer::keepPart(int row, int from, int to, const std::uint32_t* p) {
    // The row's runs cut at the part, which becomes pixels of their own: no scan of the
    // rest of the row.
    Run* slot = runs_.data() + static_cast<std::size_t>(row) * kRunsPerRow;
    const int n = runsInRow_[static_cast<std::size_t>(row)];
    Run out[kRunsPerRow + 2];
    int m = 0;
    const auto push = [&](int length, std::uint32_t colour) {
        if (length < 0 && m > 0 && out[m - 1].length < 0)
            out[m - 1].length += length;  // beside other pixels of their own
        else
            out[m++] = {length, colour};
    };
    bool placed = false;
    for (int i = 0, x = 0; i < n; ++i) {
        const Run& r = slot[i];
        const int end = x + (r.length > 0 ? r.length : -r.length);
        const int sign = r.length > 0 ? 1 : -1;
        if (x < from) push(sign * (std::min(end, from) - x), r.colour);
        if (end > to) {
            if (!placed) push(from - to, 0);
            placed = true;
            push(sign * (end - std::max(x, to)), r.colour);
        }
        x = end;
    }
    if (!placed) push(from - to, 0);
    std::uint32_t* own = pixels_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(w_);
    if (m > kRunsPerRow) {  // more runs than a row keeps: the row scanned again whole
        keptRow(row, row_.data());
        std::memcpy(row_.data() + from, p, static_cast<std::size_t>(to - from) * 4);
        keepRow(row, row_.data());
        return;
    }
    std::memcpy(own + from, p, static_cast<std::size_t>(to - from) * 4);
    std::copy_n(out, m, slot);
    runsInRow_[static_cast<std::size_t>(row)] = m;
}

void SdlPixelLayer::keepRow(int row, const std::uint32_t* p) {
    std::uint32_t* own = pixels_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(w_);
    Run* out = runs_.data() + static_cast<std::size_t>(row) * kRunsPerRow;
    int n = 0, first = 0;  // first: the first pixel not yet in a run
    const auto ownPixels = [&](int end) {
        if (end <= first) return;
        out[n++] = {first - end, 0};
        std::memcpy(own + first, p + first, static_cast<std::size_t>(end - first) * 4);
    };
    for (int x = 0; x < w_;) {
        const int end = runEnd(p, x, w_);
        if (end - x >= kLongRun) {
            // Room for the pixels before it, the run, and the rest of the row.
            if (n + 3 > kRunsPerRow) break;
            ownPixels(x);
            out[n++] = {end - x, p[x]};
            first = end;
        }
        x = end;
    }
    ownPixels(w_);
    runsInRow_[static_cast<std::size_t>(row)] = n;
}

void SdlPixelLayer::keptRow(int row, std::uint32_t* out) const {
    const std::uint32_t* own = pixels_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(w_);
    const Run* run = runs_.data() + static_cast<std::size_t>(row) * kRunsPerRow;
    for (int x = 0, i = 0; i < runsInRow_[static_cast<std::size_t>(row)]; ++i, ++run) {
        const int n = run->length > 0 ? run->length : -run->length;
        if (run->length > 0)
            std::fill_n(out + x, n, run->colour);
        else
            std::memcpy(out + x, own + x, static_cast<std::size_t>(n) * 4);
        x += n;
    }
}

template <bool kAlpha>
void SdlPixelLayer::writeDarkened(SDL_Surface* target, Color c, bool keep) {
    const Blend k(c, kAlpha);
    std::uint32_t* scratch = row_.data();
    for (int y = 0; y < h_; ++y) {
        // Kept and written in one pass over the row, while it is at hand.
        if (keep) keepRow(y, rowOf(target, x_, y_ + y));
        const std::uint32_t* from = pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w_);
        const Run* run = runs_.data() + static_cast<std::size_t>(y) * kRunsPerRow;
        const Run* const end = run + runsInRow_[static_cast<std::size_t>(y)];
        std::uint32_t* to =
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target->pixels) + (y_ + y) * target->pitch) +
            x_;
        // The first pixel of the row where a chunk starts.
        const int past = static_cast<int>((reinterpret_cast<std::uintptr_t>(to) / 4) % kChunk);
        const int chunk0 = past == 0 ? 0 : kChunk - past;
        int x = 0, written = 0;
        for (; run != end; ++run) {
            const int n = run->length > 0 ? run->length : -run->length;
            if (run->length < 0) {
                blendRow<kAlpha>(from, scratch + x, n, k);
            } else {
                const std::uint32_t v = blendPixel<kAlpha>(run->colour, k);
                // The whole chunks inside the run.
                const int c0 = x <= chunk0 ? chunk0 : chunk0 + (x - chunk0 + kChunk - 1) / kChunk * kChunk;
                const int c1 = x + n < chunk0 ? 0 : chunk0 + (x + n - chunk0) / kChunk * kChunk;
                if (c1 - c0 >= 2 * kChunk) {
                    std::fill(scratch + x, scratch + c0, v);
                    std::fill(scratch + c1, scratch + x + n, v);
                    writeOut(scratch, to, written, c0, chunk0);
                    streamFill(to + c0, c1 - c0, v);
                    written = c1;
                } else {
                    std::fill_n(scratch + x, n, v);
                }
            }
            from += n;
            x += n;
        }
        writeOut(scratch, to, written, w_, chunk0);
    }
    streamDone();  // before the display reads them
}

void SdlPixelLayer::blendOnto(SDL_Surface* target, Color c) { writeBlended(target, c, false); }

void SdlPixelLayer::writeBlended(SDL_Surface* target, Color c, bool keep) {
    if (format_ == SDL_PIXELFORMAT_ARGB8888)
        writeDarkened<true>(target, c, keep);
    else
        writeDarkened<false>(target, c, keep);
}

bool SdlPixelLayer::holds(const SDL_Surface* target, const SDL_Rect& area) const {
    return !pixels_.empty() && target->format->format == format_ && area.x == x_ && area.y == y_ && area.w == w_ &&
           area.h == h_;
}

void SdlPixelLayer::clear() {
    pixels_.clear();
    runs_.clear();
    runsInRow_.clear();
    x_ = y_ = w_ = h_ = 0;
}

}  // namespace tv
