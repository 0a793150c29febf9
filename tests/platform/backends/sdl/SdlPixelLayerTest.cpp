#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/sdl/SdlPixelLayer.hpp"
#include "platform/backends/sdl/SdlRenderer.hpp"
#include "platform/render/Sprite.hpp"

namespace {

using tv::Color;
using tv::SdlPixelLayer;
using tv::SdlRenderer;
using tv::Vec2;

// An opaque picture with every pixel its own, and one of blended and clear pixels:
// the two kinds a layer copies and blends.
void paintBackdrop(tv::PixelCanvas& c) {
    auto& px = c.pixels();
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x030507u);
}
void paintBall(tv::PixelCanvas& c) {
    auto& px = c.pixels();
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = (i % 3 ? 0xC0FF8000u : 0x00000000u) | static_cast<std::uint32_t>(i << 2);
}

std::vector<std::uint32_t> rows(const SDL_Surface* s) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h));
    for (int y = 0; y < s->h; ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(s->w),
                    static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch, static_cast<std::size_t>(s->w) * 4);
    return out;
}

// Our fill gives SDL's own software fill byte for byte, on the formats it takes (the
// offscreen target's and an X window's), over a part of a surface of varied pixels and
// nowhere else; a format it does not take is left to SDL.
TEST(SdlPixelLayer, BlendsAsSdlsOwnFillDoesAndOnlyInsideItsArea) {
    const Color colours[] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {200, 40, 90, 0}};
    for (const std::uint32_t format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
        for (Color c : colours) {
            SCOPED_TRACE(std::string(SDL_GetPixelFormatName(format)) + " colour " + std::to_string(c.r));
            EXPECT_TRUE(SdlPixelLayer::matchesSdl(format, c));
            SDL_Surface* theirs = SDL_CreateRGBSurfaceWithFormat(0, 61, 37, 32, format);
            SDL_Surface* ours = SDL_CreateRGBSurfaceWithFormat(0, 61, 37, 32, format);
            ASSERT_TRUE(theirs && ours);
            std::uint32_t seed = 12345;
            for (int y = 0; y < 37; ++y)
                for (int x = 0; x < 61; ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    const auto at = [&](SDL_Surface* s) {
                        return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch) +
                               x;
                    };
                    *at(theirs) = *at(ours) = seed;
                }
            SDL_Renderer* r = SDL_CreateSoftwareRenderer(theirs);
            ASSERT_NE(r, nullptr);
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
            // Widths that leave rows of every length to each loop of the fill (eight, four and one pixel at a time).
            for (const SDL_Rect area : {SDL_Rect{5, 3, 50, 30}, SDL_Rect{2, 1, 45, 20}, SDL_Rect{9, 30, 7, 6}})
                for (const int a : {1, 77, 128, 254}) {
                    c.a = static_cast<std::uint8_t>(a);
                    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
                    SDL_RenderFillRect(r, &area);
                    SDL_RenderFlush(r);
                    SdlPixelLayer::blendFill(ours, area, c);
                    EXPECT_EQ(rows(theirs), rows(ours)) << "alpha " << a;
                }
            SDL_DestroyRenderer(r);
            SDL_FreeSurface(theirs);
            SDL_FreeSurface(ours);
        }
    }
    EXPECT_FALSE(SdlPixelLayer::matchesSdl(SDL_PIXELFORMAT_RGB565, {0, 0, 0, 0}));
}

