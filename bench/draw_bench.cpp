// Drawing a busy "ScoreMode" frame in a 540 x 960 window, with the renderer the game
// chooses at start-up, beside a native floor: a bare SDL program in a window of the
// same size drawing the same pictures (the game's sprites, rectangles and texts, frame
// by frame as the game draws them) the cheapest way SDL allows: each sprite copied from
// a texture made once at its drawn pixel size with its tint in it, opaque ones without
// blending, plain ones as filled rectangles, texts rendered once at their drawn pixel
// size, no clear under an opaque backdrop. The run clock changes ten times a second, so
// the floor's does too: its glyphs are rendered once, and at each change they are
// blitted onto a kept surface that updates the clock's texture (no allocation, one copy
// per frame). Floor and game take turns, pair after pair, each pair the same frames;
// each figure is the median of the per-pair ratios. The paused frame is measured the
// same way against the play frame, once the darkener has faded in and while it fades
// in (the ten frames after the pause, the pause lifted again between pairs, untimed),
// and while it fades in against the physical floor too.
//   draw_bench [--pairs N] [--frames K]        the paired figures
// The physical floor, one clear and one full-window copy (the present) a frame, is paired
// with the game the same way.
//   draw_bench --driver physical|floor|play|paused|fade N     N frames of one side (for callgrind)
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

#include "core/Catalog.hpp"
#include "core/TimeText.hpp"
#include "platform/backends/sdl/SdlBackend.hpp"
#include "platform/backends/sdl/SdlRenderer.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/render/Sprite.hpp"
#include "play/PauseGame.hpp"
#include "support.hpp"

namespace {

constexpr int kW = 1080, kH = 1920, kWinW = 540, kWinH = 960;

// Keeps a copy of a frame's calls for the floor, passing them on to inner if any; with
// a sequence, every frame's calls are kept in it.
class Recorder final : public tv::Renderer {
public:
    struct Call;
    explicit Recorder(tv::Renderer* inner, std::vector<std::vector<Call>>* sequence = nullptr)
        : inner_(inner), sequence_(sequence) {}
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
        if (inner_) inner_->beginFrame(c);
    }
    void drawSprite(const tv::Sprite& s, tv::Vec2 c, tv::Vec2 size, float r, tv::Color t) override {
        if (t.a != 0 && size.x != 0 && size.y != 0) {
            calls.push_back({Call::Sprite, &s, c, size, r, t, {}, 0, false});
            ++sprites;
        }
        if (inner_) inner_->drawSprite(s, c, size, r, t);
    }
    void drawRect(tv::Vec2 c, tv::Vec2 size, tv::Color col) override {
        if (col.a != 0) {
            calls.push_back({Call::Rect, nullptr, c, size, 0, col, {}, 0, false});
            ++rects;
        }
        if (inner_) inner_->drawRect(c, size, col);
    }
    void drawText(const tv::TextDraw& t) override {
        if (!t.content.empty() && t.color.a != 0) {
            calls.push_back(
                {Call::Text, nullptr, t.center, t.box, 0, t.color, std::string(t.content), t.fontSize, t.bold});
            ++texts;
        }
        if (inner_) inner_->drawText(t);
    }
    void endFrame() override {
        if (sequence_) sequence_->push_back(calls);
        if (inner_) inner_->endFrame();
    }
    bool saveScreenshot(const std::string& p) override { return inner_ && inner_->saveScreenshot(p); }

private:
    tv::Renderer* inner_;
    std::vector<std::vector<Call>>* sequence_;
};

// The game's pictures of its first frames in a busy state, frame by frame, from the
// same game run headless (its logic does not depend on the window): the floor draws
// them in turn, as the game in its window draws them. The game stays, as its sprites
// back the calls.
struct Recording {
    static constexpr int kFrames = 1200;
    bench::Game g;
    std::vector<std::vector<Recorder::Call>> frames;
    // Whether the picture before the first step is the one the game drew in its window
    // at that point: the same places, colours and texts.
    bool sameAs(const Recorder& windowed) const {
        const auto &a = before_, &b = windowed.calls;
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!(a[i].center == b[i].center) || !(a[i].size == b[i].size) || !(a[i].color == b[i].color) ||
                a[i].content != b[i].content)
                return false;
        return true;
    }
    explicit Recording(const char* label) {
        const bench::BusyScene& scene = bench::busyScene(label);
        bench::enter(g, scene);
        frames.reserve(kFrames + 1);
        Recorder rec(nullptr, &frames);
        g.engine.setRenderer(&rec);
        g.engine.draw();
        before_ = std::move(frames.back());
        frames.clear();
        for (int i = 0; i < kFrames; ++i) bench::step(g, scene, static_cast<std::uint64_t>(i));
        g.engine.setRenderer(nullptr);
    }

