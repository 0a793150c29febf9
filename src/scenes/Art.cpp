/*
 * Paints the game's sprites from circles, polygons and rounded boxes instead of loading pictures.
 * install registers a name, a pixel size, a pixels-per-unit figure and a painter for each sprite;
 * the getters look sprites up by name, so install has to run first, and they warn and return null
 * for what they cannot find. Most painters draw through a Pen, which maps fractions of an icon or
 * world units to canvas pixels. Shapes are laid down from back to front, and holes are cut with a
 * second canvas as a mask.
 */
#include "scenes/Art.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/world/Engine.hpp"
#include "scenes/Geometry.hpp"

namespace tolvane {

namespace {

using tv::Color;
using tv::PixelCanvas;
using tv::Vec2;

constexpr float kPi = 3.14159265f;

// World sprites are painted a little above the 192 pixels per unit a 1920-pixel-high
// screen shows, so they stay crisp when scaled down.
constexpr float kWorldPpu = 200.0f;

struct Shade {
    Color base;     // the Colour itself
    Color dark;     // posts, button lips, the far half of the hoop
    Color outline;  // keeps the shape apart from either backdrop
};

// In Art::kColourNames order. Black is lifted off pure black and ringed in light gray
// so it still shows on the dark backdrop.
const Shade kShades[6] = {
    {{34, 34, 40, 255}, {70, 72, 82, 255}, {225, 227, 232, 255}},     // black
    {{30, 116, 232, 255}, {18, 68, 150, 255}, {255, 255, 255, 255}},  // blue
    {{222, 40, 44, 255}, {138, 22, 26, 255}, {255, 255, 255, 255}},   // red
    {{255, 146, 16, 255}, {178, 88, 0, 255}, {255, 255, 255, 255}},   // orange
    {{146, 66, 206, 255}, {86, 34, 128, 255}, {255, 255, 255, 255}},  // purple
    {{40, 168, 76, 255}, {22, 104, 44, 255}, {255, 255, 255, 255}},   // green
};

constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kLight{206, 206, 206, 255};  // detail on white icons that survives a tint
constexpr Color kMid{160, 160, 160, 255};

// Draws in a frame of its own: a point (x, y) lands on canvas pixel
// (ox + x * scale, oy + y * scale), y downward as on the canvas.
struct Pen {
    // Held by reference, so a Pen must not outlive the canvas it draws on.
    PixelCanvas& c;
    // With scale set to the canvas width and the origin left at 0, x runs from 0 to 1 across the
    // picture, as the icons use it. The hoop and the arrow put the origin in the middle instead
    // and count in world units.
    float scale, ox = 0, oy = 0;

    Vec2 at(Vec2 p) const { return {ox + p.x * scale, oy + p.y * scale}; }
    float len(float v) const { return v * scale; }

    void rect(float x0, float y0, float x1, float y1, Color col) const {
        c.fillRect(ox + x0 * scale, oy + y0 * scale, ox + x1 * scale, oy + y1 * scale, col);
    }
    void roundRect(float x0, float y0, float x1, float y1, float r, Color col) const {
        c.fillRoundRect(ox + x0 * scale, oy + y0 * scale, ox + x1 * scale, oy + y1 * scale, r * scale, col);
    }
    void circle(float x, float y, float r, Color col) const {
        c.fillCircle(ox + x * scale, oy + y * scale, r * scale, col);
    }
    void ring(float x, float y, float ro, float ri, Color col) const {
        c.ring(ox + x * scale, oy + y * scale, ro * scale, ri * scale, col);
    }
    void ellipse(float x, float y, float rx, float ry, Color col) const {
        c.fillEllipse(ox + x * scale, oy + y * scale, rx * scale, ry * scale, col);
    }
    void line(float x0, float y0, float x1, float y1, float w, Color col) const {
        c.line(ox + x0 * scale, oy + y0 * scale, ox + x1 * scale, oy + y1 * scale, w * scale, col);
    }
    void poly(const std::vector<Vec2>& pts, Color col) const {
        std::vector<Vec2> px;
        px.reserve(pts.size());
        for (Vec2 p : pts) px.push_back(at(p));
        c.fillPolygon(px, col);
    }
    // A polygon grown by r with rounded corners: the outline stroked with round caps.
    void softPoly(const std::vector<Vec2>& pts, float r, Color col) const {
        // Strokes of width 2 * r centred on the edges reach r beyond them, and the wrapped index
        // closes the outline. With r at 0 the plain polygon is left, corners sharp.
        poly(pts, col);
        if (r <= 0) return;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const Vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
            line(a.x, a.y, b.x, b.y, 2 * r, col);
        }
    }
    void polyline(const std::vector<Vec2>& pts, float w, Color col) const {
        // Left open, unlike softPoly: three points give two strokes. Comparing i + 1 with the size
        // also keeps an empty list from wrapping round below zero.
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) line(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, w, col);
    }
};

// Angles in degrees, clockwise on screen from the +x axis (the canvas's y points down).
std::vector<Vec2> ellipseArc(float cx, float cy, float rx, float ry, float thickness, float a0, float a1) {
    std::vector<Vec2> pts;
    // One step is about 3 degrees, with 8 steps at least. A half ring of 180 degrees takes 60
    // steps and so 122 points, 61 out and 61 back.
    const int steps = std::max(8, static_cast<int>(std::fabs(a1 - a0) / 3.0f));
    auto point = [&](float ex, float ey, int i) {
        const float a = (a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(steps)) * kPi / 180.0f;
        return Vec2{cx + ex * std::cos(a), cy + ey * std::sin(a)};
    };
    // Out along the outer edge and back along the inner one, so the points go round the band in
    // order and fill as a single polygon.
    for (int i = 0; i <= steps; ++i) pts.push_back(point(rx, ry, i));
    for (int i = steps; i >= 0; --i) pts.push_back(point(rx - thickness, ry - thickness, i));
    return pts;
}