// The kept picture written darkened is the fill over it, pixel for pixel, whatever its
// rows hold: runs of one colour long and short, at the row's ends and between pixels of
// their own, a row of many short runs, a row of one colour; at every alignment of the
// area's rows in memory, at several alphas from one capture, after parts were taken
// again, and nothing outside the area written.
TEST(SdlPixelLayer, WritesTheKeptPictureDarkenedAsTheFillOverItWould) {
    constexpr int kW = 613, kH = 24;  // an odd width: rows start at every alignment
    const int runLengths[] = {1, 3, 15, 16, 17, 40, 7, 64, 2, 200, 31, 8};
    const auto paint = [&](SDL_Surface* s, const SDL_Rect& part, std::uint32_t seed) {
        for (int y = part.y; y < part.y + part.h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
            std::uint32_t colour = 0;
            for (int x = part.x, i = 0, left = 0; x < std::min(part.x + part.w, kW); ++x, --left) {
                if (left == 0) {
                    seed = seed * 1664525u + 1013904223u;
                    colour = seed;
                    // Rows of runs of many lengths; every fourth of 16-long runs one pixel apart, of
                    // pixels all different, or of one colour.
                    left = y % 4 == 0   ? (x % 17 == 16 ? 1 : 16 - x % 17)
                           : y % 4 == 1 ? 1
                           : y % 8 == 2 ? kW
                                        : runLengths[static_cast<std::size_t>(i++) % std::size(runLengths)];
                }
                row[x] = colour;
            }
        }
    };
    for (const std::uint32_t format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
        for (const SDL_Rect area : {SDL_Rect{0, 0, kW, kH}, SDL_Rect{1, 2, kW - 6, kH - 3},
                                    SDL_Rect{2, 1, kW - 2, kH - 2}, SDL_Rect{3, 0, 60, 5}}) {
            SCOPED_TRACE(std::string(SDL_GetPixelFormatName(format)) + " area at x " + std::to_string(area.x));
            SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, format);
            SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, format);
            ASSERT_TRUE(picture && target);
            // Copied as they stand, no blending.
            SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
            paint(picture, {0, 0, kW, kH}, 7);
            SDL_BlitSurface(picture, nullptr, target, nullptr);
            SdlPixelLayer layer;
            bool kept = false;  // the first darkened picture is taken from the target in the same pass
            const auto expectDarkened = [&](Color c) {
                SDL_Surface* want = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, format);
                ASSERT_NE(want, nullptr);
                SDL_BlitSurface(picture, nullptr, want, nullptr);
                SdlPixelLayer::blendFill(want, area, c);
                if (kept)
                    layer.blendOnto(target, c);
                else
                    layer.captureBlended(target, area, c);
                kept = true;
                EXPECT_EQ(rows(target), rows(want)) << "alpha " << int{c.a};
                SDL_FreeSurface(want);
            };
            for (const int a : {1, 100, 254}) expectDarkened({0, 0, 0, static_cast<std::uint8_t>(a)});
            expectDarkened({200, 40, 90, 128});
            // Parts drawn again under the fill: one inside a long run, two in the same rows,
            // one partly outside the area. The target shows the new picture there.
            const std::vector<SDL_Rect> parts = {
                {175, 4, 3, 1},
                {area.x + 5, area.y + 1, 50, 3},
                {area.x + 40, area.y + 2, 30, 4},
                {area.x + area.w - 10, area.y + 3, 30, 2},
            };
            std::uint32_t seed = 99;
            for (const SDL_Rect& part : parts) {
                paint(picture, part, seed++);
                SDL_BlitSurface(picture, &part, target, const_cast<SDL_Rect*>(&part));
            }
            for (const SDL_Rect& part : parts) layer.update(target, part);
            expectDarkened({0, 0, 0, 77});
            SDL_FreeSurface(picture);
            SDL_FreeSurface(target);
        }
    }
}

