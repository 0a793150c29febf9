/*
 * Checks the pictures that Art::install puts into an engine, by name and by pixel. The fixture
 * installs them into a new engine before each test, and the tests then look sprites up through the
 * engine or through Art's getters. Pixels are packed words that rgba() splits into channels, so
 * sizes, hues and symbols are judged from what is painted and not from the drawing code. Tests
 * that compare colours use all(), which gathers the six sprites of one kind in the order of their
 * colour index.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/world/Engine.hpp"
#include "scenes/Art.hpp"

namespace {

using tolvane::Art;

// The sprites that have no colour in their name. With the coloured names added this must be the
// whole installed set, so a sprite added to or dropped from Art needs the same change here. The
// "ui." prefix also matters: it marks a sprite that must be tintable.
const char* const kOtherNames[] = {
    "ui.pause",        "ui.continue",    "ui.home",        "ui.restart",      "ui.yes",          "ui.no",
    "ui.panel",        "ui.button",      "ui.circle",      "ui.darkener",     "ui.badge",        "ui.perfect",
    "ui.logo",         "ui.intrologo",   "ui.leaderboard", "ui.achievements", "ui.settings",     "ui.credits",
    "ui.play",         "ui.tutorial",    "ui.signin",      "ui.signout",      "ui.level.zero",   "ui.level.medium",
    "ui.level.strong", "ui.cloud.white", "ui.cloud.gray",  "ui.stroke",       "ui.slider.track", "ui.slider.handle",
    "ui.toggle.on",    "ui.toggle.off",  "bg.gray",        "bg.darkgray",     "world.wall",      "world.line",
    "ui.chosen",
};

struct Rgba {
    int r, g, b, a;
};
// Alpha sits in the top byte, then red, green and blue: 0xFF3366CC gives r 51, g 102, b 204, a
// 255. The channels are ints so that later subtractions can go below zero.
Rgba rgba(std::uint32_t p) {
    return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255),
            static_cast<int>(p >> 24)};
}

struct ArtTest : ::testing::Test {
    tv::Engine engine;
    ArtTest() { Art::install(engine); }

    using Getter = const tv::Sprite* (*)(tv::Engine&, int);
    // Slot i holds the sprite of colour index i; the hue table further down relies on that order.
    std::array<const tv::Sprite*, 6> all(Getter get) {
        std::array<const tv::Sprite*, 6> out{};
        for (int i = 0; i < 6; ++i) out[static_cast<std::size_t>(i)] = get(engine, i);
        return out;
    }
};

TEST_F(ArtTest, EveryNamedSpriteIsInstalledAndPaints) {
    std::vector<std::string> names(std::begin(kOtherNames), std::end(kOtherNames));
    // Coloured names are the kind followed by the colour, as in "button.red".
    for (auto colour : Art::kColourNames)
        for (const char* kind : {"hoop.", "arrow.", "button."}) names.push_back(kind + std::string(colour));
    for (const std::string& name : names) {
        const tv::Sprite* s = engine.sprites().find(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_GT(s->width(), 0) << name;
        EXPECT_GT(s->pixelsPerUnit(), 0) << name;
        // One word per pixel with no padding between rows, which is what lets a pixel be found at
        // y * width + x.
        ASSERT_EQ(s->pixels().size(), static_cast<std::size_t>(s->width() * s->height())) << name;
        const auto opaque = std::count_if(s->pixels().begin(), s->pixels().end(), [](auto p) { return (p >> 24) > 0; });
        EXPECT_GT(opaque, 0) << name << " paints nothing";
    }
    // Every listed name was found above, so an equal count leaves no room for an extra sprite.
    EXPECT_EQ(engine.sprites().size(), names.size()) << "no unlisted sprites";
}

TEST_F(ArtTest, GetWarnsOnceForAMissingName) {
    EXPECT_EQ(Art::get(engine, "ui.nothing"), nullptr);
    EXPECT_EQ(Art::get(engine, "ui.nothing"), nullptr);
    // Two failed lookups must leave one line. Only lines holding the name are counted, so other
    // log output does not matter.
    std::size_t lines = 0;
    for (const auto& l : engine.log().recent()) lines += l.find("ui.nothing") != std::string::npos;
    EXPECT_EQ(lines, 1u);
    // Valid colour indexes run from 0 to 5; 6 and -1 lie just past either end and must give null.
    EXPECT_EQ(Art::hoop(engine, 6), nullptr);
    EXPECT_EQ(Art::arrow(engine, -1), nullptr);
    EXPECT_EQ(Art::colourButton(engine, 2), engine.sprites().find("button.red"));
}

// Each kind's six sprites are different sprites with different pictures.
TEST_F(ArtTest, TheSixColoursArePairwiseDistinct) {
    for (Getter get : {Getter{&Art::hoop}, Getter{&Art::arrow}, Getter{&Art::colourButton}}) {
        const auto sprites = all(get);
        for (int i = 0; i < 6; ++i) {
            ASSERT_NE(sprites[static_cast<std::size_t>(i)], nullptr);
            for (int j = i + 1; j < 6; ++j) {
                const tv::Sprite* a = sprites[static_cast<std::size_t>(i)];
                const tv::Sprite* b = sprites[static_cast<std::size_t>(j)];
                // The pointers differ when two indexes do not share one sprite; the pixels differ
                // when two names do not carry the same picture. Either check alone would miss the
                // other case.
                EXPECT_NE(a, b);
                EXPECT_NE(a->pixels(), b->pixels()) << a->name() << " and " << b->name();
            }
        }
    }
}

// A player who cannot tell the colours apart matches by the white symbol on the
// buttons: no two may share a symbol. (The closest pair, circle and square, differ
// over about a fifth of their area.)
TEST_F(ArtTest, ButtonSymbolsDifferByShapeAlone) {
    const auto buttons = all(&Art::colourButton);
    std::array<std::vector<bool>, 6> marks;
    for (std::size_t i = 0; i < 6; ++i)
        for (std::uint32_t p : buttons[i]->pixels()) {
            const Rgba c = rgba(p);
            // Counts only nearly opaque, nearly white pixels, so the blended edge of a symbol
            // stays out of its mark.
            marks[i].push_back(c.a > 200 && c.r > 240 && c.g > 240 && c.b > 240);  // not the gray rim
        }
    for (std::size_t i = 0; i < 6; ++i) {
        const auto area = std::count(marks[i].begin(), marks[i].end(), true);
        EXPECT_GT(area, 1500) << buttons[i]->name() << " has a visible symbol";
        for (std::size_t j = i + 1; j < 6; ++j) {
            std::size_t differ = 0;
            // Compared place by place, so all six buttons must have the same size.
            for (std::size_t k = 0; k < marks[i].size(); ++k) differ += marks[i][k] != marks[j][k];
            // The limit is a tenth of the first symbol's area: with 2000 white pixels, more than
            // 200 places must differ.
            EXPECT_GT(static_cast<double>(differ), 0.1 * static_cast<double>(area))
                << buttons[i]->name() << " and " << buttons[j]->name();
        }
    }
}

// The hue most of a sprite's coloured pixels have, in degrees; -1 when the sprite
// is mostly dark rather than coloured.
float dominantHue(const tv::Sprite& s) {
    // Each bin spans ten degrees of hue.
    std::array<int, 36> bins{};
    int dark = 0, coloured = 0;
    for (std::uint32_t p : s.pixels()) {
        const Rgba c = rgba(p);
        if (c.a < 250) continue;
        const int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
        // Tested before the saturation, because a near-black pixel such as (20, 0, 0) would
        // otherwise count as a full red.
        if (hi < 60) {
            ++dark;
            continue;
        }
        // Drops pixels with a saturation under 0.45: (200, 150, 150) has a spread of 50 against a
        // limit of 90. As hi is at least 60 here, what passes has a spread above zero, so the
        // division by d below is sound.
        if (static_cast<float>(hi - lo) < 0.45f * static_cast<float>(hi)) continue;  // white, grays, pale tints
        float h;
        const float d = static_cast<float>(hi - lo);
        // Adding 6 keeps the value positive for reds that lean to blue: (255, 0, 128) gives -0.50,
        // then 5.50, so about 330 degrees. fmod brings the other reds back to between 0 and 1.
        if (hi == c.r)
            h = 60.0f * std::fmod(static_cast<float>(c.g - c.b) / d + 6.0f, 6.0f);
        else if (hi == c.g)
            h = 60.0f * (static_cast<float>(c.b - c.r) / d + 2.0f);
        else
            h = 60.0f * (static_cast<float>(c.r - c.g) / d + 4.0f);
        ++bins[static_cast<std::size_t>(h / 10.0f) % 36];
        ++coloured;
    }
    if (dark > coloured) return -1;
    // Answers the middle of the fullest bin, so bin 21 gives 215. On a tie the lower hue wins, and
    // with no counted pixel at all the answer is 5.
    return static_cast<float>(std::max_element(bins.begin(), bins.end()) - bins.begin()) * 10.0f + 5.0f;
}

TEST_F(ArtTest, EachColourLooksLikeItsName) {
    struct Want {
        float lo, hi;  // hue range in degrees; lo > hi wraps through red
    };
    // Indexed by colour. The negative pair asks for a mostly dark sprite, and 345 to 15 is the
    // range that passes through zero.
    const Want wants[6] = {{-1, -1}, {200, 240}, {345, 15}, {20, 45}, {260, 300}, {110, 160}};
    for (Getter get : {Getter{&Art::hoop}, Getter{&Art::arrow}, Getter{&Art::colourButton}}) {
        const auto sprites = all(get);
        for (std::size_t i = 0; i < 6; ++i) {
            const float hue = dominantHue(*sprites[i]);
            const Want w = wants[i];
            // A wrapped range needs only one of its two limits to hold: 355 passes as at least
            // 345, and 5 passes as at most 15.
            const bool ok = w.lo < 0 ? hue < 0 : w.lo < w.hi ? hue >= w.lo && hue <= w.hi : hue >= w.lo || hue <= w.hi;
            EXPECT_TRUE(ok) << sprites[i]->name() << " has hue " << hue;
        }
    }
}

// What the scenes place in the world: the ring about 1.6 by 0.5 units, the arrow
// about 0.35 by 1.3, each centred in its sprite.
TEST_F(ArtTest, WorldSpritesHaveTheirSizeAndAreCentred) {
    struct Case {
        const tv::Sprite* sprite;
        float w, h;
    };
    for (const Case& k : {Case{Art::hoop(engine, 3), 1.6f, 0.5f}, Case{Art::arrow(engine, 1), 0.35f, 1.3f}}) {
        const tv::Sprite& s = *k.sprite;
        // The box starts inside out so that the first solid pixel sets all four edges. If there is
        // none, the width comes out negative and the size check fails.
        int x0 = s.width(), x1 = -1, y0 = s.height(), y1 = -1;
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                if ((s.pixels()[static_cast<std::size_t>(y * s.width() + x)] >> 24) > 128) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        const float ppu = s.pixelsPerUnit();
        // x1 is the last solid column, hence the + 1. The tolerance is a share plus a fixed part:
        // for the ring's width, 0.192 + 0.1, or about 0.29 units.
        EXPECT_NEAR(static_cast<float>(x1 + 1 - x0) / ppu, k.w, 0.12f * k.w + 0.1f) << s.name();
        EXPECT_NEAR(static_cast<float>(y1 + 1 - y0) / ppu, k.h, 0.12f * k.h + 0.05f) << s.name();
        // Columns 10 to 89 of a sprite 100 wide have their middle at 50, exactly centred; two
        // pixels either way are allowed.
        EXPECT_NEAR(static_cast<float>(x0 + x1 + 1) * 0.5f, static_cast<float>(s.width()) * 0.5f, 2.0f) << s.name();
        EXPECT_NEAR(static_cast<float>(y0 + y1 + 1) * 0.5f, static_cast<float>(s.height()) * 0.5f, 2.0f) << s.name();
    }
}

// Icons are white and grays so the scenes can tint them; the backdrops are what
// their names say.
TEST_F(ArtTest, IconsAreTintableAndBackdropsLightAndDark) {
    for (const char* name : kOtherNames) {
        const std::string n = name;
        if (n.rfind("ui.", 0) != 0 || n == "ui.darkener") continue;  // the darkener is black
        const tv::Sprite* s = engine.sprites().find(n);
        for (std::uint32_t p : s->pixels()) {
            const Rgba c = rgba(p);
            // The colour stored under a fully transparent pixel is never seen, so it may be
            // anything.
            if (c.a == 0) continue;
            ASSERT_TRUE(c.r == c.g && c.g == c.b) << n << " has a coloured pixel";
            // The gray cloud may be darker than the other icons, but it must still be neutral.
            if (n != "ui.cloud.gray") {
                ASSERT_GE(c.r, 150) << n << " is not light";
            }
        }
    }
    // Averages the three channels over the whole picture, and checks on the way that no pixel lets
    // anything show through.
    auto meanLevel = [&](const char* name) {
        double sum = 0;
        const auto& px = engine.sprites().find(name)->pixels();
        for (std::uint32_t p : px) {
            const Rgba c = rgba(p);
            EXPECT_EQ(c.a, 255) << name << " is opaque";
            sum += (c.r + c.g + c.b) / 3.0;
        }
        return sum / static_cast<double>(px.size());
    };
    EXPECT_GT(meanLevel("bg.gray"), 190);
    EXPECT_LT(meanLevel("bg.darkgray"), 80);
}

}  // namespace
