#pragma once
#include <cstdint>
#include <vector>

#include "world/Math.hpp"

namespace tv {

// A small RGBA raster that the game's sprites are painted on in code. Coordinates
// are pixels with the origin at the top left; shapes are anti-aliased by coverage.
class PixelCanvas {
public:
    PixelCanvas(int w, int h);
    int width() const { return w_; }
    int height() const { return h_; }
    // Pixels as 0xAARRGGBB, row by row from the top.
    const std::vector<std::uint32_t>& pixels() const { return px_; }
    std::vector<std::uint32_t>& pixels() { return px_; }

    void clear(Color c);
    void blend(int x, int y, Color c, float coverage = 1.0f);
    void fillRect(float x0, float y0, float x1, float y1, Color c);
    void fillRoundRect(float x0, float y0, float x1, float y1, float radius, Color c);
    void fillCircle(float cx, float cy, float r, Color c);
    void ring(float cx, float cy, float rOuter, float rInner, Color c);
    void ellipseRing(float cx, float cy, float rx, float ry, float thickness, Color c);
    void fillEllipse(float cx, float cy, float rx, float ry, Color c);
    void fillPolygon(const std::vector<Vec2>& points, Color c);
    void line(float x0, float y0, float x1, float y1, float width, Color c);

private:
    int w_, h_;
    std::vector<std::uint32_t> px_;
};

}  // namespace tv