std::vector<Vec2> arc(float cx, float cy, float rOuter, float rInner, float a0, float a1) {
    // The circular case, given by two radii: 0.34 and 0.22 make a band 0.12 wide.
    return ellipseArc(cx, cy, rOuter, rOuter, rOuter - rInner, a0, a1);
}

// Angles run as in ellipseArc: with y pointing down, 90 degrees is below the centre and -90 above
// it.
Vec2 polar(float cx, float cy, float r, float deg) {
    return {cx + r * std::cos(deg * kPi / 180.0f), cy + r * std::sin(deg * kPi / 180.0f)};
}

std::vector<Vec2> star(float cx, float cy, float rOuter, float rInner, int points) {
    std::vector<Vec2> pts;
    // Corners alternate between the outer and the inner radius. Five points give ten corners 36
    // degrees apart, and starting at -90 turns the first tip straight up.
    for (int i = 0; i < points * 2; ++i)
        pts.push_back(polar(cx, cy, i % 2 ? rInner : rOuter,
                            -90.0f + 180.0f * static_cast<float>(i) / static_cast<float>(points)));
    return pts;
}

// Takes the shape painted by cut out of what is already on the canvas.
void punch(PixelCanvas& canvas, const std::function<void(PixelCanvas&)>& cut) {
    // The mask has the canvas's size, so cut uses the same coordinates as the picture. Just the
    // mask's alpha counts, not its colour, and this relies on a new canvas starting out
    // transparent.
    PixelCanvas mask(canvas.width(), canvas.height());
    cut(mask);
    auto& px = canvas.pixels();
    const auto& mp = mask.pixels();
    for (std::size_t i = 0; i < px.size(); ++i) {
        const std::uint32_t m = mp[i] >> 24;
        if (!m) continue;
        const std::uint32_t a = px[i] >> 24;
        // What stays is the old alpha times the share the mask leaves, rounded to the nearest by
        // the 127. An opaque pixel under a mask of 128 keeps (255 * 127 + 127) / 255 = 127, and
        // one under a full mask keeps 0. The colour bits are left as they were, so a soft edge
        // does not change its hue.
        const std::uint32_t left = (a * (255 - m) + 127) / 255;
        px[i] = (px[i] & 0x00FFFFFFu) | (left << 24);
    }
}

// ---- The Colour symbols -------------------------------------------------------------

// Draws Colour colour's symbol centred on (x, y) in a box of side size, grown by
// grow on every side (for outlines).
void symbol(const Pen& p, int colour, float x, float y, float size, float grow, Color col) {
    // Half the box's side; each shape takes its own share of it. For a size of 0.28 the circle's
    // radius is 0.14 * 0.9 = 0.126 before grow.
    const float h = size * 0.5f;
    switch (colour) {
        case 0:  // black: circle
            p.circle(x, y, h * 0.9f + grow, col);
            break;
        case 1:  // blue: square
            // The corner radius grows together with the sides, which keeps an outline equally wide
            // round the corners.
            p.roundRect(x - h * 0.8f - grow, y - h * 0.8f - grow, x + h * 0.8f + grow, y + h * 0.8f + grow,
                        size * 0.06f + grow, col);
            break;
        case 2:  // red: triangle, pointing up
            // softPoly widens the shape by its radius, so grow goes in there and the corner points
            // stay put.
            p.softPoly({{x, y - h * 0.98f}, {x + h * 1.02f, y + h * 0.8f}, {x - h * 1.02f, y + h * 0.8f}},
                       size * 0.04f + grow, col);
            break;
        case 3:  // orange: diamond
            p.softPoly({{x, y - h * 1.02f}, {x + h * 0.82f, y}, {x, y + h * 1.02f}, {x - h * 0.82f, y}},
                       size * 0.04f + grow, col);
            break;
        case 4:  // purple: five-pointed star
            // A five-pointed star reaches its full radius upward but just 0.81 of it downward.
            // Moving the centre down by 0.08 h evens that to about 0.92 h above and 0.89 h below.
            p.softPoly(star(x, y + h * 0.08f, h * 1.0f, h * 0.44f, 5), size * 0.03f + grow, col);
            break;
        default: {  // green: plus
            const float a = h * 0.95f, t = h * 0.34f;
            // Two crossed bars. Both take the same grow, so an outline painted first follows the
            // whole plus.
            p.roundRect(x - a - grow, y - t - grow, x + a + grow, y + t + grow, size * 0.05f + grow, col);
            p.roundRect(x - t - grow, y - a - grow, x + t + grow, y + a + grow, size * 0.05f + grow, col);
            break;
        }
    }
}

// ---- Hoop, arrow and button -----------------------------------------------------------

// The hoop (Geometry) about its centre, its far half darker; the symbol in the ring.
constexpr float kRingRx = Geometry::kRingRx, kRingRy = Geometry::kRingRy, kRingT = 0.08f, kHoopOutline = 0.022f;
constexpr float kPostHalfW = Geometry::kPostSize.x * 0.5f, kPostHalfH = Geometry::kPostSize.y * 0.5f;