private:
    std::vector<Recorder::Call> before_;
};

const char* fontPath(bool bold) {
    if (const char* env = std::getenv("TOLVANE_FONT"); env && *env) return env;
    return bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

// The floor: the recorded frame as bare SDL calls in its own window.
class Floor {
public:
    explicit Floor(const Recording& rec) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        window_ = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWinW, kWinH, 0);
        r_ = window_ ? SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE) : nullptr;
        if (!r_ || rec.frames.empty()) return;
        TTF_Init();
        // Each look (a sprite at one drawn size and tint, a text) is made once; each
        // frame is then the list of its draws: which look, where, how transparent.
        for (const std::vector<Recorder::Call>& calls : rec.frames) {
            frameStart_.push_back(draws_.size());
            clockText_.push_back(nullptr);
            for (const Recorder::Call& c : calls) {
                const std::size_t look = lookFor(c);
                if (look == kNone) continue;
                if (clock_.texture && looks_[look].texture == clock_.texture) clockText_.back() = &c.content;
                const Look& l = looks_[look];
                draws_.push_back({look, place(c, l.w, l.h), c.color.a});
            }
        }
        frameStart_.push_back(draws_.size());
        // No clear under a first draw that covers the window opaquely.
        const Draw& d = draws_[frameStart_[0]];
        clear_ = looks_[d.look].blend || d.dst.x > 0 || d.dst.y > 0 || d.dst.w < kWinW || d.dst.h < kWinH;
    }
    ~Floor() {
        for (SDL_Surface* s : clock_.glyphs)
            if (s) SDL_FreeSurface(s);
        if (clock_.block) SDL_FreeSurface(clock_.block);
        for (Look& l : looks_)
            if (l.texture) SDL_DestroyTexture(l.texture);
        if (r_) SDL_DestroyRenderer(r_);
        if (window_) SDL_DestroyWindow(window_);
        TTF_Quit();
    }
    bool ok() const { return r_ != nullptr && !draws_.empty(); }
    std::size_t looks() const { return looks_.size(); }
    // The next frame is the recording's first again.
    void rewind() { next_ = 0; }
    void frame() {
        SDL_PumpEvents();
        const std::size_t f = next_;
        next_ = (next_ + 1) % clockText_.size();
        if (const std::string* t = clockText_[f]; t && *t != clock_.shown) showClock(*t);
        if (clear_) {
            SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
            SDL_RenderClear(r_);
        }
        for (std::size_t i = frameStart_[f]; i < frameStart_[f + 1]; ++i) {
            const Draw& d = draws_[i];
            Look& l = looks_[d.look];
            if (l.fill) {
                SDL_SetRenderDrawBlendMode(r_, l.color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(r_, l.color.r, l.color.g, l.color.b, l.color.a);
                SDL_RenderFillRectF(r_, &d.dst);
                continue;
            }
            if (d.alpha != l.alpha) {
                l.alpha = d.alpha;
                SDL_SetTextureAlphaMod(l.texture, d.alpha);
            }
            if (l.rotation == 0 && l.flip == 0)
                SDL_RenderCopyF(r_, l.texture, nullptr, &d.dst);
            else
                SDL_RenderCopyExF(r_, l.texture, nullptr, &d.dst, -static_cast<double>(l.rotation), nullptr,
                                  static_cast<SDL_RendererFlip>(l.flip));
        }
        SDL_RenderPresent(r_);
    }

private:
    static constexpr float kScale = std::min(static_cast<float>(kWinW) / kW, static_cast<float>(kWinH) / kH);
    static constexpr std::size_t kNone = ~std::size_t{0};
    struct Look {
        Recorder::Call call;  // the first call drawn with this look
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;  // a text's picture
        tv::Color color;   // a filled rectangle's colour
        float rotation = 0;
        int flip = 0;
        std::uint8_t alpha = 255;  // the texture's alpha modulation now
        bool fill = false, blend = true;
    };
    struct Draw {
        std::size_t look;
        SDL_FRect dst;
        std::uint8_t alpha;
    };
    // A call's rectangle in the window: a sprite's or a rectangle's at its drawn pixel
    // size, a text's picture (w x h) centred on it.
    static SDL_FRect place(const Recorder::Call& c, int w, int h) {
        if (c.kind == Recorder::Call::Text)
            return {std::round(c.center.x * kScale - 0.5f * static_cast<float>(w)),
                    std::round((kH - c.center.y) * kScale - 0.5f * static_cast<float>(h)), static_cast<float>(w),
                    static_cast<float>(h)};
        return {std::round((c.center.x - 0.5f * std::fabs(c.size.x)) * kScale),
                std::round((kH - c.center.y - 0.5f * std::fabs(c.size.y)) * kScale),
                std::round(std::fabs(c.size.x) * kScale), std::round(std::fabs(c.size.y) * kScale)};
    }
    static bool sameLook(const Recorder::Call& a, const Recorder::Call& b, bool clock) {
        if (a.kind != b.kind || a.color.r != b.color.r || a.color.g != b.color.g || a.color.b != b.color.b)
            return false;
        if (a.kind == Recorder::Call::Text)
            return a.px == b.px && a.bold == b.bold && (clock || a.content == b.content);
        const SDL_FRect pa = place(a, 0, 0), pb = place(b, 0, 0);
        return a.sprite == b.sprite && pa.w == pb.w && pa.h == pb.h && a.rotation == b.rotation &&
               (a.size.x < 0) == (b.size.x < 0) && (a.size.y < 0) == (b.size.y < 0) &&
               (a.kind == Recorder::Call::Sprite || a.color.a == b.color.a);
    }
    std::size_t lookFor(const Recorder::Call& c) {
        const bool clock = c.kind == Recorder::Call::Text && tolvane::parseTimeText(c.content).has_value();
        for (std::size_t i = 0; i < looks_.size(); ++i)
            if (sameLook(looks_[i].call, c, clock && looks_[i].texture == clock_.texture)) return i;
        Look l;
        l.call = c;
        l.color = c.color;
        l.rotation = c.rotation;
        const SDL_FRect dst = place(c, 0, 0);
        if (c.kind == Recorder::Call::Rect) {
            l.fill = true;
        } else if (c.kind == Recorder::Call::Sprite) {
            const auto& px = c.sprite->pixels();
            const bool plain = std::all_of(px.begin(), px.end(), [&](std::uint32_t p) { return p == px[0]; });
            const bool opaque = std::all_of(px.begin(), px.end(), [](std::uint32_t p) { return (p >> 24) == 0xFF; });
            if (plain && c.rotation == 0) {
                l.fill = true;
                l.color = {static_cast<std::uint8_t>(((px[0] >> 16) & 0xFF) * c.color.r / 255),
                           static_cast<std::uint8_t>(((px[0] >> 8) & 0xFF) * c.color.g / 255),
                           static_cast<std::uint8_t>((px[0] & 0xFF) * c.color.b / 255),
                           static_cast<std::uint8_t>((px[0] >> 24) * c.color.a / 255)};
            } else {
                l.texture = madeAt(*c.sprite, static_cast<int>(dst.w), static_cast<int>(dst.h), c.color);
                l.alpha = c.color.a;
                l.blend = !(opaque && c.color.a == 255 && c.rotation == 0 && c.size.x > 0 && c.size.y > 0);
                l.flip = (c.size.x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (c.size.y < 0 ? SDL_FLIP_VERTICAL : 0);
            }
        } else {
            TTF_Font* f = TTF_OpenFont(fontPath(c.bold),
                                       std::max(1, static_cast<int>(std::lround(static_cast<float>(c.px) * kScale))));
            SDL_Surface* g =
                f ? TTF_RenderUTF8_Blended(f, c.content.c_str(), SDL_Color{c.color.r, c.color.g, c.color.b, 255})
                  : nullptr;
            const bool startsClock = g && clock && !clock_.block;
            if (startsClock) startClock(f, c.color, g);
            if (f) TTF_CloseFont(f);
            if (!g) return kNone;
            l.texture = SDL_CreateTextureFromSurface(r_, g);
            SDL_SetTextureBlendMode(l.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureAlphaMod(l.texture, c.color.a);
            l.alpha = c.color.a;
            l.w = g->w;
            l.h = g->h;
            SDL_FreeSurface(g);
            if (startsClock) {
                clock_.texture = l.texture;
                clock_.shown = c.content;
            }
        }
        looks_.push_back(l);
        return looks_.size() - 1;
    }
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
    // The clock, a text that changes ten times a second: its glyphs are rendered once,
    // and each new time is blitted from them onto a kept surface that updates its texture.
    struct Clock {
        SDL_Surface* glyphs[128] = {};  // digits and ':' as the font renders them alone
        int advance[128] = {};
        SDL_Surface* block = nullptr;  // the clock's picture, its texture's size
        SDL_Texture* texture = nullptr;
        std::string shown;
    } clock_;
    void startClock(TTF_Font* f, tv::Color color, const SDL_Surface* shown) {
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
        clock_.shown.reserve(32);
    }
    void showClock(const std::string& text) {
        clock_.shown = text;
        SDL_FillRect(clock_.block, nullptr, 0);
        SDL_Rect at{0, 0, 0, 0};
        for (const char ch : text) {
            const int i = static_cast<unsigned char>(ch) & 0x7F;
            if (!clock_.glyphs[i]) continue;
            SDL_BlitSurface(clock_.glyphs[i], nullptr, clock_.block, &at);
            at.x += clock_.advance[i];
        }
        SDL_UpdateTexture(clock_.texture, nullptr, clock_.block->pixels, clock_.block->pitch);
    }
    std::vector<Look> looks_;
    std::vector<Draw> draws_;
    std::vector<std::size_t> frameStart_;        // each frame's first draw, and the end
    std::vector<const std::string*> clockText_;  // each frame's clock, if it shows one
    std::size_t next_ = 0;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* r_ = nullptr;
    bool clear_ = true;
};

// The physical floor: what any frame of a window this size costs at the least on SDL's
// software renderer, one clear of the whole window and one full-window copy, the present
// that hands the window's picture to the X server.
class PhysicalFloor {
public:
    PhysicalFloor() {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        window_ = SDL_CreateWindow("physical", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWinW, kWinH, 0);
        r_ = window_ ? SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    }
    ~PhysicalFloor() {
        if (r_) SDL_DestroyRenderer(r_);
        if (window_) SDL_DestroyWindow(window_);
    }
    bool ok() const { return r_ != nullptr; }
    void frame() {
        SDL_PumpEvents();
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
        SDL_RenderClear(r_);
        SDL_RenderPresent(r_);
    }

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* r_ = nullptr;
};

// The game in a busy state in its own window, with one frame recorded (what it draws).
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
        rec = std::make_unique<Recorder>(g.engine.renderer());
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

// The busy run paused again and again: each pause's fading frames are the ones timed,
// the frames that lift it and let the darkener go are not.
struct FadingGame {
    static constexpr int kFadeFrames = 10;
    DrawnGame game{"ScoreMode"};
    tolvane::PauseGame* pause = nullptr;
    int left = 0;
    bool paused = false;
    FadingGame() {
        if (tv::GameObject* o = game.g.engine.world().find(tolvane::names::PauseManager).get())
            pause = o->get<tolvane::PauseGame>();
    }
    bool ok() const { return game.backend && pause; }
    // Lifts the last pause and lets its darkener fade out, then pauses again.
    void rearm() {
        if (paused) {
            pause->Pause();
            for (int i = 0; i < 3 * kFadeFrames; ++i) game.step();
        }
        pause->Pause();
        paused = true;
        left = kFadeFrames;
    }
    void step() {
        --left;
        game.step();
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

// Pairs of other frames (a's) and the fading frames of a pause, re-armed untimed between pairs.
template <class A>
void fadePairs(const char* name, int n, A&& a, FadingGame& fade) {
    std::vector<double> ratio, am, bm;
    for (int i = 0; i < n; ++i) {
        fade.rearm();
        const Run x = timed(FadingGame::kFadeFrames, a);
        const Run y = timed(FadingGame::kFadeFrames, [&] { fade.step(); });
        ratio.push_back(y.cpuMs / x.cpuMs);
        am.push_back(x.cpuMs);
        bm.push_back(y.cpuMs);
    }
    std::printf("%s a_ms=%.4f b_ms=%.4f ratio=%.3f ratio_min=%.3f ratio_max=%.3f pairs=%d\n", name, median(am),
                median(bm), median(ratio), *std::min_element(ratio.begin(), ratio.end()),
                *std::max_element(ratio.begin(), ratio.end()), n);
}

int differs() {
    std::fprintf(stderr, "draw_bench: the game headless drew another picture than in its window\n");
    return 1;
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
        if (side == "physical") {
            PhysicalFloor f;
            if (!f.ok()) return 1;
            for (long i = 0; i < driverFrames; ++i) f.frame();
        } else if (side == "floor") {
            const Recording recording("ScoreMode");
            if (!recording.sameAs(*play.rec)) return differs();
            Floor f(recording);
            for (long i = 0; i < driverFrames; ++i) f.frame();
        } else if (side == "fade") {
            FadingGame fade;
            if (!fade.ok()) return 1;
            for (long i = 0; i < driverFrames; ++i) {
                if (fade.left == 0) fade.rearm();
                fade.step();
            }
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
        const Recording recording("ScoreMode");
        if (!recording.sameAs(*play.rec)) return differs();
        Floor f(recording);
        if (!f.ok()) {
            std::fprintf(stderr, "draw_bench: no floor window\n");
            return 1;
        }
        for (int i = 0; i < 30; ++i) f.frame();
        f.rewind();  // pair by pair, the floor draws the very pictures the game draws
        std::printf("floor looks=%zu frames=%d\n", f.looks(), Recording::kFrames);
        pairs(
            "draw", n, frames, [&] { f.frame(); }, [&] { play.step(); });
    }
    {
        PhysicalFloor physical;
        if (!physical.ok()) {
            std::fprintf(stderr, "draw_bench: no window for the physical floor\n");
            return 1;
        }
        for (int i = 0; i < 30; ++i) physical.frame();
        pairs(
            "physical", n, frames, [&] { physical.frame(); }, [&] { play.step(); });
    }
    // The window drawn again only where it changed shows what the whole frame shows:
    // the last picture, and the same state drawn again in full.
    {
        SDL_Renderer* sdl = play.backend->sdlRenderer()->sdl();
        const auto shown = [sdl] {
            int w = 0, h = 0;
            SDL_GetRendererOutputSize(sdl, &w, &h);
            std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
            SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4);
            return px;
        };
        const std::vector<std::uint32_t> partial = shown();
        play.backend->sdlRenderer()->invalidate();
        play.g.engine.draw();
        if (shown() != partial) {
            std::fprintf(stderr, "draw_bench: the window drawn again where it changed differs from the whole frame\n");
            return 1;
        }
        std::printf("partial_frames %llu\n",
                    static_cast<unsigned long long>(play.backend->sdlRenderer()->framesPartial()));
    }
    std::printf(
        "text_renders_per_frame %.3f\n",
        static_cast<double>(play.backend->sdlRenderer()->textRenders() - renders) / static_cast<double>(play.frame));
    DrawnGame paused("ScoreModePaused");
    std::printf("paused_content sprites=%d rects=%d texts=%d\n", paused.rec->sprites, paused.rec->rects,
                paused.rec->texts);
    pairs(
        "pause", n, frames, [&] { play.step(); }, [&] { paused.step(); });
    FadingGame fade;
    if (!fade.ok()) {
        std::fprintf(stderr, "draw_bench: no pause to fade in\n");
        return 1;
    }
    fadePairs(
        "fade", std::max(n, 15), [&] { play.step(); }, fade);
    // A fading frame changes every pixel of the window: beside it, the least such a
    // frame costs, the physical floor's clear of the whole window and its present.
    PhysicalFloor physical;
    if (!physical.ok()) {
        std::fprintf(stderr, "draw_bench: no window for the physical floor\n");
        return 1;
    }
    fadePairs(
        "fade-physical", std::max(n, 15), [&] { physical.frame(); }, fade);
    return 0;
}
