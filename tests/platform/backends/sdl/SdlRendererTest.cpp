#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/backends/sdl/SdlRenderer.hpp"
#include "platform/render/Sprite.hpp"
#include "platform/world/Log.hpp"

namespace {

using tv::Color;
using tv::SdlRenderer;
using tv::Vec2;

constexpr Color kRed{255, 0, 0, 255};
constexpr Color kBlue{0, 0, 255, 255};
constexpr Color kBlack{0, 0, 0, 255};
constexpr Color kWhite{255, 255, 255, 255};

bool near(Color a, Color b, int tol = 4) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

std::string str(Color c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// Red over blue: the top half of the picture is red.
tv::Sprite redOverBlue() {
    return tv::Sprite(1, "red-over-blue", 8, 8, 1.0f, [](tv::PixelCanvas& c) {
        auto& px = c.pixels();
        for (int i = 0; i < 64; ++i) px[static_cast<std::size_t>(i)] = i < 32 ? 0xFFFF0000u : 0xFF0000FFu;
    });
}

std::unique_ptr<SdlRenderer> offscreen(int w = 64, int h = 64, tv::SdlRendererConfig config = {}) {
    auto r = SdlRenderer::offscreen(w, h, config);
    EXPECT_NE(r, nullptr);
    return r;
}

struct SpriteCase {
    const char* what;
    Vec2 size;
    float rotation;
    Color tint;
    Vec2 probeA;
    Color expectA;
    Vec2 probeB;
    Color expectB;
};

TEST(SdlRenderer, PlacesTurnsMirrorsAndTintsSpritesInGamePixels) {
    const tv::Sprite sprite = redOverBlue();
    // Centred at (24, 40) with y up, so it covers x 16..32 and y 32..48 of a 64x64 screen.
    const Vec2 center{24, 40};
    const SpriteCase cases[] = {
        {"upright", {16, 16}, 0, kWhite, {24, 45}, kRed, {24, 35}, kBlue},
        {"turned a quarter counter-clockwise", {16, 16}, 90, kWhite, {19, 40}, kRed, {29, 40}, kBlue},
        {"mirrored top to bottom", {16, -16}, 0, kWhite, {24, 45}, kBlue, {24, 35}, kRed},
        {"tinted", {16, 16}, 0, {128, 255, 255, 255}, {24, 45}, {128, 0, 0, 255}, {24, 35}, kBlue},
        {"half transparent", {16, 16}, 0, {255, 255, 255, 128}, {24, 45}, {128, 0, 0, 255}, {24, 35}, {0, 0, 128, 255}},
    };
    for (const SpriteCase& c : cases) {
        // The first frame draws the sprite stretched; a size held for a while is drawn
        // from a copy made at that size, which must look the same.
        auto r = offscreen();
        for (int frame = 0; frame < 40; ++frame) {
            r->beginFrame(kBlack);
            r->drawSprite(sprite, center, c.size, c.rotation, c.tint);
            r->endFrame();
            if (frame != 0 && frame != 39) continue;
            const Color a = r->pixel(static_cast<int>(c.probeA.x), static_cast<int>(c.probeA.y));
            const Color b = r->pixel(static_cast<int>(c.probeB.x), static_cast<int>(c.probeB.y));
            EXPECT_TRUE(near(a, c.expectA)) << c.what << ", frame " << frame << ": " << str(a);
            EXPECT_TRUE(near(b, c.expectB)) << c.what << ", frame " << frame << ": " << str(b);
            // Nothing lands where a sprite flipped the wrong way up would be.
            EXPECT_TRUE(near(r->pixel(24, 24), kBlack)) << c.what;
            EXPECT_TRUE(near(r->pixel(15, 40), kBlack) && near(r->pixel(33, 40), kBlack)) << c.what << ": too wide";
        }
    }
}

// A sprite wholly off the screen shows nothing, so it is not painted yet; one that
// reaches in by any part, turned or not, is painted and drawn.
TEST(SdlRenderer, PaintsASpriteOnlyOnceAnyPartOfItIsOnTheScreen) {
    struct OffCase {
        const char* what;
        Vec2 center;
        float rotation;
        bool painted;
    };
    // 16 x 16 sprites on a 64 x 64 screen, y up.
    const OffCase cases[] = {
        {"left of it", {-9.5f, 32}, 0, false},
        {"right of it", {73.5f, 32}, 0, false},
        {"below it", {32, -9.5f}, 0, false},
        {"above it", {32, 73.5f}, 0, false},
        {"one pixel in at the left", {-7, 32}, 0, true},
        {"one pixel in at the top", {32, 71}, 0, true},
        {"left of it, but turned so a corner reaches in", {-9.5f, 32}, 45, true},
    };
    for (const OffCase& c : cases) {
        int paints = 0;
        const tv::Sprite sprite(7, "white", 16, 16, 1.0f, [&paints](tv::PixelCanvas& canvas) {
            ++paints;
            canvas.clear(kWhite);
        });
        auto r = offscreen();
        r->beginFrame(kBlack);
        r->drawSprite(sprite, c.center, {16, 16}, c.rotation, kWhite);
        r->endFrame();
        EXPECT_EQ(paints, c.painted ? 1 : 0) << c.what;
        bool lit = false;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) lit = lit || !near(r->pixel(x, y), kBlack);
        EXPECT_EQ(lit, c.painted) << c.what;
    }
}

TEST(SdlRenderer, RectanglesBlendAndScreenshotsKeepTheTopRowFirst) {
    auto r = offscreen();
    r->beginFrame(kBlack);
    r->drawRect({8, 56}, {16, 16}, kRed);                  // top left
    r->drawRect({56, 8}, {16, 16}, {255, 255, 255, 128});  // bottom right, half covering
    r->endFrame();
    EXPECT_TRUE(near(r->pixel(8, 56), kRed));
    EXPECT_TRUE(near(r->pixel(56, 8), {128, 128, 128, 255}));
    EXPECT_TRUE(near(r->pixel(8, 8), kBlack));

    const auto path = std::filesystem::temp_directory_path() / ("tolvane-shot-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(r->saveScreenshot(path.string()));
    SDL_Surface* png = IMG_Load(path.c_str());
    std::filesystem::remove(path);
    ASSERT_NE(png, nullptr) << IMG_GetError();
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(png);
    ASSERT_NE(argb, nullptr);
    EXPECT_EQ(argb->w, 64);
    EXPECT_EQ(argb->h, 64);
    const auto at = [&](int x, int y) {
        return static_cast<const std::uint32_t*>(argb->pixels)[y * argb->pitch / 4 + x] & 0xFFFFFFu;
    };
    EXPECT_EQ(at(8, 7), 0xFF0000u);  // the red square is in the file's first rows
    EXPECT_EQ(at(8, 56), 0x000000u);
    SDL_FreeSurface(argb);
}

// Text needs the DejaVu fonts; without them the renderer draws none (tested below).
class SdlRendererText : public ::testing::Test {
protected:
    void SetUp() override {
        r = offscreen(480, 240);
        if (!r->hasFonts()) GTEST_SKIP() << "no DejaVu font installed";
    }
    tv::TextDraw text(std::uint64_t id, std::string_view s, Vec2 box = {}, tv::TextAlign a = tv::TextAlign::Center) {
        return {id, 1, s, 32, kWhite, {240, 120}, box, a, false};
    }
    tv::SdlRenderer::TextSize draw(const tv::TextDraw& t) {
        r->beginFrame(kBlack);
        r->drawText(t);
        r->endFrame();
        auto size = r->textSize(t.cacheId);
        EXPECT_TRUE(size.has_value()) << t.content;
        return size.value_or(tv::SdlRenderer::TextSize{0, 0});
    }
    // The lit columns of the last frame.
    std::pair<int, int> litColumns() {
        int lo = r->width(), hi = -1;
        for (int y = 0; y < r->height(); ++y)
            for (int x = 0; x < r->width(); ++x)
                if (r->pixel(x, y).r + r->pixel(x, y).g + r->pixel(x, y).b > 200) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
        return {lo, hi};
    }
    bool anyPixel(int x0, int x1, bool (*pred)(Color)) {
        for (int y = 0; y < r->height(); ++y)
            for (int x = x0; x < x1; ++x)
                if (pred(r->pixel(x, y))) return true;
        return false;
    }
    std::unique_ptr<SdlRenderer> r;
};

TEST_F(SdlRendererText, ColourTagsAreHiddenAndColourTheirPart) {
    const int plain = draw(text(1, "abcd")).w;
    struct TagCase {
        const char* content;
        bool (*tagged)(Color);
    };
    const TagCase cases[] = {
        {"<color=#00FF00>ab</color>cd", [](Color c) { return c.g > 200 && c.r < 60 && c.b < 60; }},
        {"<color=red>ab</color>cd", [](Color c) { return c.r > 200 && c.g < 60 && c.b < 60; }},
        {"<color=\"#0000ff\">ab</color>cd", [](Color c) { return c.b > 200 && c.r < 60 && c.g < 60; }},
        {"<color=YELLOW>ab</color>cd", [](Color c) { return c.r > 200 && c.g > 200 && c.b < 60; }},
    };
    std::uint64_t id = 10;
    for (const TagCase& c : cases) {
        const auto size = draw(text(++id, c.content));
        EXPECT_EQ(size.w, plain) << c.content;
        // The tagged letters come first, in the tag's colour; the rest stays white.
        EXPECT_TRUE(anyPixel(0, 240, c.tagged)) << c.content;
        EXPECT_FALSE(anyPixel(240, 480, c.tagged)) << c.content;
        EXPECT_TRUE(anyPixel(240, 480, [](Color p) { return p.r > 200 && p.g > 200 && p.b > 200; })) << c.content;
    }
    // Anything else in angle brackets is text.
    EXPECT_GT(draw(text(99, "ab<b>cd")).w, plain);
}

TEST_F(SdlRendererText, WrapsToTheBoxAndAlignsInIt) {
    const char* words = "one two three four five six seven";
    const int oneLine = draw(text(1, words)).h;
    struct AlignCase {
        tv::TextAlign align;
        int edge;  // the outermost lit column on the aligned side
        bool left;
    };
    // The box is 200 wide around x = 240: 140..340.
    const AlignCase cases[] = {{tv::TextAlign::Left, 140, true}, {tv::TextAlign::Right, 340, false}};
    std::uint64_t id = 2;
    for (const AlignCase& c : cases) {
        const auto size = draw(text(++id, words, {200, 200}, c.align));
        EXPECT_GE(size.h, 2 * oneLine) << "wrapped onto lines";
        EXPECT_LE(size.w, 200);
        const auto [lo, hi] = litColumns();
        if (c.left)
            EXPECT_NEAR(lo, c.edge, 4);
        else
            EXPECT_NEAR(hi, c.edge, 4);
    }
    const auto centred = draw(text(9, words, {200, 200}, tv::TextAlign::Center));
    const auto [lo, hi] = litColumns();
    EXPECT_NEAR((lo + hi) / 2, 240, 4);
    EXPECT_LE(centred.w, 200);
}

TEST_F(SdlRendererText, RendersAgainOnlyWhenTheTextOrItsLayoutChanges) {
    tv::TextDraw t = text(5, "Score 10");
    for (int i = 0; i < 3; ++i) draw(t);
    EXPECT_EQ(r->textRenders(), 1u);
    ++t.version;
    draw(t);
    draw(t);
    EXPECT_EQ(r->textRenders(), 2u);
    t.fontSize = 40;  // a scaled text: same version, bigger glyphs
    const auto bigger = draw(t);
    EXPECT_EQ(r->textRenders(), 3u);
    t.fontSize = 32;
    EXPECT_GT(bigger.h, draw(t).h);
}

TEST(SdlRenderer, WithoutAFontSaysWhatToInstallOnceAndDrawsNoText) {
    tv::Log log;
    log.setEcho(false);
    tv::SdlRendererConfig config;
    config.fonts = {"/nonexistent/NoSuchFont.ttf"};
    config.log = &log;
    auto r = offscreen(64, 64, config);
    EXPECT_FALSE(r->hasFonts());
    for (int i = 0; i < 3; ++i) {
        r->beginFrame(kBlack);
        r->drawText({1, 1, "hello", 20, kWhite, {32, 32}, {}, tv::TextAlign::Center, false});
        r->endFrame();
    }
    EXPECT_TRUE(near(r->pixel(32, 32), kBlack));
    ASSERT_EQ(log.recent().size(), 1u);
    const std::string& line = log.recent().front();
    EXPECT_NE(line.find("/nonexistent/NoSuchFont.ttf"), std::string::npos) << line;
    EXPECT_NE(line.find("fonts-dejavu-core"), std::string::npos) << line;
    EXPECT_NE(line.find("TOLVANE_FONT"), std::string::npos) << line;
}

}  // namespace

namespace {

// The game's 1080x1920 screen in a window of 1080x960 window pixels: at half size,
// between black bars 270 pixels wide.
class SdlRendererWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
        window = SDL_CreateWindow("t", 0, 0, 1080, 960, SDL_WINDOW_RESIZABLE);
        if (!window) GTEST_SKIP() << SDL_GetError();
        tv::SdlRendererConfig c;
        c.driver = "software";
        r = SdlRenderer::forWindow(window, 1080, 1920, c);
        ASSERT_NE(r, nullptr);
    }
    void TearDown() override {
        r.reset();
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // A pixel of the last frame in window pixels (y down).
    Color at(int x, int y) {
        std::uint32_t p = 0;
        const SDL_Rect one{x, y, 1, 1};
        EXPECT_EQ(SDL_RenderReadPixels(r->sdl(), &one, SDL_PIXELFORMAT_ARGB8888, &p, 4), 0) << SDL_GetError();
        return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p),
                255};
    }
    SDL_Window* window = nullptr;
    std::unique_ptr<SdlRenderer> r;
};