void paintHoop(PixelCanvas& c, int colour) {
    // colour indexes the table without a check, so it must be from 0 to 5. The depth comes from
    // the order of painting: wash, far half, symbol, near half, then the posts on top.
    const Shade& s = kShades[colour];
    const Pen p{c, kWorldPpu, static_cast<float>(c.width()) * 0.5f, static_cast<float>(c.height()) * 0.5f};
    const float o = kHoopOutline;
    auto half = [&](float a0, float a1, Color col) {
        // The outline is the same band grown by o and painted first; the colour laid over it
        // leaves a rim of that width showing.
        p.softPoly(ellipseArc(0, 0, kRingRx, kRingRy, kRingT, a0, a1), o, s.outline);
        p.poly(ellipseArc(0, 0, kRingRx, kRingRy, kRingT, a0, a1), col);
    };
    // A faint wash of the Colour across the opening makes it read as one hoop.
    p.ellipse(0, 0, kRingRx - kRingT * 0.5f, kRingRy - kRingT * 0.5f, Color{s.base.r, s.base.g, s.base.b, 34});
    // With y pointing down, 180 to 360 degrees is the upper half on the screen, the side away from
    // the viewer.
    half(180, 360, s.dark);  // far half
    // The symbol's rim is a little wider than the hoop's: 0.022 * 1.3 is about 0.029 units, close
    // to 6 pixels at 200 per unit.
    symbol(p, colour, 0, 0, 0.28f, o * 1.3f, s.outline);
    symbol(p, colour, 0, 0, 0.28f, 0, s.base);
    half(0, 180, s.base);  // near half, in front of the symbol
    // The posts are centred in the band's thickness at its left and right ends, where the two
    // halves meet.
    for (float x : {-kRingRx + kRingT * 0.5f, kRingRx - kRingT * 0.5f}) {
        p.roundRect(x - kPostHalfW - o, -kPostHalfH - o, x + kPostHalfW + o, kPostHalfH + o, kPostHalfW + o, s.outline);
        p.roundRect(x - kPostHalfW, -kPostHalfH, x + kPostHalfW, kPostHalfH, kPostHalfW, s.dark);
        // A highlight so the post reads as a knob rather than a hole.
        p.roundRect(x - kPostHalfW * 0.45f, -kPostHalfH * 0.75f, x - kPostHalfW * 0.05f, kPostHalfH * 0.2f,
                    kPostHalfW * 0.2f, Color{255, 255, 255, 70});
    }
}

// The arrow (Geometry), centred, pointing up, 0.35 wide.

void paintArrow(PixelCanvas& c, int colour) {
    const Shade& s = kShades[colour];
    const Pen p{c, kWorldPpu, static_cast<float>(c.width()) * 0.5f, static_cast<float>(c.height()) * 0.5f};
    // The origin is the arrow's middle and y points down, so top is negative and the tip lies
    // there.
    const float top = -0.5f * Geometry::kArrowLength, bottom = 0.5f * Geometry::kArrowLength, o = 0.022f;
    // The head gives up the outline's width beforehand, 0.175 - 0.022 = 0.153, to make room for
    // what body adds around it.
    const float headHalf = 0.175f - o, headBase = top + 0.34f, shaftHalf = 0.05f;
    const float badgeY = 0.05f, badgeR = 0.15f;
    // Paints the whole silhouette grown by g. It runs once with o in the outline colour and once
    // with 0 in the Colour, so head, shaft, fins and badge merge into one shape with no outline
    // between them. Outlining part by part would leave lines across the arrow.
    auto body = [&](float g, Color col) {
        p.softPoly({{0, top + o * 1.4f}, {headHalf, headBase}, {-headHalf, headBase}}, g + 0.008f, col);
        p.roundRect(-shaftHalf - g, headBase - 0.02f - g, shaftHalf + g, bottom - 0.03f + g, 0.02f + g, col);
        // Fletching: a fin each side of the tail.
        for (float side : {-1.0f, 1.0f}) {
            // side is -1 or 1 and mirrors the same four points to the left or the right of the
            // shaft.
            p.softPoly({{side * shaftHalf * 0.5f, bottom - 0.36f},
                        {side * 0.15f, bottom - 0.2f},
                        {side * 0.15f, bottom - 0.04f},
                        {side * shaftHalf * 0.5f, bottom - 0.14f}},
                       g + 0.008f, col);
        }
        // The badge's disc is wider than the shaft, 0.15 against 0.05, and belongs to the
        // silhouette so that the outline goes round it too.
        p.circle(0, badgeY, badgeR + g, col);
    };
    body(o, s.outline);
    body(0, s.base);
    // A darker centre line gives the flat shaft a little depth.
    p.rect(-0.012f, headBase + 0.02f, 0.012f, bottom - 0.08f, Color{0, 0, 0, 50});
    // Laid down a second time so that the centre line does not run through the badge behind the
    // symbol.
    p.circle(0, badgeY, badgeR, s.base);
    p.ring(0, badgeY, badgeR, badgeR - 0.018f, Color{255, 255, 255, 110});
    symbol(p, colour, 0, badgeY, 0.15f, 0, kWhite);
}

void paintButton(PixelCanvas& c, int colour) {
    const Shade& s = kShades[colour];
    const Pen p{c, static_cast<float>(c.width())};
    const bool black = colour == 0;
    const float m = 0.03f, r = 0.2f, lip = 0.06f;
    if (black) p.roundRect(m, m, 1 - m, 1 - m, r, s.outline);
    // The other Colours fill the tile out to the margin. Black is drawn 0.035 smaller on each
    // side, so the light shape beneath shows as a rim.
    const float in = black ? 0.035f : 0.0f;
    p.roundRect(m + in, m + in, 1 - m - in, 1 - m - in, r - in, s.dark);
    // The face ends higher than the dark shape under it, leaving a lip of 0.06 along the bottom,
    // about 10 of 160 pixels.
    p.roundRect(m + in, m + in, 1 - m - in, 1 - m - in - lip, r - in, s.base);
    // Centred on the face rather than the tile: 0.5 - 0.03 = 0.47 down.
    symbol(p, colour, 0.5f, 0.5f - lip * 0.5f, 0.46f, 0, kWhite);
}

