/*
 * Draws on small canvases and reads the packed pixels back: alpha in the top byte, then red, green
 * and blue. The tests go from blending a single pixel, through the share of a pixel that an edge
 * covers, to whole shapes measured against areas worked out by geometry. One loop serves the table
 * of shapes, summing alpha as area and checking colour, bounds, soft edges and two sample points.
 * The last tests take polygons that run off the canvas and shapes with nothing to paint.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "platform/render/PixelCanvas.hpp"

namespace {

using tv::Color;
using tv::PixelCanvas;
using tv::Vec2;

constexpr float kPi = std::numbers::pi_v<float>;

// Pixels lie row by row, so on a 64-wide canvas (3, 2) is index 131. The range is not checked: an
// x equal to the width reads the start of the next row.
std::uint32_t at(const PixelCanvas& c, int x, int y) { return c.pixels()[static_cast<std::size_t>(y * c.width() + x)]; }
int alpha(std::uint32_t p) { return static_cast<int>(p >> 24); }

TEST(PixelCanvasBlend, SourceOverWithStraightAlpha) {
    struct Case {
        const char* what;
        std::uint32_t dst;
        Color src;
        float coverage;
        std::uint32_t want;
    };
    // The half-transparent case by numbers: 0x80 is 0.502, so the alpha is 0.502 + 0.502 * 0.498 =
    // 0.752, or 0xC0. Red is 0.502 / 0.752 of 255, or 0xAA, and blue is the remaining third, 0x55.
    // Without the division by the resulting alpha both colours would come out darker.
    const Case cases[] = {
        {"opaque over anything", 0xFF00FF00u, {255, 0, 0, 255}, 1.0f, 0xFFFF0000u},
        {"half coverage over opaque mixes the colours", 0xFF0000FFu, {255, 0, 0, 255}, 0.5f, 0xFF800080u},
        {"half alpha over opaque mixes the colours", 0xFF000000u, {255, 255, 255, 128}, 1.0f, 0xFF808080u},
        // Straight alpha: the colour stays red rather than darkening towards black.
        {"half coverage over transparent keeps the colour", 0x00000000u, {255, 0, 0, 255}, 0.5f, 0x80FF0000u},
        {"over half-transparent: alpha 0.5 + 0.5 * 0.5", 0x800000FFu, {255, 0, 0, 128}, 1.0f, 0xC0AA0055u},
        {"nothing at zero coverage", 0xFF123456u, {255, 0, 0, 255}, 0.0f, 0xFF123456u},
        {"coverage above one counts as one", 0xFF000000u, {255, 255, 255, 255}, 3.0f, 0xFFFFFFFFu},
    };
    for (const Case& k : cases) {
        PixelCanvas c(1, 1);
        c.pixels()[0] = k.dst;
        c.blend(0, 0, k.src, k.coverage);
        const std::uint32_t got = c.pixels()[0];
        // Each channel is compared by itself, since a tolerance of one on the packed value would
        // cover only the lowest byte. The slack is for rounding: half of 255 is 127.5, which may
        // end as 127 or 128.
        for (int shift : {24, 16, 8, 0})
            EXPECT_NEAR(static_cast<int>((got >> shift) & 255), static_cast<int>((k.want >> shift) & 255), 1)
                << k.what << " (byte at bit " << shift << ")";
    }
}

TEST(PixelCanvasBlend, OutsideTheCanvasIsIgnored) {
    PixelCanvas c(2, 2);
    // One step beyond each of the four sides. Without a check on x, (2, 0) would be index 2, which
    // is pixel (0, 1), so the loop below would find it painted.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) c.blend(x, y, {255, 255, 255, 255});
    for (std::uint32_t p : c.pixels()) EXPECT_EQ(p, 0u);
}

TEST(PixelCanvasCoverage, EdgesAreCoveredByArea) {
    PixelCanvas c(4, 4);
    // The arguments are two corners, not a corner and a size: the rectangle runs from x = 0.5 to
    // 2.0. Read as a width, 2.0 would put the right edge at 2.5 and half cover pixel 2, which must
    // stay clear.
    c.fillRect(0.5f, 0.0f, 2.0f, 1.0f, {255, 255, 255, 255});
    EXPECT_NEAR(alpha(at(c, 0, 0)), 128, 1) << "half the pixel";
    EXPECT_EQ(alpha(at(c, 1, 0)), 255);
    EXPECT_EQ(alpha(at(c, 2, 0)), 0) << "the right edge lies on a pixel border";
    EXPECT_EQ(alpha(at(c, 1, 1)), 0);

    // A circle of radius 2 in a 4-pixel box covers pi/3 - (2 - sqrt 3) = 0.315 of
    // the box's corner pixel.
    PixelCanvas d(4, 4);
    d.fillCircle(2, 2, 2, {255, 255, 255, 255});
    // The far corner of this pixel is 1.41 from the centre, well inside the radius of 2, so it is
    // full. The corner pixel below expects 0.315 * 255 = 80, with some room for an approximated
    // coverage.
    EXPECT_EQ(alpha(at(d, 1, 1)), 255);
    EXPECT_NEAR(alpha(at(d, 0, 0)), 80, 4);
}

// Each shape, drawn in opaque white on a clear canvas, must cover its true area (the
// sum of coverage), stay inside its box, fill where it should, and have soft edges.
TEST(PixelCanvasShapes, CoverTheirAreaInsideTheirBounds) {
    struct Box {
        float x0, y0, x1, y1;
    };
    struct Case {
        std::string name;
        // Some of these lambdas capture the pentagram and the line sizes by reference, so the
        // cases must not outlive this test's locals.
        std::function<void(PixelCanvas&, Color)> draw;
        float area;
        Box bounds;
        Vec2 inside;   // a point the shape covers fully
        Vec2 outside;  // a point within the bounds it leaves clear
    };
    std::vector<Vec2> pentagram;
    for (int i = 0; i < 5; ++i) {
        // Steps of 144 degrees visit every second corner of a pentagon, starting at the top, (32,
        // 8), as y grows downwards. The edges therefore cross, and the middle is wound twice: an
        // even-odd fill would leave (32, 32) clear.
        const float a = -kPi / 2 + static_cast<float>(i) * 4 * kPi / 5;
        pentagram.push_back({32 + 24 * std::cos(a), 32 + 24 * std::sin(a)});
    }
    // A pentagram fills, with nonzero winding, to the ten-point star around it:
    // five outer points at radius R and five inner ones at R sin18 / sin126.
    const float R = 24, r = R * std::sin(kPi / 10) / std::sin(7 * kPi / 10);
    // Ten triangles from the centre, each R * r * sin 36 / 2. With R = 24, r is about 9.17 and the
    // star about 647 pixels.
    const float starArea = 5 * R * r * std::sin(kPi / 5);
    const float ww = 20, t = 6;
    // Areas are exact geometry. The round rect loses (4 - pi) * 12 * 12 = 124 of its 1920 at the
    // corners. A line has round ends, which together add one circle of radius t / 2 = 3, so the
    // slanted one covers 6 * 46.6 + 28.3 = 308. The ellipse ring's radii are its outer ones, with
    // the thickness of 4 going inwards.
    const std::vector<Case> cases = {
        {"rect",
         [](PixelCanvas& c, Color k) { c.fillRect(10.3f, 12.7f, 50.6f, 40.2f, k); },
         40.3f * 27.5f,
         {10.3f, 12.7f, 50.6f, 40.2f},
         {30, 26},
         {5, 5}},
        {"round rect",
         [](PixelCanvas& c, Color k) { c.fillRoundRect(8, 10, 56, 50, 12, k); },
         48 * 40 - (4 - kPi) * 144,
         {8, 10, 56, 50},
         {32, 30},
         {9, 11}},
        {"circle",
         [](PixelCanvas& c, Color k) { c.fillCircle(31.5f, 32.25f, 20, k); },
         kPi * 400,
         {11.5f, 12.25f, 51.5f, 52.25f},
         {31.5f, 32},
         {13, 14}},
        {"ring",
         [](PixelCanvas& c, Color k) { c.ring(32, 32, 24, 14, k); },
         kPi * (576 - 196),
         {8, 8, 56, 56},
         {32, 13},
         {32, 32}},
        {"ellipse",
         [](PixelCanvas& c, Color k) { c.fillEllipse(32, 30, 28, 10, k); },
         kPi * 280,
         {4, 20, 60, 40},
         {32, 30},
         {6, 22}},
        {"ellipse ring",
         [](PixelCanvas& c, Color k) { c.ellipseRing(32, 30, 28, 12, 4, k); },
         kPi * (28 * 12 - 24 * 8),
         {4, 18, 60, 42},
         {30, 19.5f},
         {32, 30}},
        {"triangle",
         [](PixelCanvas& c, Color k) {
             c.fillPolygon({{10, 50}, {54, 50}, {32, 8}}, k);
         },
         0.5f * 44 * 42,
         {10, 8, 54, 50},
         {32, 40},
         {12, 12}},
        {"pentagram",
         [&](PixelCanvas& c, Color k) { c.fillPolygon(pentagram, k); },
         starArea,
         {8, 8, 56, 52},
         {32, 32},
         {10, 40}},
        {"line",
         [&](PixelCanvas& c, Color k) { c.line(12, 20, 52, 44, t, k); },
         t * std::hypot(40.0f, 24.0f) + kPi * 9,
         {9, 17, 55, 47},
         {32, 32},
         {50, 20}},
        {"horizontal line",
         [&](PixelCanvas& c, Color k) { c.line(10, 30, 10 + ww, 30, t, k); },
         t * ww + kPi * 9,
         {7, 27, 33, 33},
         {20, 30},
         {5, 30}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PixelCanvas c(64, 64);
        k.draw(c, {255, 255, 255, 255});
        float covered = 0;
        int soft = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const int a = alpha(at(c, x, y));
                if (a == 0) continue;
                // A pixel's alpha is taken as the share of it that is covered, so an edge pixel at
                // 128 adds about half a pixel of area.
                covered += static_cast<float>(a) / 255.0f;
                soft += a < 255;
                // With straight alpha even a faint edge pixel stays pure white; premultiplied
                // colour would fail here.
                EXPECT_EQ(at(c, x, y) & 0xFFFFFFu, 0xFFFFFFu) << "colour at " << x << "," << y;
                const float fx = static_cast<float>(x), fy = static_cast<float>(y);
                // A pixel spans x to x + 1 and need only overlap the box. With a left bound of
                // 10.3, pixel 10 passes because 11 > 10.3, and pixel 9 does not.
                const bool inBox = fx + 1 > k.bounds.x0 && fx < k.bounds.x1 && fy + 1 > k.bounds.y0 && fy < k.bounds.y1;
                EXPECT_TRUE(inBox) << "pixel " << x << "," << y << " outside the shape's box";
            }
        }
        EXPECT_NEAR(covered, k.area, k.area * 0.01f + 1.0f);
        EXPECT_GT(soft, 0) << "edges are anti-aliased";
        EXPECT_EQ(alpha(at(c, static_cast<int>(k.inside.x), static_cast<int>(k.inside.y))), 255);
        EXPECT_EQ(alpha(at(c, static_cast<int>(k.outside.x), static_cast<int>(k.outside.y))), 0);
    }
}

TEST(PixelCanvasShapes, PolygonWindingAndClippingDoNotMatter) {
    const std::vector<Vec2> cw{{-10, 5}, {40, 2}, {30, 40}, {3, 30}};
    const std::vector<Vec2> ccw(cw.rbegin(), cw.rend());
    PixelCanvas a(32, 32), b(32, 32);
    a.fillPolygon(cw, {10, 200, 30, 255});
    b.fillPolygon(ccw, {10, 200, 30, 255});
    // Compared exactly, without a tolerance: reversing the corners must not change a single edge
    // pixel.
    EXPECT_EQ(a.pixels(), b.pixels());
    // The edge from (3, 30) to (-10, 5) crosses x = 0 at about y = 24.2, so row 20 is inside the
    // shape and row 31 below it.
    EXPECT_EQ(alpha(at(a, 0, 20)), 255) << "the part on the canvas is painted";
    EXPECT_EQ(alpha(at(a, 0, 31)), 0);
}

// Each call has one thing missing: width, radius, a third corner, thickness or alpha. The pixels
// must stay 0 in full, so a colour written with zero alpha fails too.
TEST(PixelCanvasShapes, DegenerateShapesPaintNothing) {
    PixelCanvas c(16, 16);
    c.fillRect(5, 5, 5, 10, {255, 255, 255, 255});
    c.fillCircle(8, 8, 0, {255, 255, 255, 255});
    c.fillPolygon({{1, 1}, {10, 10}}, {255, 255, 255, 255});
    c.line(2, 2, 12, 12, 0, {255, 255, 255, 255});
    c.fillEllipse(8, 8, 6, 4, {255, 255, 255, 0});
    for (std::uint32_t p : c.pixels()) EXPECT_EQ(p, 0u);
}

}  // namespace