// A paused game's frames: the same picture under a darkener of rising alpha (from the
// layer), the picture under it moving (drawn again where it moved and kept anew), a
// sprite over the darkener moving, no darkener, the darkener back over the same picture
// and over one moved since the frame without it (a window's last picture drawn again
// where it moved). Each frame is the one SDL draws with no layer, pixel for pixel, on an
// offscreen target, a letterboxed one and a window.
TEST(SdlPixelLayer, ARendererWithLayersDrawsEveryFrameAsOneWithout) {
    const tv::Sprite backdrop(1, "backdrop", 8, 8, 1.0f, paintBackdrop);
    const tv::Sprite ball(2, "ball", 8, 8, 1.0f, paintBall);
    const tv::Sprite spark(3, "spark", 8, 8, 1.0f, paintBall);
    struct Frame {
        Vec2 under, over;
        std::uint8_t dark;   // 0: no darkener
        bool fresh = false;  // the sprite on top a new one (a picture made, the kept one unusable)
    };
    const Frame frames[] = {{{300, 900}, {500, 500}, 10},  {{300, 900}, {500, 500}, 40},
                            {{300, 900}, {560, 520}, 70},  {{320, 900}, {560, 520}, 70},
                            {{320, 900}, {560, 520}, 0},   {{320, 900}, {560, 520}, 100},
                            {{320, 900}, {560, 520}, 100}, {{300, 900}, {560, 520}, 0, true},
                            {{340, 880}, {560, 520}, 30},  {{340, 880}, {560, 520}, 60}};
    // A software renderer's window too, which draws into the window's own surface.
    const bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    std::vector<SDL_Window*> windows;
    using Make = std::function<std::unique_ptr<SdlRenderer>(tv::SdlRendererConfig)>;
    const std::pair<const char*, Make> targets[] = {
        {"offscreen", [](tv::SdlRendererConfig c) { return SdlRenderer::offscreen(1080, 1920, c); }},
        {"letterboxed", [](tv::SdlRendererConfig c) { return SdlRenderer::offscreenWindow(1080, 1920, 700, 960, c); }},
        {"window", [&](tv::SdlRendererConfig c) -> std::unique_ptr<SdlRenderer> {
             SDL_Window* w = video ? SDL_CreateWindow("t", 0, 0, 600, 960, 0) : nullptr;
             if (!w) return nullptr;
             windows.push_back(w);
             c.driver = "software";
             return SdlRenderer::forWindow(w, 1080, 1920, c);
         }}};
    const auto pixelsOf = [](SdlRenderer& r) {
        int w = 0, h = 0;
        std::vector<std::uint32_t> px = r.targetPixels(w, h);
        if (!px.empty()) return px;
        SDL_GetRendererOutputSize(r.sdl(), &w, &h);
        px.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        EXPECT_EQ(SDL_RenderReadPixels(r.sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4), 0);
        return px;
    };
    for (const auto& [name, make] : targets) {
        SCOPED_TRACE(name);
        tv::SdlRendererConfig off;
        off.layers = false;
        std::unique_ptr<SdlRenderer> with = make({}), without = make(off);
        if (std::string(name) == "window" && !(with && without)) continue;  // no video driver here
        ASSERT_TRUE(with && without);
        for (std::size_t i = 0; i < std::size(frames); ++i) {
            const Frame& f = frames[i];
            for (SdlRenderer* r : {with.get(), without.get()}) {
                r->beginFrame({0, 0, 40, 255});
                r->drawSprite(backdrop, {540, 960}, {1080, 1920}, 0, {255, 255, 255, 255});
                r->drawSprite(ball, f.under, {300, 300}, 0, {255, 255, 255, 255});
                r->drawSprite(ball, {800, 300}, {200, 200}, 0, {255, 200, 200, 180});
                if (f.dark) r->drawRect({540, 960}, {1400, 2400}, {0, 0, 0, f.dark});
                r->drawSprite(f.fresh ? spark : ball, f.over, {240, 240}, 0, {255, 255, 255, 255});
                r->endFrame();
            }
            const std::vector<std::uint32_t> a = pixelsOf(*with), b = pixelsOf(*without);
            ASSERT_FALSE(a.empty());
            EXPECT_TRUE(a == b) << "frame " << i;
        }
    }
    for (SDL_Window* w : windows) SDL_DestroyWindow(w);
    if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A window keeps its last picture and draws again only where a frame differs from it:
// sprites moving, turning, growing, one passing over a still turned one (which a clip
// would sample differently, so it is drawn whole), a fading fill, a text that changes, a
// sprite that comes and goes. Every frame is the one drawn whole, pixel for pixel.
TEST(SdlPixelLayer, AWindowDrawnAgainOnlyWhereItChangedShowsTheWholeFrame) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
    const tv::Sprite backdrop(1, "backdrop", 8, 8, 1.0f, paintBackdrop);
    const tv::Sprite ball(2, "ball", 8, 8, 1.0f, paintBall);
    SDL_Window* windows[2] = {SDL_CreateWindow("a", 0, 0, 600, 960, 0), SDL_CreateWindow("b", 0, 0, 600, 960, 0)};
    ASSERT_TRUE(windows[0] && windows[1]) << SDL_GetError();
    tv::SdlRendererConfig on, off;
    on.driver = off.driver = "software";
    off.layers = false;
    std::unique_ptr<SdlRenderer> with = SdlRenderer::forWindow(windows[0], 1080, 1920, on),
                                 without = SdlRenderer::forWindow(windows[1], 1080, 1920, off);
    ASSERT_TRUE(with && without);
    const auto pixelsOf = [](SdlRenderer& r) {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(r.sdl(), &w, &h);
        std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        EXPECT_EQ(SDL_RenderReadPixels(r.sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4), 0);
        return px;
    };
    for (int i = 0; i < 14; ++i) {
        const float t = static_cast<float>(i);
        for (SdlRenderer* r : {with.get(), without.get()}) {
            r->beginFrame({0, 0, 40, 255});
            r->drawSprite(backdrop, {540, 960}, {1080, 1920}, 0, {255, 255, 255, 255});
            r->drawSprite(ball, {330, 1480}, {260, 200}, 33, {255, 255, 255, 255});  // still, turned, and passed over
            r->drawSprite(ball, {200 + 13 * t, 1500}, {180, 180}, 0, {255, 255, 255, 255});
            r->drawSprite(ball, {800, 1200}, {220, 220}, 7 * t, {255, 255, 255, 255});
            r->drawSprite(ball, {540, 700}, {100 + 9 * t, 100 + 9 * t}, 0, {255, 200, 200, 200});
            r->drawRect({300, 300 + 5 * t}, {150, 90}, {255, 255, 255, static_cast<std::uint8_t>(40 + 10 * i)});
            if (i % 4 != 3) r->drawSprite(ball, {900, 400}, {120, 120}, 0, {200, 255, 200, 255});
            if (r->hasFonts()) {
                const std::string clock = "00:0" + std::to_string(i / 3);
                r->drawText({9,
                             static_cast<std::uint32_t>(i / 3),
                             clock,
                             64,
                             {255, 255, 255, 255},
                             {540, 1800},
                             {},
                             tv::TextAlign::Center,
                             false});
            }
            r->endFrame();
        }
        EXPECT_TRUE(pixelsOf(*with) == pixelsOf(*without)) << "frame " << i;
    }
    EXPECT_GT(with->framesPartial(), 5u);
    EXPECT_EQ(without->framesPartial(), 0u);
    with.reset();
    without.reset();
    for (SDL_Window* w : windows) SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