// ---- User-interface icons (white, to be tinted) ---------------------------------------

void paintPause(PixelCanvas& c) {
    const Pen p{c, static_cast<float>(c.width())};
    p.roundRect(0.26f, 0.2f, 0.43f, 0.8f, 0.05f, kWhite);
    p.roundRect(0.57f, 0.2f, 0.74f, 0.8f, 0.05f, kWhite);
}

void paintTriangle(PixelCanvas& c) {
    const Pen p{c, static_cast<float>(c.width())};
    p.softPoly({{0.33f, 0.22f}, {0.78f, 0.5f}, {0.33f, 0.78f}}, 0.05f, kWhite);
}

void paintPlay(PixelCanvas& c) {
    const Pen p{c, static_cast<float>(c.width())};
    p.ring(0.5f, 0.5f, 0.46f, 0.38f, kWhite);
    // The corners average x = 0.507, so the triangle's weight sits at the ring's centre although
    // its bounding box lies to the right of it.
    p.softPoly({{0.41f, 0.32f}, {0.7f, 0.5f}, {0.41f, 0.68f}}, 0.04f, kWhite);
}

void paintHome(PixelCanvas& c) {
    const Pen p{c, static_cast<float>(c.width())};
    p.softPoly({{0.5f, 0.17f}, {0.84f, 0.47f}, {0.16f, 0.47f}}, 0.035f, kWhite);
    p.roundRect(0.66f, 0.2f, 0.76f, 0.4f, 0.02f, kWhite);  // chimney
    p.roundRect(0.24f, 0.44f, 0.76f, 0.84f, 0.04f, kWhite);
    // The door is cut through, so whatever is behind the icon shows there under any tint. The cut
    // runs on to 0.9, past the wall's end at 0.84, so that no sliver is left at the bottom.
    punch(c, [](PixelCanvas& m) {
        Pen{m, static_cast<float>(m.width())}.roundRect(0.43f, 0.6f, 0.57f, 0.9f, 0.03f, kWhite);
    });
}

void paintRestart(PixelCanvas& c) {
    const Pen p{c, static_cast<float>(c.width())};
    const float cx = 0.5f, cy = 0.53f, ro = 0.34f, ri = 0.22f, mid = (ro + ri) * 0.5f;
    const float tail = -30, head = 245;  // clockwise from the tail round to the head
    // The band covers 245 - (-30) = 275 degrees, which leaves a gap of 85 degrees for the
    // arrowhead to point into.
    p.poly(arc(cx, cy, ro, ri, tail, head), kWhite);
    // A disc half the band's width in radius, 0.06, rounds off the tail.
    const Vec2 cap = polar(cx, cy, mid, tail);
    p.circle(cap.x, cap.y, (ro - ri) * 0.5f, kWhite);
    // The head continues the turn: its tip lies along the tangent at the arc's end.
    const float a = head * kPi / 180.0f;
    // (-sin a, cos a) is the direction in which the angle grows, clockwise on the screen. The tip
    // goes 0.2 that way from the middle of the band, and the head's base reaches 0.09 past the
    // band on both sides.
    const Vec2 base = polar(cx, cy, mid, head), tangent{-std::sin(a), std::cos(a)};
    p.softPoly({polar(cx, cy, ro + 0.09f, head), base + tangent * 0.2f, polar(cx, cy, ri - 0.09f, head)}, 0.015f,
               kWhite);
}

void paintYes(PixelCanvas& c) {
    const Pen p{c, static_cast<float>(c.width())};
    p.polyline({{0.2f, 0.53f}, {0.41f, 0.74f}, {0.8f, 0.3f}}, 0.14f, kWhite);
}

void paintNo(PixelCanvas& c) {
    const Pen p{c, static_cast<float>(c.width())};
    p.line(0.25f, 0.25f, 0.75f, 0.75f, 0.14f, kWhite);
    p.line(0.75f, 0.25f, 0.25f, 0.75f, 0.14f, kWhite);
}

void paintRounded(PixelCanvas& c, float radiusPx) {
    // The shape keeps one pixel clear of the canvas's edge, like the circle, track and toggle
    // below. radiusPx is in canvas pixels, not in the fractions a Pen takes.
    c.fillRoundRect(1, 1, static_cast<float>(c.width()) - 1.0f, static_cast<float>(c.height()) - 1.0f, radiusPx,
                    kWhite);
}

void paintCircle(PixelCanvas& c) {
    c.fillCircle(static_cast<float>(c.width()) * 0.5f, static_cast<float>(c.height()) * 0.5f,
                 static_cast<float>(c.width()) * 0.5f - 1, kWhite);
}

void paintSquare(PixelCanvas& c) { c.clear(kWhite); }
// Tinted white, as every icon is, the darkener's picture stays black: only its alpha changes.
void paintBlack(PixelCanvas& c) { c.clear({0, 0, 0, 255}); }

void paintBadge(PixelCanvas& c) {
    const Pen p{c, static_cast<float>(c.width())};
    // Ribbon tails behind the medal, notched at the ends.
    p.poly({{0.36f, 0.5f}, {0.5f, 0.56f}, {0.38f, 0.95f}, {0.3f, 0.86f}, {0.2f, 0.88f}}, kLight);
    p.poly({{0.64f, 0.5f}, {0.5f, 0.56f}, {0.62f, 0.95f}, {0.7f, 0.86f}, {0.8f, 0.88f}}, kLight);
    // Sixteen points with radii as close as 0.36 and 0.31 read as a medal's scalloped edge rather
    // than as a star.
    p.softPoly(star(0.5f, 0.42f, 0.36f, 0.31f, 16), 0.01f, kWhite);
    p.ring(0.5f, 0.42f, 0.26f, 0.235f, kLight);
    p.softPoly(star(0.5f, 0.435f, 0.17f, 0.075f, 5), 0.012f, kLight);
}

