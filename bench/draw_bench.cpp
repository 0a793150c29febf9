// Drawing: a full busy "ScoreMode" frame on the software renderer, offscreen at
// 1080 x 1920 and (when there is a display) in a 540 x 960 window, beside a floor that
// draws the same sprites, rectangles and texts, already uploaded, with raw SDL calls on
// the same kind of renderer and presents the same way. Floor, game, floor: each ratio
// comes from one run.
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/HeadlessBackend.hpp"
#include "platform/Renderer.hpp"
#include "platform/SdlBackend.hpp"
#include "platform/SdlRenderer.hpp"
#include "platform/Sprite.hpp"
#include "support.hpp"

namespace {

constexpr int kW = 1080, kH = 1920;

// Passes every call through and keeps a copy of one frame's calls for the floor.
class Recorder final : public tv::Renderer {
public:
    explicit Recorder(tv::Renderer& inner) : inner_(inner) {}
    struct Sprite {
        const tv::Sprite* sprite;
        tv::Vec2 center, size;
        float rotation;
        tv::Color tint;
    };
    struct Rect {
        tv::Vec2 center, size;
        tv::Color color;
    };
    struct Text {
        std::string content;
        int px;
        tv::Color color;
        tv::Vec2 center;
        bool bold;
    };
    std::vector<Sprite> sprites;
    std::vector<Rect> rects;
    std::vector<Text> texts;

    void beginFrame(tv::Color c) override {
        sprites.clear();
        rects.clear();
        texts.clear();
        inner_.beginFrame(c);
    }
    void drawSprite(const tv::Sprite& s, tv::Vec2 c, tv::Vec2 size, float r, tv::Color t) override {
        if (t.a != 0 && size.x != 0 && size.y != 0) sprites.push_back({&s, c, size, r, t});
        inner_.drawSprite(s, c, size, r, t);
    }
    void drawRect(tv::Vec2 c, tv::Vec2 size, tv::Color col) override {
        if (col.a != 0) rects.push_back({c, size, col});
        inner_.drawRect(c, size, col);
    }
    void drawText(const tv::TextDraw& t) override {
        texts.push_back({std::string(t.content), t.fontSize, t.color, t.center, t.bold});
        inner_.drawText(t);
    }
    void endFrame() override { inner_.endFrame(); }
    bool saveScreenshot(const std::string& p) override { return inner_.saveScreenshot(p); }

private:
    tv::Renderer& inner_;
};

const char* fontPath(bool bold) {
    if (const char* env = std::getenv("TOLVANE_FONT"); env && *env) return env;
    return bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf" : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

// The floor: the recorded frame as bare SDL calls on textures made once.
class Floor {
public:
    Floor(SDL_Renderer* r, const Recorder& rec, bool window) : r_(r), window_(window) {
        TTF_Init();
        for (const auto& s : rec.sprites) {
            const tv::Sprite& sp = *s.sprite;
            SDL_Texture* t =
                SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, sp.width(), sp.height());
            SDL_UpdateTexture(t, nullptr, sp.pixels().data(), sp.width() * 4);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
            textures_.push_back(t);
            sprites_.push_back(s);
        }
        for (const auto& t : rec.texts) {
            TTF_Font* f = TTF_OpenFont(fontPath(t.bold), t.px);
            if (!f) continue;
            SDL_Surface* g = TTF_RenderUTF8_Blended(f, t.content.c_str(), SDL_Color{t.color.r, t.color.g, t.color.b, 255});
            TTF_CloseFont(f);
            if (!g) continue;
            SDL_Texture* tex = SDL_CreateTextureFromSurface(r, g);
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            const SDL_FRect dst{t.center.x - 0.5f * static_cast<float>(g->w),
                                static_cast<float>(kH) - t.center.y - 0.5f * static_cast<float>(g->h),
                                static_cast<float>(g->w), static_cast<float>(g->h)};
            texts_.push_back({tex, dst, t.color.a});
            SDL_FreeSurface(g);
        }
        rects_ = rec.rects;
    }
    ~Floor() {
        for (SDL_Texture* t : textures_) SDL_DestroyTexture(t);
        for (auto& t : texts_) SDL_DestroyTexture(t.texture);
        TTF_Quit();
    }
    void frame() {
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
        SDL_RenderClear(r_);
        if (window_) {
            SDL_SetRenderDrawColor(r_, 20, 20, 40, 255);
            const SDL_Rect all{0, 0, kW, kH};
            SDL_RenderFillRect(r_, &all);
        }
        for (std::size_t i = 0; i < sprites_.size(); ++i) {
            const auto& s = sprites_[i];
            SDL_SetTextureColorMod(textures_[i], s.tint.r, s.tint.g, s.tint.b);
            SDL_SetTextureAlphaMod(textures_[i], s.tint.a);
            const float w = std::abs(s.size.x), h = std::abs(s.size.y);
            const SDL_FRect dst{s.center.x - 0.5f * w, static_cast<float>(kH) - s.center.y - 0.5f * h, w, h};
            if (s.rotation == 0.0f)
                SDL_RenderCopyF(r_, textures_[i], nullptr, &dst);
            else
                SDL_RenderCopyExF(r_, textures_[i], nullptr, &dst, -static_cast<double>(s.rotation), nullptr, SDL_FLIP_NONE);
        }
        for (const auto& rc : rects_) {
            const SDL_FRect dst{rc.center.x - 0.5f * rc.size.x, static_cast<float>(kH) - rc.center.y - 0.5f * rc.size.y,
                                rc.size.x, rc.size.y};
            SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(r_, rc.color.r, rc.color.g, rc.color.b, rc.color.a);
            SDL_RenderFillRectF(r_, &dst);
        }
        for (const auto& t : texts_) {
            SDL_SetTextureAlphaMod(t.texture, t.alpha);
            SDL_RenderCopyF(r_, t.texture, nullptr, &t.dst);
        }
        if (window_)
            SDL_RenderPresent(r_);
        else
            SDL_RenderFlush(r_);
    }

private:
    struct TextTex {
        SDL_Texture* texture;
        SDL_FRect dst;
        std::uint8_t alpha;
    };
    SDL_Renderer* r_;
    bool window_;
    std::vector<SDL_Texture*> textures_;
    std::vector<Recorder::Sprite> sprites_;
    std::vector<Recorder::Rect> rects_;
    std::vector<TextTex> texts_;
};

// The game in its busy state on a renderer, with one frame recorded.
struct DrawnGame {
    bench::Game g;
    std::unique_ptr<tv::Backend> backend;
    tv::SdlRenderer* sdl = nullptr;
    std::unique_ptr<Recorder> rec;

