// The home-screen icons, painted from the game's own sprites: the arrow shooting up
// through a hoop of its Colour on the dark backdrop. web/icons.cjs writes them as PNG.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/render/PixelCanvas.hpp"
#include "platform/world/Engine.hpp"
#include "scenes/Art.hpp"

namespace {

tv::Color unpack(std::uint32_t p) {
    return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p),
            static_cast<std::uint8_t>(p >> 24)};
}

// Draws sprite s into the box (x0, y0, w, h) of the canvas, four samples a pixel each way.
void stamp(tv::PixelCanvas& c, const tv::Sprite& s, float x0, float y0, float w, float h) {
    const auto& px = s.pixels();
    constexpr int kSub = 4;
    for (int y = std::max(0, static_cast<int>(y0)); y < std::min(c.height(), static_cast<int>(std::ceil(y0 + h))); ++y)
        for (int x = std::max(0, static_cast<int>(x0)); x < std::min(c.width(), static_cast<int>(std::ceil(x0 + w)));
             ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    const float u = (x + (sx + 0.5f) / kSub - x0) / w, v = (y + (sy + 0.5f) / kSub - y0) / h;
                    if (u < 0 || v < 0 || u >= 1 || v >= 1) continue;
                    const tv::Color p = unpack(px[static_cast<std::size_t>(
                        static_cast<int>(v * s.height()) * s.width() + static_cast<int>(u * s.width()))]);
                    const float pa = p.a / 255.0f;
                    r += p.r * pa, g += p.g * pa, b += p.b * pa, a += pa;
                }
            if (a <= 0) continue;
            const tv::Color mean{static_cast<std::uint8_t>(r / a), static_cast<std::uint8_t>(g / a),
                                 static_cast<std::uint8_t>(b / a), 255};
            c.blend(x, y, mean, a / (kSub * kSub));
        }
}

std::unique_ptr<tv::Engine> engine;
std::unique_ptr<tv::PixelCanvas> canvas;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const std::uint32_t* tv_icon(int size, int maskable) {
    if (!engine) {
        engine = std::make_unique<tv::Engine>();
        tolvane::Art::install(*engine);
    }
    tv::Engine& e = *engine;
    canvas = std::make_unique<tv::PixelCanvas>(size, size);
    tv::PixelCanvas& c = *canvas;
    const float n = static_cast<float>(size);
    stamp(c, *tolvane::Art::get(e, "bg.darkgray"), 0, 0, n, n);
    // A maskable icon keeps its picture inside the middle 80%, which any mask leaves.
    const float k = maskable ? 0.72f : 0.9f, side = n * k, left = 0.5f * (n - side), top = 0.5f * (n - side);
    constexpr int kRed = 2;
    const tv::Sprite& arrow = *tolvane::Art::arrow(e, kRed);
    const tv::Sprite& hoop = *tolvane::Art::hoop(e, kRed);
    const float arrowH = side * 0.78f, arrowW = arrowH * arrow.width() / arrow.height();
    const float hoopW = side * 0.96f, hoopH = hoopW * hoop.height() / hoop.width();
    stamp(c, arrow, 0.5f * (n - arrowW), top + side * 0.08f, arrowW, arrowH);
    stamp(c, hoop, left + 0.5f * (side - hoopW), top + side * 0.5f - 0.5f * hoopH, hoopW, hoopH);
    return c.pixels().data();
}