void paintPerfect(PixelCanvas& c) {
    const Pen p{c, static_cast<float>(c.width())};
    p.softPoly(star(0.5f, 0.54f, 0.42f, 0.18f, 5), 0.04f, kWhite);
}

// The emblem: an arrow flying up through a ring seen from slightly above.
void drawLogo(const Pen& p) {
    const float cy = 0.6f, rx = 0.44f, ry = 0.15f, t = 0.075f;
    p.poly(ellipseArc(0.5f, cy, rx, ry, t, 180, 360), kMid);  // far half, behind the arrow
    p.roundRect(0.455f, 0.3f, 0.545f, 0.9f, 0.03f, kWhite);
    p.softPoly({{0.5f, 0.06f}, {0.66f, 0.34f}, {0.34f, 0.34f}}, 0.015f, kWhite);
    for (float side : {-1.0f, 1.0f})
        p.softPoly({{0.5f + side * 0.03f, 0.72f},
                    {0.5f + side * 0.14f, 0.82f},
                    {0.5f + side * 0.14f, 0.95f},
                    {0.5f + side * 0.03f, 0.87f}},
                   0.008f, kLight);
    p.poly(ellipseArc(0.5f, cy, rx, ry, t, 0, 180), kWhite);  // near half, in front
    for (float x : {0.5f - rx + t * 0.5f, 0.5f + rx - t * 0.5f})
        p.roundRect(x - 0.045f, cy - 0.09f, x + 0.045f, cy + 0.09f, 0.045f, kLight);
}

// The emblem at the canvas's full width; paintIcon draws the same one smaller through a Pen of its
// own.
void paintLogo(PixelCanvas& c) { drawLogo(Pen{c, static_cast<float>(c.width())}); }

// The opening mark: a bold upward arrow in a ring, with speed lines under it.
void paintIntroLogo(PixelCanvas& c) {
    const Pen p{c, static_cast<float>(c.width())};
    p.ring(0.5f, 0.5f, 0.47f, 0.41f, kWhite);
    p.softPoly({{0.5f, 0.16f}, {0.72f, 0.42f}, {0.28f, 0.42f}}, 0.02f, kWhite);
    p.roundRect(0.44f, 0.38f, 0.56f, 0.7f, 0.03f, kWhite);
    p.roundRect(0.3f, 0.74f, 0.7f, 0.79f, 0.025f, kLight);
    p.roundRect(0.36f, 0.82f, 0.64f, 0.86f, 0.02f, kLight);
}

void paintLeaderboard(PixelCanvas& c) {
    const Pen p{c, static_cast<float>(c.width())};
    // A podium: the bars share a floor at 0.84, and their tops at 0.3, 0.48 and 0.6 put first
    // place in the middle, second on the left and third on the right.
    p.roundRect(0.385f, 0.3f, 0.615f, 0.84f, 0.03f, kWhite);
    p.roundRect(0.13f, 0.48f, 0.36f, 0.84f, 0.03f, kWhite);
    p.roundRect(0.64f, 0.6f, 0.87f, 0.84f, 0.03f, kWhite);
    p.softPoly(star(0.5f, 0.17f, 0.1f, 0.045f, 5), 0.01f, kWhite);
}

void paintTrophy(PixelCanvas& c) {
    const Pen p{c, static_cast<float>(c.width())};
    // The handles are whole rings, painted before the cup so that it covers the parts reaching
    // inside it.
    p.ring(0.27f, 0.34f, 0.12f, 0.075f, kWhite);
    p.ring(0.73f, 0.34f, 0.12f, 0.075f, kWhite);
    std::vector<Vec2> cup{{0.25f, 0.18f}, {0.75f, 0.18f}};
    // The bowl: the lower half of an ellipse under the rim.
    for (int i = 0; i <= 24; ++i) {
        // From 0 to pi the points go from the rim's right end down through (0.5, 0.54) and up to
        // its left end. The list already ends at the right corner, so the outline stays in order.
        const float a = kPi * static_cast<float>(i) / 24.0f;
        cup.push_back({0.5f + 0.25f * std::cos(a), 0.2f + 0.34f * std::sin(a)});
    }
    p.softPoly(cup, 0.015f, kWhite);
    // The stem starts at 0.5, above the bowl's lowest point, and the two plates below overlap in
    // the same way, so no gap shows between the parts.
    p.rect(0.45f, 0.5f, 0.55f, 0.72f, kWhite);
    p.roundRect(0.36f, 0.68f, 0.64f, 0.74f, 0.02f, kWhite);
    p.roundRect(0.28f, 0.73f, 0.72f, 0.86f, 0.03f, kWhite);
    p.softPoly(star(0.5f, 0.34f, 0.1f, 0.045f, 5), 0.008f, kLight);
}

void paintGear(PixelCanvas& c) {
    const Pen p{c, static_cast<float>(c.width())};
    p.circle(0.5f, 0.5f, 0.3f, kWhite);
    for (int i = 0; i < 8; ++i) {
        const float a = 45.0f * static_cast<float>(i);
        const float w = 9.5f;  // half a tooth in degrees at the root
        // A tooth tapers outward. Its root, at radius 0.26 inside the disc's 0.3, spans 2 * (9.5 +
        // 3) = 25 degrees, and its tip at 0.41 spans 2 * 5.7 = 11.4 degrees.
        p.softPoly({polar(0.5f, 0.5f, 0.26f, a - w - 3), polar(0.5f, 0.5f, 0.41f, a - w * 0.6f),
                    polar(0.5f, 0.5f, 0.41f, a + w * 0.6f), polar(0.5f, 0.5f, 0.26f, a + w + 3)},
                   0.02f, kWhite);
    }
    // Cut last, once the disc and the teeth are in place, so the hole goes through both.
    punch(c, [](PixelCanvas& m) { Pen{m, static_cast<float>(m.width())}.circle(0.5f, 0.5f, 0.12f, kWhite); });
}

