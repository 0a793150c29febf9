#include "render/PixelCanvas.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tv {

namespace {

// Every shape but the rectangle is scan-converted: each pixel row is cut into this
// many sub-rows, and on each sub-row the shape's horizontal spans are exact, so the
// coverage is exact across a row and sampled sixteen times down it.
constexpr int kSubRows = 16;

struct Span {
    float a, b;
};

std::uint32_t pack(Color c) {
    return (std::uint32_t{c.a} << 24) | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | std::uint32_t{c.b};
}

Color unpack(std::uint32_t p) {
    return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p),
            static_cast<std::uint8_t>(p >> 24)};
}

// Rounds half away from zero like lround, without the library call: every sprite
// pixel goes through here several times while the first frame waits.
std::uint8_t toByte(float v) {
    if (!(v >= 0.5f)) return 0;  // also NaN
    if (v >= 254.5f) return 255;
    return static_cast<std::uint8_t>(static_cast<double>(v) + 0.5);  // exact in double
}

// Half the width of an ellipse (or circle) on the horizontal line dy from its centre.
bool ellipseHalf(float dy, float rx, float ry, float& half) {
    if (rx <= 0 || ry <= 0) return false;
    const float t = dy / ry;
    if (t <= -1.0f || t >= 1.0f) return false;
    half = rx * std::sqrt(1.0f - t * t);
    return true;
}

// Adds the part of [a, b) that falls on each pixel of the row to acc, weighted.
void accumulate(std::vector<float>& acc, float a, float b, float weight, int& minX, int& maxX) {
    const float w = static_cast<float>(acc.size());
    a = std::max(a, 0.0f);
    b = std::min(b, w);
    if (!(b > a)) return;
    const int ia = std::min(static_cast<int>(a), static_cast<int>(acc.size()) - 1);
    const int ib = std::min(static_cast<int>(b), static_cast<int>(acc.size()) - 1);
    minX = std::min(minX, ia);
    maxX = std::max(maxX, ib);
    auto at = [&acc](int i) -> float& { return acc[static_cast<std::size_t>(i)]; };
    if (ia == ib) {
        at(ia) += (b - a) * weight;
        return;
    }
    at(ia) += (static_cast<float>(ia + 1) - a) * weight;
    for (int i = ia + 1; i < ib; ++i) at(i) += weight;
    at(ib) += (b - static_cast<float>(ib)) * weight;
}

// Fills the rows between top and bottom with the spans spansAt(y, out) gives for
// each sub-row centre y. Spans on one sub-row must not overlap.
template <class SpansAt>
void rasterize(PixelCanvas& canvas, float top, float bottom, Color c, SpansAt&& spansAt) {
    if (c.a == 0 || canvas.width() <= 0) return;
    if (!(top < bottom)) return;  // also rejects NaN
    const int r0 = std::max(0, static_cast<int>(std::floor(top)));
    const int r1 = std::min(canvas.height(), static_cast<int>(std::ceil(bottom)));
    std::vector<float> acc(static_cast<std::size_t>(canvas.width()), 0.0f);
    std::vector<Span> spans;
    constexpr float weight = 1.0f / kSubRows;
    for (int row = r0; row < r1; ++row) {
        int minX = std::numeric_limits<int>::max(), maxX = -1;
        for (int k = 0; k < kSubRows; ++k) {
            const float y = static_cast<float>(row) + (static_cast<float>(k) + 0.5f) * weight;
            spans.clear();
            spansAt(y, spans);
            for (const Span& s : spans) accumulate(acc, s.a, s.b, weight, minX, maxX);
        }
        for (int x = minX; x <= maxX; ++x) {
            float& cover = acc[static_cast<std::size_t>(x)];
            if (cover > 0.0f) canvas.blend(x, row, c, std::min(cover, 1.0f));
            cover = 0.0f;
        }
    }
}

}  // namespace

PixelCanvas::PixelCanvas(int w, int h)
    : w_(std::max(0, w)), h_(std::max(0, h)), px_(static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_), 0u) {}

void PixelCanvas::clear(Color c) { std::fill(px_.begin(), px_.end(), pack(c)); }

// Source-over with straight (not premultiplied) alpha on both sides.
void PixelCanvas::blend(int x, int y, Color c, float coverage) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    if (!(coverage > 0.0f)) return;
    const float sa = static_cast<float>(c.a) / 255.0f * std::min(coverage, 1.0f);
    std::uint32_t& p = px_[static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x)];
    // The two common cases, with what the general formula gives for them: opaque paint
    // at full cover replaces the pixel, and paint on a clear pixel keeps its own colour.
    if (sa == 1.0f) {
        p = pack(c);
        return;
    }
    const Color d = unpack(p);
    if (d.a == 0) {
        p = sa > 0.0f ? pack({c.r, c.g, c.b, toByte(sa * 255.0f)}) : 0u;
        return;
    }
    const float da = static_cast<float>(d.a) / 255.0f;
    const float oa = sa + da * (1.0f - sa);
    if (oa <= 0.0f) {
        p = 0;
        return;
    }
    const float dw = da * (1.0f - sa);
    auto mix = [&](std::uint8_t s, std::uint8_t t) {
        return toByte((static_cast<float>(s) * sa + static_cast<float>(t) * dw) / oa);
    };
    p = pack({mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), toByte(oa * 255.0f)});
}