TEST_F(SdlRendererWindow, DrawsAtTheWindowsPixelSizeInsideBlackBars) {
    const tv::Sprite plain(2, "plain", 4, 4, 1.0f, [](tv::PixelCanvas& c) {
        for (auto& p : c.pixels()) p = 0xFF00FF00u;
    });
    const tv::Sprite dark(3, "dark", 16, 16, 1.0f, [](tv::PixelCanvas& c) {
        for (auto& p : c.pixels()) p = 0xFF000000u;
    });
    const tv::Sprite sprite = redOverBlue();
    EXPECT_FLOAT_EQ(r->scale(), 0.5f);
    for (int frame = 0; frame < 3; ++frame) {  // stretched at first, then from copies
        r->beginFrame(kWhite);
        r->drawSprite(plain, {540, 960}, {1080, 1920}, 0, kWhite);  // covers the screen: no clear under it
        r->drawSprite(sprite, {540, 960}, {200, 200}, 0, kWhite);
        r->drawSprite(dark, {100, 100}, {40, 40}, 0, {255, 255, 255, 128});  // a darkener
        r->endFrame();
        const std::string when = "frame " + std::to_string(frame);
        EXPECT_TRUE(near(at(100, 480), kBlack)) << when;
        EXPECT_TRUE(near(at(1000, 480), kBlack)) << when;
        EXPECT_TRUE(near(at(300, 100), {0, 255, 0, 255})) << when;
        // 200 game pixels are 100 window pixels about the window's middle.
        EXPECT_TRUE(near(at(540, 440), kRed)) << when << ": " << str(at(540, 440));
        EXPECT_TRUE(near(at(540, 520), kBlue)) << when;
        EXPECT_TRUE(near(at(540, 425), {0, 255, 0, 255}) && near(at(540, 535), {0, 255, 0, 255})) << when;
        EXPECT_TRUE(near(at(320, 910), {0, 127, 0, 255}, 6)) << when << ": " << str(at(320, 910));
    }
    // Clicks map back through the same letterbox.
    const Vec2 p = r->windowToGame(540, 440);
    EXPECT_NEAR(p.x, 540, 1);
    EXPECT_NEAR(p.y, 1040, 1);
}