void paintCredits(PixelCanvas& c) {
    const Pen p{c, static_cast<float>(c.width())};
    p.ring(0.5f, 0.5f, 0.44f, 0.36f, kWhite);
    // A letter i inside the ring: the dot, the stem, a serif to the left at its top and a foot
    // across the bottom.
    p.circle(0.5f, 0.3f, 0.065f, kWhite);
    p.roundRect(0.445f, 0.42f, 0.555f, 0.74f, 0.03f, kWhite);
    p.roundRect(0.39f, 0.42f, 0.5f, 0.48f, 0.02f, kWhite);
    p.roundRect(0.39f, 0.7f, 0.61f, 0.76f, 0.02f, kWhite);
}

void paintQuestion(PixelCanvas& c) {
    const Pen p{c, static_cast<float>(c.width())};
    const float cx = 0.5f, cy = 0.35f, ro = 0.23f, ri = 0.12f, mid = (ro + ri) * 0.5f, half = (ro - ri) * 0.5f;
    // The hook starts at the left, runs clockwise over the top and ends at the lower right. The
    // end is written as 400 rather than 40 degrees so that the sweep is 230 degrees forward; from
    // 170 to 40 it would run back underneath.
    p.poly(arc(cx, cy, ro, ri, 170, 400), kWhite);
    const Vec2 start = polar(cx, cy, mid, 170), end = polar(cx, cy, mid, 400);
    p.circle(start.x, start.y, half, kWhite);
    // Starts in the middle of the hook's end and is as wide as the band, 0.23 - 0.12 = 0.11, so
    // the curve passes into the stem without a step.
    p.polyline({end, {0.5f, 0.56f}, {0.5f, 0.64f}}, ro - ri, kWhite);
    p.circle(0.5f, 0.82f, 0.07f, kWhite);
}

void paintSign(PixelCanvas& c, bool in) {
    const Pen p{c, static_cast<float>(c.width())};
    const float w = 0.09f;
    // For signing in, the frame is open to the left and the arrow points into it. Signing out
    // mirrors the frame but not the arrow, which still points right and so leads out.
    if (in) {
        p.polyline({{0.56f, 0.17f}, {0.82f, 0.17f}, {0.82f, 0.83f}, {0.56f, 0.83f}}, w, kWhite);
        p.line(0.14f, 0.5f, 0.5f, 0.5f, 0.11f, kWhite);
        p.softPoly({{0.46f, 0.33f}, {0.66f, 0.5f}, {0.46f, 0.67f}}, 0.02f, kWhite);
    } else {
        p.polyline({{0.44f, 0.17f}, {0.18f, 0.17f}, {0.18f, 0.83f}, {0.44f, 0.83f}}, w, kWhite);
        p.line(0.36f, 0.5f, 0.68f, 0.5f, 0.11f, kWhite);
        p.softPoly({{0.66f, 0.33f}, {0.86f, 0.5f}, {0.66f, 0.67f}}, 0.02f, kWhite);
    }
}

void paintSpeaker(PixelCanvas& c, int waves) {
    const Pen p{c, static_cast<float>(c.width())};
    p.softPoly({{0.13f, 0.39f}, {0.27f, 0.39f}, {0.45f, 0.22f}, {0.45f, 0.78f}, {0.27f, 0.61f}, {0.13f, 0.61f}}, 0.025f,
               kWhite);
    const float cx = 0.46f;
    // The tests add up: 0 leaves the bare speaker, 1 adds the near arc, and 2 adds both.
    if (waves >= 1) {
        p.poly(arc(cx, 0.5f, 0.24f, 0.165f, -45, 45), kWhite);
        // Discs round off the arc's ends: 0.2025 is midway between the radii 0.24 and 0.165, and
        // 0.0375 is half their difference. The outer arc below is finished the same way from its
        // own radii.
        for (float a : {-45.0f, 45.0f})
            p.circle(polar(cx, 0.5f, 0.2025f, a).x, polar(cx, 0.5f, 0.2025f, a).y, 0.0375f, kWhite);
    }
    if (waves >= 2) {
        p.poly(arc(cx, 0.5f, 0.4f, 0.325f, -50, 50), kWhite);
        for (float a : {-50.0f, 50.0f})
            p.circle(polar(cx, 0.5f, 0.3625f, a).x, polar(cx, 0.5f, 0.3625f, a).y, 0.0375f, kWhite);
    }
}

void paintCloud(PixelCanvas& c, Color col) {
    const Pen p{c, static_cast<float>(c.width())};  // 10:7 canvas; y runs to 0.7
    // Three humps over a rounded bar. Both sprites pass an opaque colour, so the overlaps do not
    // show.
    p.circle(0.33f, 0.4f, 0.15f, col);
    p.circle(0.54f, 0.3f, 0.2f, col);
    p.circle(0.74f, 0.42f, 0.13f, col);
    p.roundRect(0.12f, 0.36f, 0.9f, 0.6f, 0.12f, col);
}

// An outline round the whole colour menu, so the hint names the menu, not a button.
void paintStroke(PixelCanvas& c) {
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    constexpr float line = 6, radius = 34;
    c.fillRoundRect(1, 1, w - 1, h - 1, radius, kWhite);
    // A box 6 pixels smaller on all four sides is cut out to leave a frame. Its radius shrinks by
    // the same amount, 34 - 6 = 28, so the line keeps its width round the corners.
    punch(c, [&](PixelCanvas& m) {
        m.fillRoundRect(1 + line, 1 + line, w - 1 - line, h - 1 - line, radius - line, kWhite);
    });
}

