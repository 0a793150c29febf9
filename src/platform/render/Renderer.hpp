#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/Text.hpp"
#include "world/Math.hpp"

namespace tv {

class Sprite;

// One text to draw. cacheId and version let a renderer keep the rendered glyphs
// until the text's content, colour or size changes.
struct TextDraw {
    std::uint64_t cacheId;
    std::uint32_t version;
    std::string_view content;
    int fontSize;
    Color color;
    Vec2 center;  // screen pixels, y up
    Vec2 box;     // wrap width and the rectangle to align in; 0 means unbounded
    TextAlign align;
    bool bold;
};

// Whether a picture over x..x+w, y..y+h, turned about its centre by rotationDeg, lies
// wholly outside a target tw x th, so that nothing of it would show (a pixel to spare
// for the rounding to whole pixels).
inline bool missesTarget(float x, float y, float w, float h, float rotationDeg, float tw, float th) {
    float x0 = x, y0 = y, x1 = x + w, y1 = y + h;
    if (rotationDeg != 0.0f) {
        // Turned about its centre, a picture stays within the circle through its corners.
        const float cx = x + 0.5f * w, cy = y + 0.5f * h, half = 0.5f * std::hypot(w, h);
        x0 = cx - half, x1 = cx + half, y0 = cy - half, y1 = cy + half;
    }
    return x1 < -1.0f || y1 < -1.0f || x0 > tw + 1.0f || y0 > th + 1.0f;
}

// Draws in screen pixels with the origin at the bottom left and y upward.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void beginFrame(Color clear) = 0;
    virtual void drawSprite(const Sprite& s, Vec2 center, Vec2 size, float rotationDeg, Color tint) = 0;
    virtual void drawRect(Vec2 center, Vec2 size, Color c) = 0;
    virtual void drawText(const TextDraw& t) = 0;
    virtual void endFrame() = 0;
    virtual bool saveScreenshot(const std::string& path) = 0;
    // Pictures (sprites, their copies at a drawn size, texts) made or made again so far:
    // a frame that makes many pays for them.
    virtual std::uint64_t picturesMade() const { return 0; }
    // The game's screen is now w x h (a page whose shape changed, at a scene load).
    // Only the browser's renderer follows; the desktop's screen keeps its size for good.
    virtual void resize(int /*w*/, int /*h*/) {}
};

}  // namespace tv