// Rectangles are common enough (backdrops, bars) to get exact coverage both ways.
void PixelCanvas::fillRect(float x0, float y0, float x1, float y1, Color c) {
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    x0 = std::max(x0, 0.0f);
    y0 = std::max(y0, 0.0f);
    x1 = std::min(x1, static_cast<float>(w_));
    y1 = std::min(y1, static_cast<float>(h_));
    if (!(x1 > x0) || !(y1 > y0) || c.a == 0) return;
    const int ix0 = static_cast<int>(x0), iy0 = static_cast<int>(y0);
    const int ix1 = static_cast<int>(std::ceil(x1)), iy1 = static_cast<int>(std::ceil(y1));
    for (int y = iy0; y < iy1; ++y) {
        const float cy = std::min(y1, static_cast<float>(y + 1)) - std::max(y0, static_cast<float>(y));
        for (int x = ix0; x < ix1; ++x) {
            const float cx = std::min(x1, static_cast<float>(x + 1)) - std::max(x0, static_cast<float>(x));
            blend(x, y, c, cx * cy);
        }
    }
}

void PixelCanvas::fillRoundRect(float x0, float y0, float x1, float y1, float radius, Color c) {
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    const float r = std::clamp(radius, 0.0f, std::min(x1 - x0, y1 - y0) * 0.5f);
    rasterize(*this, y0, y1, c, [&](float y, std::vector<Span>& out) {
        if (y < y0 || y >= y1) return;
        float dy = 0;
        if (y < y0 + r)
            dy = y0 + r - y;
        else if (y > y1 - r)
            dy = y - (y1 - r);
        float inset = 0;
        if (dy > 0) {
            float half = 0;
            if (!ellipseHalf(dy, r, r, half)) return;
            inset = r - half;
        }
        out.push_back({x0 + inset, x1 - inset});
    });
}

void PixelCanvas::fillCircle(float cx, float cy, float r, Color c) { fillEllipse(cx, cy, r, r, c); }

void PixelCanvas::fillEllipse(float cx, float cy, float rx, float ry, Color c) {
    rasterize(*this, cy - ry, cy + ry, c, [&](float y, std::vector<Span>& out) {
        float half = 0;
        if (ellipseHalf(y - cy, rx, ry, half)) out.push_back({cx - half, cx + half});
    });
}

void PixelCanvas::ring(float cx, float cy, float rOuter, float rInner, Color c) {
    if (rInner > rOuter) std::swap(rInner, rOuter);
    ellipseRing(cx, cy, rOuter, rOuter, rOuter - rInner, c);
}

// The band between the ellipse (rx, ry) and the one thickness smaller on both axes,
// so the ring stays inside the same box as fillEllipse with the same radii.
void PixelCanvas::ellipseRing(float cx, float cy, float rx, float ry, float thickness, Color c) {
    const float irx = rx - thickness, iry = ry - thickness;
    rasterize(*this, cy - ry, cy + ry, c, [&](float y, std::vector<Span>& out) {
        float outer = 0, inner = 0;
        if (!ellipseHalf(y - cy, rx, ry, outer)) return;
        if (ellipseHalf(y - cy, irx, iry, inner)) {
            out.push_back({cx - outer, cx - inner});
            out.push_back({cx + inner, cx + outer});
        } else {
            out.push_back({cx - outer, cx + outer});
        }
    });
}

// Nonzero winding, so outlines that cross themselves (a pentagram) fill solid.
void PixelCanvas::fillPolygon(const std::vector<Vec2>& points, Color c) {
    if (points.size() < 3) return;
    float top = points[0].y, bottom = points[0].y;
    for (const Vec2& p : points) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    struct Crossing {
        float x;
        int dir;
    };
    std::vector<Crossing> xs;
    rasterize(*this, top, bottom, c, [&](float y, std::vector<Span>& out) {
        xs.clear();
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Vec2 a = points[i], b = points[(i + 1) % points.size()];
            if ((a.y <= y) == (b.y <= y)) continue;
            // Measured from the upper end either way, so the winding direction cannot
            // change a pixel by rounding.
            const Vec2 u = a.y < b.y ? a : b, d = a.y < b.y ? b : a;
            const float x = u.x + (y - u.y) * (d.x - u.x) / (d.y - u.y);
            xs.push_back({x, b.y > a.y ? 1 : -1});
        }
        std::sort(xs.begin(), xs.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
        int winding = 0;
        float start = 0;
        for (const Crossing& k : xs) {
            const int before = winding;
            winding += k.dir;
            if (before == 0 && winding != 0) start = k.x;
            if (before != 0 && winding == 0 && k.x > start) out.push_back({start, k.x});
        }
    });
}

// A stroke with round caps, so strokes that share an end join without a notch.
void PixelCanvas::line(float x0, float y0, float x1, float y1, float width, Color c) {
    const float r = width * 0.5f;
    if (!(r > 0)) return;
    const float dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    const float nx = len > 0 ? -dy / len * r : 0, ny = len > 0 ? dx / len * r : 0;
    const Vec2 quad[4] = {{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}};
    rasterize(*this, std::min(y0, y1) - r, std::max(y0, y1) + r, c, [&](float y, std::vector<Span>& out) {
        // The capsule is convex: its span is the hull of the two end discs' spans and
        // the side rectangle's.
        float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
        float half = 0;
        if (ellipseHalf(y - y0, r, r, half)) lo = std::min(lo, x0 - half), hi = std::max(hi, x0 + half);
        if (ellipseHalf(y - y1, r, r, half)) lo = std::min(lo, x1 - half), hi = std::max(hi, x1 + half);
        if (len > 0) {
            for (int i = 0; i < 4; ++i) {
                const Vec2 a = quad[i], b = quad[(i + 1) % 4];
                if ((a.y <= y) == (b.y <= y)) continue;
                const float x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        }
        if (hi > lo) out.push_back({lo, hi});
    });
}

}  // namespace tv