// A rounded frame that rings a colour button from just outside its edge.
void paintChosen(PixelCanvas& c) {
    const Pen p{c, static_cast<float>(c.width())};
    p.roundRect(0.01f, 0.01f, 0.99f, 0.99f, 0.22f, kWhite);
    // The sprite is 180 pixels wide and a colour button 160, both at 160 per unit. The hole is
    // 0.89 * 180 = 160.2 pixels across, so at equal scale the frame begins just outside the
    // button.
    punch(c, [](PixelCanvas& m) {
        Pen{m, static_cast<float>(m.width())}.roundRect(0.055f, 0.055f, 0.945f, 0.945f, 0.18f, kWhite);
    });
}

void paintTrack(PixelCanvas& c) {
    const float h = static_cast<float>(c.height());
    // The radius is half the height of the box drawn, so the ends are semicircles: a track 40
    // pixels high has a box of 38 and a radius of 19.
    c.fillRoundRect(1, 1, static_cast<float>(c.width()) - 1.0f, h - 1, h * 0.5f - 1, kWhite);
}

void paintHandle(PixelCanvas& c) {
    const float r = static_cast<float>(c.width()) * 0.5f;
    c.fillCircle(r, r, r - 1, kWhite);
    // A gray rim just inside the white disc's edge, 0.14 of r wide: nearly 7 pixels on a handle of
    // 96.
    c.ring(r, r, r - 1, r - 1 - r * 0.14f, kLight);
}

void paintToggle(PixelCanvas& c, bool on) {
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height()), r = h * 0.5f;
    // The knob's centre lies half the height in from one end: on a canvas of 200 by 100, at x =
    // 150 when on and 50 when off.
    const float knobX = on ? w - r : r, knobR = r * 0.72f;
    if (on) {
        c.fillRoundRect(1, 1, w - 1, h - 1, r - 1, kWhite);
        // On keeps the pill filled. The hole is 0.12 r larger than the knob, and that gap is what
        // sets the white knob apart from the white pill.
        punch(c, [&](PixelCanvas& m) { m.fillCircle(knobX, r, knobR + r * 0.12f, kWhite); });
    } else {
        c.fillRoundRect(1, 1, w - 1, h - 1, r - 1, kWhite);
        // Off keeps just the pill's outline, 0.16 r thick, or 8 pixels at a height of 100.
        punch(c, [&](PixelCanvas& m) {
            m.fillRoundRect(1 + r * 0.16f, 1 + r * 0.16f, w - 1 - r * 0.16f, h - 1 - r * 0.16f, r * 0.84f - 1, kWhite);
        });
    }
    // Painted after the cut, which would otherwise take the knob away too.
    c.fillCircle(knobX, r, knobR, kWhite);
}

void paintBackdrop(PixelCanvas& c, Color top, Color bottom) {
    const int h = c.height();
    for (int y = 0; y < h; ++y) {
        // Runs from 0 at the first row to 1 at the last. A canvas one row high takes the top
        // colour instead of dividing by zero.
        const float t = h > 1 ? static_cast<float>(y) / static_cast<float>(h - 1) : 0.0f;
        auto mix = [t](std::uint8_t a, std::uint8_t b) {
            // Works for a falling channel as well: halfway from 236 to 204 gives 236 - 16 = 220.
            return static_cast<std::uint8_t>(std::lround(a + (static_cast<float>(b) - a) * t));
        };
        c.fillRect(0, static_cast<float>(y), static_cast<float>(c.width()), static_cast<float>(y + 1),
                   {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), 255});
    }
}

// Builds the name a coloured sprite is kept under, the kind and the Colour's name with a dot
// between. install and byColour both go through here, so what is registered and what is looked up
// stay the same. colour must be in range.
std::string colourSprite(const char* kind, int colour) {
    return std::string(kind) + "." + std::string(Art::kColourNames[static_cast<std::size_t>(colour)]);
}

const tv::Sprite* byColour(tv::Engine& e, const char* kind, int colour) {
    // Checked before colourSprite uses the number as an index. A Colour out of range ends like an
    // unknown name in get: a warning and null.
    if (colour < 0 || colour >= static_cast<int>(Art::kColourNames.size())) {
        e.warnOnce(std::string("There is no Colour ") + std::to_string(colour) + " for a " + kind +
                   " sprite; Colours run from 0 to 5");
        return nullptr;
    }
    return Art::get(e, colourSprite(kind, colour));
}

}  // namespace

