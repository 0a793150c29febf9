// Drawing a busy "ScoreMode" frame in a 540 x 960 window, with the renderer the game
// chooses at start-up, beside a native floor: a bare SDL program in a window of the
// same size drawing the same picture (the game's recorded sprites, rectangles and texts)
// the cheapest way SDL allows: each sprite copied from a texture made once at its drawn
// pixel size with its tint in it, opaque ones without blending, plain ones as filled
// rectangles, texts rendered once at their drawn pixel size, no clear under an opaque
// backdrop. The run clock changes ten times a second in the game, so the floor's does
// too: its glyphs are rendered once, and at each change they are blitted onto a kept
// surface that updates the clock's texture (no allocation, one copy per frame). Floor and game take turns, pair after
// pair; each figure is the median of the per-pair ratios. The paused frame is measured the same way against the play
// frame.
//   draw_bench [--pairs N] [--frames K]        the paired figures
//   draw_bench --driver floor|play|paused N     N frames of one side (for callgrind)
#include <SDL.h>
#include <SDL_ttf.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/TimeText.hpp"
#include "platform/Renderer.hpp"
#include "platform/SdlBackend.hpp"
#include "platform/SdlRenderer.hpp"
#include "platform/Sprite.hpp"
#include "support.hpp"

namespace {

constexpr int kW = 1080, kH = 1920, kWinW = 540, kWinH = 960;

// Passes every call through and keeps a copy of one frame's calls for the floor.
class Recorder final : public tv::Renderer {
public:
    explicit Recorder(tv::Renderer& inner) : inner_(inner) {}
    struct Call {
        enum Kind { Sprite, Rect, Text } kind;
        const tv::Sprite* sprite = nullptr;
        tv::Vec2 center, size;
        float rotation = 0;
        tv::Color color;
        std::string content;
        int px = 0;
        bool bold = false;
    };
    std::vector<Call> calls;
    int sprites = 0, rects = 0, texts = 0;

