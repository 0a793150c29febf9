#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "Math.hpp"
#include "Text.hpp"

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
};

}  // namespace tv