void Art::install(tv::Engine& engine) {
    auto& lib = engine.sprites();
    // Geometry gives sizes in world units. Rounding to the nearest pixel keeps a product that
    // falls just short of a whole number from losing one.
    const int hoopW = static_cast<int>(std::lround(Geometry::kHoopSprite.x * kWorldPpu));
    const int hoopH = static_cast<int>(std::lround(Geometry::kHoopSprite.y * kWorldPpu));
    const int arrowW = static_cast<int>(std::lround(Geometry::kArrowSprite.x * kWorldPpu));
    const int arrowH = static_cast<int>(std::lround(Geometry::kArrowSprite.y * kWorldPpu));
    for (int i = 0; i < static_cast<int>(kColourNames.size()); ++i) {
        // i is captured by value, so a painter does not depend on the loop variable when it is
        // called.
        lib.add(colourSprite("hoop", i), hoopW, hoopH, kWorldPpu, [i](PixelCanvas& c) { paintHoop(c, i); });
        lib.add(colourSprite("arrow", i), arrowW, arrowH, kWorldPpu, [i](PixelCanvas& c) { paintArrow(c, i); });
        lib.add(colourSprite("button", i), 160, 160, 160, [i](PixelCanvas& c) { paintButton(c, i); });
    }

    // Icons are 160 pixels square, one world unit at scale 1.
    auto icon = [&](const char* name, tv::Sprite::Painter paint) { lib.add(name, 160, 160, 160, std::move(paint)); };
    // These names are the keys Art::get looks up; one changed here but not where it is asked for
    // comes back as null with a warning.
    icon("ui.pause", paintPause);
    icon("ui.continue", paintTriangle);
    icon("ui.play", paintPlay);
    icon("ui.home", paintHome);
    icon("ui.restart", paintRestart);
    icon("ui.yes", paintYes);
    icon("ui.no", paintNo);
    icon("ui.badge", paintBadge);
    icon("ui.perfect", paintPerfect);
    icon("ui.leaderboard", paintLeaderboard);
    icon("ui.achievements", paintTrophy);
    icon("ui.settings", paintGear);
    icon("ui.credits", paintCredits);
    icon("ui.tutorial", paintQuestion);
    icon("ui.signin", [](PixelCanvas& c) { paintSign(c, true); });
    icon("ui.signout", [](PixelCanvas& c) { paintSign(c, false); });
    icon("ui.level.zero", [](PixelCanvas& c) { paintSpeaker(c, 0); });
    icon("ui.level.medium", [](PixelCanvas& c) { paintSpeaker(c, 1); });
    icon("ui.level.strong", [](PixelCanvas& c) { paintSpeaker(c, 2); });
    icon("ui.circle", paintCircle);
    // 320 pixels at 160 per unit, so both logos are two units square at scale 1.
    lib.add("ui.logo", 320, 320, 160, paintLogo);
    lib.add("ui.intrologo", 320, 320, 160, paintIntroLogo);
    lib.add("ui.cloud.white", 200, 140, 160, [](PixelCanvas& c) { paintCloud(c, kWhite); });
    lib.add("ui.cloud.gray", 200, 140, 160, [](PixelCanvas& c) { paintCloud(c, Color{150, 150, 150, 255}); });
    lib.add("ui.stroke", 1055, 180, 160, paintStroke);
    lib.add("ui.chosen", 180, 180, 160, paintChosen);
    // From here to the toggles there are 100 pixels to a unit: the panel is 3.2 units square, with
    // corners of 0.36.
    lib.add("ui.panel", 320, 320, 100, [](PixelCanvas& c) { paintRounded(c, 36); });
    lib.add("ui.button", 360, 120, 100, [](PixelCanvas& c) { paintRounded(c, 30); });
    lib.add("ui.slider.track", 400, 40, 100, paintTrack);
    lib.add("ui.slider.handle", 96, 96, 100, paintHandle);
    lib.add("ui.toggle.on", 200, 100, 100, [](PixelCanvas& c) { paintToggle(c, true); });
    lib.add("ui.toggle.off", 200, 100, 100, [](PixelCanvas& c) { paintToggle(c, false); });
    // Plain squares are tiny: scaled, they stay flat.
    lib.add("ui.darkener", 16, 16, 16, paintBlack);
    lib.add("world.wall", 16, 16, 16, paintSquare);
    lib.add("world.line", 16, 16, 16, paintSquare);
    // Backdrops cover a 9:16 screen (5.625 by 10 units) and a little more.
    lib.add("bg.gray", 96, 160, 16, [](PixelCanvas& c) {
        paintBackdrop(c, {236, 238, 241, 255}, {204, 208, 214, 255});
    });
    // 96 by 160 pixels at 16 per unit make 6 by 10 units, so the spare is in the width.
    lib.add("bg.darkgray", 96, 160, 16, [](PixelCanvas& c) { paintBackdrop(c, {62, 70, 82, 255}, {40, 46, 55, 255}); });
}

void Art::paintIcon(PixelCanvas& c) {
    // Heights are measured by the width too, so the canvas has to be square for the tile to fit.
    const float w = static_cast<float>(c.width());
    // The dark backdrop's two shades, as a rounded tile with a lighter top.
    c.fillRoundRect(0.03f * w, 0.03f * w, 0.97f * w, 0.97f * w, 0.2f * w, {40, 46, 55, 255});
    c.fillRoundRect(0.03f * w, 0.03f * w, 0.97f * w, 0.6f * w, 0.2f * w, {62, 70, 82, 255});
    // Fills in the lighter box's rounded lower corners, which begin at 0.6 - 0.2 = 0.4, so the two
    // shades meet in a straight line.
    c.fillRect(0.03f * w, 0.4f * w, 0.97f * w, 0.6f * w, {62, 70, 82, 255});
    // Four fifths of the width, moved right by 0.1 to centre it and down by 0.08.
    drawLogo(Pen{c, 0.8f * w, 0.1f * w, 0.08f * w});
}

const tv::Sprite* Art::get(tv::Engine& engine, std::string_view name) {
    // Callers must be ready for null, which is what an unknown name gives.
    if (const tv::Sprite* s = engine.sprites().find(name)) return s;
    engine.warnOnce("There is no sprite named \"" + std::string(name) + "\"; it is drawn as nothing");
    return nullptr;
}

// These three differ just in the kind, which has to match the prefix install used.
const tv::Sprite* Art::hoop(tv::Engine& e, int colour) { return byColour(e, "hoop", colour); }
const tv::Sprite* Art::arrow(tv::Engine& e, int colour) { return byColour(e, "arrow", colour); }
const tv::Sprite* Art::colourButton(tv::Engine& e, int colour) { return byColour(e, "button", colour); }

}  // namespace tolvane
