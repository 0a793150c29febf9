// Every scene in a window that keeps its last picture and draws again only where a frame
// differs, beside a window drawing every frame whole: at each look both show the same.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Catalog.hpp"
#include "platform/backends/sdl/SdlRenderer.hpp"
#include "support/Harness.hpp"

namespace {

using testing_support::Harness;

// Hands every call to two renderers.
struct Both final : tv::Renderer {
    // Neither renderer is owned here: both must outlive every engine that draws through this pair.
    tv::Renderer *a, *b;
    Both(tv::Renderer* x, tv::Renderer* y) : a(x), b(y) {}
    // One call feeds a and then b with the same arguments, so the two windows can differ only in
    // how they draw, never in what they were asked to draw.
    void beginFrame(tv::Color c) override { a->beginFrame(c), b->beginFrame(c); }
    void drawSprite(const tv::Sprite& s, tv::Vec2 c, tv::Vec2 size, float r, tv::Color t) override {
        a->drawSprite(s, c, size, r, t), b->drawSprite(s, c, size, r, t);
    }
    void drawRect(tv::Vec2 c, tv::Vec2 size, tv::Color col) override {
        a->drawRect(c, size, col), b->drawRect(c, size, col);
    }
    void drawText(const tv::TextDraw& t) override { a->drawText(t), b->drawText(t); }
    void endFrame() override { a->endFrame(), b->endFrame(); }
    bool saveScreenshot(const std::string&) override { return false; }
};

// Reads back what the window's renderer holds, one 32-bit value per pixel in row order. The row
// pitch is w * 4 because ARGB8888 takes four bytes: a 540 by 960 output gives 518400 values.
std::vector<std::uint32_t> shown(tv::SdlRenderer& r) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r.sdl(), &w, &h);
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    EXPECT_EQ(SDL_RenderReadPixels(r.sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4), 0) << SDL_GetError();
    return px;
}

TEST(PartialRedraw, EverySceneShowsWhatAWindowDrawnWholeShows) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
    SDL_Window* windows[2] = {SDL_CreateWindow("a", 0, 0, 540, 960, 0), SDL_CreateWindow("b", 0, 0, 540, 960, 0)};
    ASSERT_TRUE(windows[0] && windows[1]) << SDL_GetError();
    tv::SdlRendererConfig on, off;
    on.driver = off.driver = "software";
    // The two configurations differ in this flag alone, so any difference in the pictures comes
    // from it.
    off.layers = false;
    std::unique_ptr<tv::SdlRenderer> partial = tv::SdlRenderer::forWindow(windows[0], 1080, 1920, on),
                                     whole = tv::SdlRenderer::forWindow(windows[1], 1080, 1920, off);
    ASSERT_TRUE(partial && whole);
    if (!partial->hasFonts()) GTEST_SKIP() << "no DejaVu font installed";
    Both both(partial.get(), whole.get());
    using namespace tolvane::scenes;
    for (const char* scene : {Intro, MainMenu, Tutorial, ScoreMode, LoseScreen, Settings, Credits}) {
        // The harness is new for each scene but the renderers are not: the partial one enters a
        // scene still holding the last picture of the scene before, and must replace all of it.
        Harness h(1080, 1920, 5);
        h.engine.setRenderer(&both);
        h.load(scene);
        for (int look = 0; look < 6; ++look) {
            // The looks fall after 7, 14, 21, 61, 101 and 141 frames: close together while a scene
            // is starting, then further apart.
            h.frames(look < 3 ? 7 : 40);
            const std::vector<std::uint32_t> a = shown(*partial), b = shown(*whole);
            int differ = 0;
            for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) differ += a[i] != b[i];
            EXPECT_EQ(differ, 0) << scene << ", look " << look;
        }
        h.engine.setRenderer(nullptr);
    }
    // Matching pictures alone would also pass if the first window were redrawn whole every time.
    // Seven scenes of 141 frames make 987, and more than 100 must really have been partial.
    EXPECT_GT(partial->framesPartial(), 100u);
    // Teardown runs backwards: renderers before the windows they draw into, windows before the
    // video subsystem.
    partial.reset();
    whole.reset();
    for (SDL_Window* w : windows) SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