    void beginFrame(tv::Color c) override {
        calls.clear();
        sprites = rects = texts = 0;
        inner_.beginFrame(c);
    }
    void drawSprite(const tv::Sprite& s, tv::Vec2 c, tv::Vec2 size, float r, tv::Color t) override {
        if (t.a != 0 && size.x != 0 && size.y != 0) {
            calls.push_back({Call::Sprite, &s, c, size, r, t, {}, 0, false});
            ++sprites;
        }
        inner_.drawSprite(s, c, size, r, t);
    }
    void drawRect(tv::Vec2 c, tv::Vec2 size, tv::Color col) override {
        if (col.a != 0) {
            calls.push_back({Call::Rect, nullptr, c, size, 0, col, {}, 0, false});
            ++rects;
        }
        inner_.drawRect(c, size, col);
    }
    void drawText(const tv::TextDraw& t) override {
        if (!t.content.empty() && t.color.a != 0) {
            calls.push_back(
                {Call::Text, nullptr, t.center, t.box, 0, t.color, std::string(t.content), t.fontSize, t.bold});
            ++texts;
        }
        inner_.drawText(t);
    }
    void endFrame() override { inner_.endFrame(); }
    bool saveScreenshot(const std::string& p) override { return inner_.saveScreenshot(p); }

private:
    tv::Renderer& inner_;
};

const char* fontPath(bool bold) {
    if (const char* env = std::getenv("TOLVANE_FONT"); env && *env) return env;
    return bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

// The floor: the recorded frame as bare SDL calls in its own window.
class Floor {
public:
    explicit Floor(const Recorder& rec) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        window_ = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWinW, kWinH, 0);
        r_ = window_ ? SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE) : nullptr;
        if (!r_) return;
        TTF_Init();
        const float s = std::min(static_cast<float>(kWinW) / kW, static_cast<float>(kWinH) / kH);
        bool first = true;
        for (const Recorder::Call& c : rec.calls) {
            const float w = std::fabs(c.size.x) * s, h = std::fabs(c.size.y) * s;
            Item it;
            it.dst = {std::round((c.center.x - 0.5f * std::fabs(c.size.x)) * s),
                      std::round((kH - c.center.y - 0.5f * std::fabs(c.size.y)) * s), std::round(w), std::round(h)};
            it.color = c.color;
            it.rotation = c.rotation;
            if (c.kind == Recorder::Call::Rect) {
                it.fill = true;
            } else if (c.kind == Recorder::Call::Sprite) {
                const auto& px = c.sprite->pixels();
                const bool plain = std::all_of(px.begin(), px.end(), [&](std::uint32_t p) { return p == px[0]; });
                const bool opaque =
                    std::all_of(px.begin(), px.end(), [](std::uint32_t p) { return (p >> 24) == 0xFF; });
                if (plain && c.rotation == 0) {
                    it.fill = true;
                    it.color = {static_cast<std::uint8_t>(((px[0] >> 16) & 0xFF) * c.color.r / 255),
                                static_cast<std::uint8_t>(((px[0] >> 8) & 0xFF) * c.color.g / 255),
                                static_cast<std::uint8_t>((px[0] & 0xFF) * c.color.b / 255),
                                static_cast<std::uint8_t>((px[0] >> 24) * c.color.a / 255)};
                } else {
                    it.texture = madeAt(*c.sprite, static_cast<int>(it.dst.w), static_cast<int>(it.dst.h), c.color);
                    it.blend = !(opaque && c.color.a == 255 && c.rotation == 0 && c.size.x > 0 && c.size.y > 0);
                    it.flip = (c.size.x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (c.size.y < 0 ? SDL_FLIP_VERTICAL : 0);
                    if (first && !it.blend && it.dst.x <= 0 && it.dst.y <= 0 && it.dst.w >= kWinW && it.dst.h >= kWinH)
                        clear_ = false;
                }
            } else {
                TTF_Font* f = TTF_OpenFont(fontPath(c.bold),
                                           std::max(1, static_cast<int>(std::lround(static_cast<float>(c.px) * s))));
                SDL_Surface* g =
                    f ? TTF_RenderUTF8_Blended(f, c.content.c_str(), SDL_Color{c.color.r, c.color.g, c.color.b, 255})
                      : nullptr;
                if (g && !clock_.texture)
                    if (const auto t = tolvane::parseTimeText(c.content)) startClock(f, *t, c.color, g);
                if (f) TTF_CloseFont(f);
                if (!g) continue;
                it.texture = SDL_CreateTextureFromSurface(r_, g);
                SDL_SetTextureBlendMode(it.texture, SDL_BLENDMODE_BLEND);
                SDL_SetTextureAlphaMod(it.texture, c.color.a);
                it.dst = {std::round(c.center.x * s - 0.5f * static_cast<float>(g->w)),
                          std::round((kH - c.center.y) * s - 0.5f * static_cast<float>(g->h)), static_cast<float>(g->w),
                          static_cast<float>(g->h)};
                SDL_FreeSurface(g);
                it.blend = true;
                if (clock_.block && !clock_.texture) clock_.texture = it.texture;
            }
            first = false;
            items_.push_back(it);
        }
    }
    ~Floor() {
        for (SDL_Surface* s : clock_.glyphs)
            if (s) SDL_FreeSurface(s);
        if (clock_.block) SDL_FreeSurface(clock_.block);
        for (Item& it : items_)
            if (it.texture) SDL_DestroyTexture(it.texture);
        if (r_) SDL_DestroyRenderer(r_);
        if (window_) SDL_DestroyWindow(window_);
        TTF_Quit();
    }
    bool ok() const { return r_ != nullptr; }
    void frame() {
        SDL_PumpEvents();
        tickClock();
        if (clear_) {
            SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
            SDL_RenderClear(r_);
        }
        for (const Item& it : items_) {
            if (it.fill) {
                SDL_SetRenderDrawBlendMode(r_, it.color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(r_, it.color.r, it.color.g, it.color.b, it.color.a);
                SDL_RenderFillRectF(r_, &it.dst);
            } else if (it.texture && it.rotation == 0 && it.flip == 0) {
                SDL_RenderCopyF(r_, it.texture, nullptr, &it.dst);
            } else if (it.texture) {
                SDL_RenderCopyExF(r_, it.texture, nullptr, &it.dst, -static_cast<double>(it.rotation), nullptr,
                                  static_cast<SDL_RendererFlip>(it.flip));
            }
        }
        SDL_RenderPresent(r_);
    }

private:
    struct Item {
        SDL_Texture* texture = nullptr;
        SDL_FRect dst{};
        tv::Color color;
        float rotation = 0;
        int flip = 0;
        bool fill = false, blend = true;
    };
    SDL_Texture* madeAt(const tv::Sprite& sp, int w, int h, tv::Color tint) {
        auto& px = const_cast<std::vector<std::uint32_t>&>(sp.pixels());
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), sp.width(), sp.height(), 32, sp.width() * 4,
                                                              SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* dst =
            SDL_CreateRGBSurfaceWithFormat(0, std::max(w, 1), std::max(h, 1), 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_SoftStretchLinear(src, nullptr, dst, nullptr);
        // The tint goes into the copy, so no copy is tinted per frame.
        for (int y = 0; y < dst->h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(dst->pixels) + y * dst->pitch);
            for (int x = 0; x < dst->w; ++x) {
                const std::uint32_t p = row[x];
                row[x] = (p & 0xFF000000u) | (((p >> 16) & 0xFF) * tint.r / 255) << 16 |
                         (((p >> 8) & 0xFF) * tint.g / 255) << 8 | ((p & 0xFF) * tint.b / 255);
            }
        }
        SDL_Texture* t = SDL_CreateTextureFromSurface(r_, dst);
        SDL_FreeSurface(src);
        SDL_FreeSurface(dst);
        if (tint.a != 255) SDL_SetTextureAlphaMod(t, tint.a);
        const bool opaque = std::all_of(px.begin(), px.end(), [](std::uint32_t p) { return (p >> 24) == 0xFF; });
        SDL_SetTextureBlendMode(t, opaque && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        return t;
    }
    // The clock as the game counts it at 60 frames a second: a tenth every 6 frames.
    struct Clock {
        SDL_Surface* glyphs[128] = {};  // digits and ':' as the font renders them alone
        int advance[128] = {};
        SDL_Surface* block = nullptr;  // the clock's picture, its texture's size
        SDL_Texture* texture = nullptr;
        tolvane::TimeFields time;
        int frames = 0;
    } clock_;
    void startClock(TTF_Font* f, const tolvane::TimeFields& t, tv::Color color, const SDL_Surface* shown) {
        for (const char ch : std::string_view("0123456789:")) {
            SDL_Surface* g = TTF_RenderGlyph32_Blended(f, static_cast<Uint32>(ch), {color.r, color.g, color.b, 255});
            if (!g) return;
            clock_.glyphs[static_cast<int>(ch)] = SDL_ConvertSurfaceFormat(g, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(g);
            SDL_SetSurfaceBlendMode(clock_.glyphs[static_cast<int>(ch)], SDL_BLENDMODE_NONE);
            int minx, maxx, miny, maxy;
            TTF_GlyphMetrics32(f, static_cast<Uint32>(ch), &minx, &maxx, &miny, &maxy,
                               &clock_.advance[static_cast<int>(ch)]);
        }
        clock_.block = SDL_CreateRGBSurfaceWithFormat(0, shown->w, shown->h, 32, SDL_PIXELFORMAT_ARGB8888);
        clock_.time = t;
    }
    void tickClock() {
        if (!clock_.texture || ++clock_.frames % 6 != 0) return;
        tolvane::TimeFields& t = clock_.time;
        if (++t.tenths == 10) {
            t.tenths = 0;
            if (++t.seconds == 60) {
                t.seconds = 0;
                ++t.minutes;
            }
        }
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d:0%d", t.minutes % 100, t.seconds, t.tenths);
        SDL_FillRect(clock_.block, nullptr, 0);
        SDL_Rect at{0, 0, 0, 0};
        for (const char* p = text; *p; ++p) {
            const int ch = static_cast<unsigned char>(*p) & 0x7F;
            if (!clock_.glyphs[ch]) continue;
            SDL_BlitSurface(clock_.glyphs[ch], nullptr, clock_.block, &at);
            at.x += clock_.advance[ch];
        }
        SDL_UpdateTexture(clock_.texture, nullptr, clock_.block->pixels, clock_.block->pitch);
    }
    SDL_Window* window_ = nullptr;
    SDL_Renderer* r_ = nullptr;
    std::vector<Item> items_;
    bool clear_ = true;
};

// The game in a busy state in its own window, with one frame recorded.
struct DrawnGame {
    bench::Game g;
    std::unique_ptr<tv::SdlBackend> backend;
    std::unique_ptr<Recorder> rec;
    const bench::BusyScene* scene = nullptr;
    std::uint64_t frame = 0;

    explicit DrawnGame(const char* label) : scene(&bench::busyScene(label)) {
        tv::SdlBackendConfig c;
        c.sound = false;
        backend = tv::SdlBackend::create(c);
        if (!backend) return;
        g.engine.setBackend(backend.get());
        bench::enter(g, *scene);
        rec = std::make_unique<Recorder>(*g.engine.renderer());
        g.engine.setRenderer(rec.get());
        g.engine.draw();
        g.engine.setRenderer(backend->sdlRenderer());
    }
    ~DrawnGame() { g.engine.setBackend(nullptr); }
    void step() {
        SDL_PumpEvents();
        bench::step(g, *scene, frame++);
    }
};

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Run {
    double cpuMs, allocs;
};
template <class F>
Run timed(int frames, F&& frame) {
    const std::uint64_t a = bench::allocationCount();
    const double t = threadSeconds();
    for (int i = 0; i < frames; ++i) frame();
    return {(threadSeconds() - t) * 1000.0 / frames, static_cast<double>(bench::allocationCount() - a) / frames};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Pairs of (a, b): b's figure over a's, the median of the per-pair ratios.
template <class A, class B>
void pairs(const char* name, int n, int frames, A&& a, B&& b) {
    std::vector<double> ratio, am, bm, aa, ba;
    for (int i = 0; i < n; ++i) {
        const Run x = timed(frames, a), y = timed(frames, b);
        ratio.push_back(y.cpuMs / x.cpuMs);
        am.push_back(x.cpuMs);
        bm.push_back(y.cpuMs);
        aa.push_back(x.allocs);
        ba.push_back(y.allocs);
    }
    std::printf(
        "%s a_ms=%.4f b_ms=%.4f ratio=%.3f ratio_min=%.3f ratio_max=%.3f a_allocs=%.2f b_allocs=%.2f pairs=%d\n", name,
        median(am), median(bm), median(ratio), *std::min_element(ratio.begin(), ratio.end()),
        *std::max_element(ratio.begin(), ratio.end()), median(aa), median(ba), n);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    int n = 15, frames = 60;
    const char* driver = nullptr;
    long driverFrames = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--pairs") && i + 1 < argc)
            n = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--driver") && i + 2 < argc) {
            driver = argv[++i];
            driverFrames = std::atol(argv[++i]);
        }
    }
    if (!std::getenv("DISPLAY") || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::printf("no display: the drawing figures are skipped\n");
        return 0;
    }
    DrawnGame play("ScoreMode");
    if (!play.backend) {
        std::fprintf(stderr, "draw_bench: no window\n");
        return 1;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(play.backend->sdlRenderer()->sdl(), &info);
    std::printf("renderer %s\n", info.name);
    std::printf("content sprites=%d rects=%d texts=%d\n", play.rec->sprites, play.rec->rects, play.rec->texts);
    if (driver) {
        const std::string side = driver;
        if (side == "floor") {
            Floor f(*play.rec);
            for (long i = 0; i < driverFrames; ++i) f.frame();
        } else if (side == "paused") {
            DrawnGame paused("ScoreModePaused");
            for (long i = 0; i < driverFrames; ++i) paused.step();
        } else {
            for (long i = 0; i < driverFrames; ++i) play.step();
        }
        return 0;
    }
    const std::uint64_t renders = play.backend->sdlRenderer()->textRenders();
    {
        Floor f(*play.rec);
        if (!f.ok()) {
            std::fprintf(stderr, "draw_bench: no floor window\n");
            return 1;
        }
        for (int i = 0; i < 30; ++i) f.frame();
        pairs(
            "draw", n, frames, [&] { f.frame(); }, [&] { play.step(); });
    }
    std::printf(
        "text_renders_per_frame %.3f\n",
        static_cast<double>(play.backend->sdlRenderer()->textRenders() - renders) / static_cast<double>(play.frame));
    DrawnGame paused("ScoreModePaused");
    std::printf("paused_content sprites=%d rects=%d texts=%d\n", paused.rec->sprites, paused.rec->rects,
                paused.rec->texts);
    pairs(
        "pause", n, frames, [&] { play.step(); }, [&] { paused.step(); });
    return 0;
}