    explicit DrawnGame(bool window) {
        if (window) {
            tv::SdlBackendConfig c;
            c.sound = false;
            auto b = tv::SdlBackend::create(c);
            if (!b) return;
            sdl = b->sdlRenderer();
            backend = std::move(b);
        } else {
            auto b = std::make_unique<tv::HeadlessBackend>(kW, kH, true);
            sdl = b->offscreen();
            backend = std::move(b);
        }
        g.engine.setBackend(backend.get());
        bench::enter(g, bench::busyScene("ScoreMode"));
        rec = std::make_unique<Recorder>(*g.engine.renderer());
        g.engine.setRenderer(rec.get());
        g.engine.draw();
        g.engine.setRenderer(sdl);
    }
    ~DrawnGame() {
        g.engine.setBackend(nullptr);
    }
};

DrawnGame* gOffscreen = nullptr;
DrawnGame* gWindow = nullptr;

void counters(benchmark::State& state, const Recorder& rec) {
    state.counters["sprites"] = static_cast<double>(rec.sprites.size());
    state.counters["rects"] = static_cast<double>(rec.rects.size());
    state.counters["texts"] = static_cast<double>(rec.texts.size());
}

void gameFrame(benchmark::State& state, DrawnGame* d) {
    if (!d || !d->sdl) {
        state.SkipWithError("no renderer");
        return;
    }
    const bench::BusyScene& s = bench::busyScene("ScoreMode");
    std::uint64_t frame = 0;
    const std::uint64_t renders = d->sdl->textRenders();
    const std::uint64_t allocs = bench::allocationCount();
    for (auto _ : state) {
        SDL_PumpEvents();
        bench::step(d->g, s, frame++);
    }
    counters(state, *d->rec);
    const double n = static_cast<double>(state.iterations());
    state.counters["text_renders_per_frame"] = static_cast<double>(d->sdl->textRenders() - renders) / n;
    state.counters["allocs_per_frame"] = static_cast<double>(bench::allocationCount() - allocs) / n;
}

void floorFrame(benchmark::State& state, DrawnGame* d, bool window) {
    if (!d || !d->sdl) {
        state.SkipWithError("no renderer");
        return;
    }
    SDL_Window* win = nullptr;
    SDL_Renderer* r = nullptr;
    SDL_Surface* surface = nullptr;
    if (window) {
        win = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 540, 960, 0);
        r = win ? SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE) : nullptr;
        if (r) SDL_RenderSetLogicalSize(r, kW, kH);
    } else {
        surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        r = SDL_CreateSoftwareRenderer(surface);
    }
    if (!r) {
        state.SkipWithError("no floor renderer");
        return;
    }
    {
        Floor f(r, *d->rec, window);
        for (auto _ : state) {
            SDL_PumpEvents();
            f.frame();
        }
    }
    counters(state, *d->rec);
    SDL_DestroyRenderer(r);
    if (win) SDL_DestroyWindow(win);
    if (surface) SDL_FreeSurface(surface);
}

}  // namespace

int main(int argc, char** argv) {
    // The renderer a player gets (the game's own choice at start-up); no sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    benchmark::Initialize(&argc, argv);
    DrawnGame offscreen(false);
    gOffscreen = &offscreen;
    std::unique_ptr<DrawnGame> window;
    if (std::getenv("DISPLAY") && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        window = std::make_unique<DrawnGame>(true);
        if (window->sdl) gWindow = window.get();
    }
    if (!gWindow) std::printf("no display: the windowed figures are skipped\n");
    benchmark::RegisterBenchmark("Draw/Floor/offscreen", floorFrame, gOffscreen, false);
    benchmark::RegisterBenchmark("Draw/ScoreMode/offscreen", gameFrame, gOffscreen);
    benchmark::RegisterBenchmark("Draw/Floor/offscreen/again", floorFrame, gOffscreen, false);
    if (gWindow) {
        benchmark::RegisterBenchmark("Draw/Floor/window", floorFrame, gWindow, true);
        benchmark::RegisterBenchmark("Draw/ScoreMode/window", gameFrame, gWindow);
        benchmark::RegisterBenchmark("Draw/Floor/window/again", floorFrame, gWindow, true);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