TEST_F(SdlRendererWindow, TextsAreLaidOutForTheWindowAndAgainAfterAResize) {
    if (!r->hasFonts()) GTEST_SKIP() << "no DejaVu font installed";
    const tv::TextDraw t{7, 1, "Score 12", 64, kWhite, {540, 960}, {}, tv::TextAlign::Center, false};
    auto drawn = [&] {
        r->beginFrame(kBlack);
        r->drawText(t);
        r->endFrame();
        return r->textSize(7).value_or(SdlRenderer::TextSize{0, 0});
    };
    const auto half = drawn();
    SDL_SetWindowSize(window, 1080, 1920);
    SDL_PumpEvents();
    const auto full = drawn();
    EXPECT_FLOAT_EQ(r->scale(), 1.0f);
    EXPECT_NEAR(full.h, 2 * half.h, 3);
    EXPECT_NEAR(full.w, 2 * half.w, 6);
    EXPECT_EQ(r->textRenders(), 2u);
}

}  // namespace

namespace {

TEST_F(SdlRendererWindow, AFrameTheSameAsTheLastIsNotDrawnAgainUnlessTheWindowAsks) {
    const tv::Sprite sprite = redOverBlue();
    auto frame = [&](Vec2 at) {
        r->beginFrame(kBlack);
        r->drawRect({540, 960}, {1080, 1920}, {0, 0, 0, 100});  // a darkener over it all
        r->drawSprite(sprite, at, {200, 200}, 0, kWhite);
        r->endFrame();
    };
    frame({540, 960});
    frame({540, 960});  // the sprite's copy is made here: a new texture, so drawn
    frame({540, 960});
    EXPECT_EQ(r->framesKept(), 1u);
    frame({540, 1000});
    EXPECT_EQ(r->framesKept(), 1u);
    // Game y 1000 is window y 460; the top half of the sprite is above it, under the
    // darkener drawn first.
    EXPECT_TRUE(near(at(540, 430), kRed, 8)) << str(at(540, 430));
    frame({540, 1000});
    EXPECT_EQ(r->framesKept(), 2u);
    r->invalidate();
    frame({540, 1000});
    EXPECT_EQ(r->framesKept(), 2u);
    EXPECT_TRUE(near(at(540, 430), kRed, 8));
}

}  // namespace

namespace {

// The same draws over another clear colour are another picture: the frame is drawn
// again, whole where the clear shows, whether the draws moved or not.
TEST_F(SdlRendererWindow, AnotherClearColourIsDrawnAgain) {
    const tv::Sprite sprite = redOverBlue();
    auto frame = [&](Color clear, Vec2 at) {
        r->beginFrame(clear);
        r->drawSprite(sprite, at, {200, 200}, 0, kWhite);
        r->endFrame();
    };
    for (int i = 0; i < 3; ++i) frame(kBlack, {540, 960});  // its copy made, then kept
    frame(kWhite, {540, 960});
    EXPECT_TRUE(near(at(300, 100), kWhite)) << "the same draws: " << str(at(300, 100));
    frame(kBlack, {540, 1000});
    EXPECT_TRUE(near(at(300, 100), kBlack)) << "a draw moved: " << str(at(300, 100));
    EXPECT_TRUE(near(at(100, 480), kBlack));  // the bars stay black
}

}  // namespace
