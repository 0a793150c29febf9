/*
 * Turns the engine's draws into calls on the page, between a beginFrame and an endFrame. Sprites
 * and texts are kept on the page and referred to by number, so a repeated draw sends only its
 * place and colour. A sprite goes by its own id, a text by a slot that is handed out here and
 * reused once its entry is released. Y is flipped in each draw.
 */
#include "backends/web/WebRenderer.hpp"

#include <algorithm>
#include <cmath>

#include "render/Sprite.hpp"

// The page's side, in web/library.js. Colours travel as 0xRRGGBBAA.
extern "C" {
void tvw_begin(int w, int h, std::uint32_t clear);
void tvw_end();
void tvw_snapshot();
void tvw_sprite_image(std::uint32_t id, const std::uint32_t* argb, int w, int h);
void tvw_sprite(std::uint32_t id, float cx, float cy, float w, float h, float rotationDeg, std::uint32_t tint);
void tvw_rect(float x, float y, float w, float h, std::uint32_t rgba);
int tvw_measure(const char* utf8, int bytes, int px, int bold);
void tvw_text_begin(int slot, int w, int h, int px, int bold);
void tvw_text_run(int slot, int x, int baseline, const char* utf8, int bytes, std::uint32_t rgb);
void tvw_text(int slot, float left, float top, int alpha);
void tvw_text_free(int slot);
}

namespace tv {

namespace {

constexpr std::size_t kMaxSpriteId = 1u << 16;

// DejaVu Sans's vertical metrics in font units (2048 to the em), rounded up to whole
// pixels the way the desktop's font library does, so lines sit where they sit there.
constexpr int kUnitsPerEm = 2048, kAscender = 1901, kLineHeight = 2384;
// Adding one less than the divisor rounds up: at 16 px the ascent is 30416 / 2048 = 14.85, so 15,
// and the line height 18.6, so 19.
int ascentPx(int px) { return (kAscender * px + kUnitsPerEm - 1) / kUnitsPerEm; }
int lineSkipPx(int px) { return (kLineHeight * px + kUnitsPerEm - 1) / kUnitsPerEm; }

std::uint32_t pack(Color c) {
    return (std::uint32_t{c.r} << 24) | (std::uint32_t{c.g} << 16) | (std::uint32_t{c.b} << 8) | c.a;
}

}  // namespace

WebRenderer::WebRenderer(int w, int h, bool keepFrame) : w_(w), h_(h) {
    sprites_.reserve(256);
    if (keepFrame) tvw_snapshot();
}

WebRenderer::~WebRenderer() {
    for (auto& [id, e] : texts_)
        if (e.slot) tvw_text_free(e.slot);
}

void WebRenderer::beginFrame(Color clear) { tvw_begin(w_, h_, pack(clear)); }

// Makes sure the page holds this sprite's image; false means it cannot be drawn. Another sprite
// with the same id replaces the image, while new pixels in the same sprite object are not sent
// again.
bool WebRenderer::uploaded(const Sprite& s) {
    const std::uint32_t id = s.id();
    if (id >= kMaxSpriteId) return false;
    if (id >= sprites_.size()) sprites_.resize(id + 1, nullptr);
    if (sprites_[id] == &s) return true;
    const auto& px = s.pixels();
    if (s.width() <= 0 || s.height() <= 0 ||
        px.size() < static_cast<std::size_t>(s.width()) * static_cast<std::size_t>(s.height()))
        return false;
    tvw_sprite_image(id, px.data(), s.width(), s.height());
    sprites_[id] = &s;
    return true;
}

void WebRenderer::drawSprite(const Sprite& s, Vec2 center, Vec2 size, float rotationDeg, Color tint) {
    if (tint.a == 0 || size.x == 0 || size.y == 0) return;
    // Wholly off the game's screen it would show nothing: it is neither drawn nor
    // painted until it comes into view (a scene's first frame has many waiting off it).
    const float aw = std::fabs(size.x), ah = std::fabs(size.y);
    // The box stays in y-up pixels: flipping would mirror box and screen alike and leave their
    // overlap the same.
    if (missesTarget(center.x - 0.5f * aw, center.y - 0.5f * ah, aw, ah, rotationDeg, static_cast<float>(w_),
                     static_cast<float>(h_)))
        return;
    if (!uploaded(s)) return;
    // A negative size mirrors the picture before it is turned; the page turns clockwise.
    tvw_sprite(s.id(), center.x, static_cast<float>(h_) - center.y, size.x, size.y, -rotationDeg, pack(tint));
}

// Unlike a sprite, a rectangle is sent by its top left corner: on a screen 800 high, a centre at y
// 100 and a height of 50 give 800 - 100 - 25 = 675.
void WebRenderer::drawRect(Vec2 center, Vec2 size, Color c) {
    if (c.a == 0) return;
    const float w = std::fabs(size.x), h = std::fabs(size.y);
    tvw_rect(center.x - 0.5f * w, static_cast<float>(h_) - center.y - 0.5f * h, w, h, pack(c));
}

void WebRenderer::drawText(const TextDraw& t) {
    if (t.content.empty() || t.color.a == 0 || t.fontSize <= 0) return;
    const int wrap = t.box.x > 0 ? static_cast<int>(std::lround(t.box.x)) : 0;
    // Alpha is left out of the look, so a fading text keeps its picture and is not laid out again
    // each frame.
    const Color rgb{t.color.r, t.color.g, t.color.b, 255};
    TextEntry& e = texts_.use(t.cacheId, frames_);
    const TextLook look{t.version, t.fontSize, wrap, rgb, t.align, t.bold};
    if (!e.built || e.look != look) {
        e.look = look;
        e.built = true;
        buildText(e, t);
    }
    if (!e.slot) return;
    const float halfBox = 0.5f * std::max(t.box.x, 0.0f);
    const float left = alignedLeft(t.align, t.center.x, halfBox, static_cast<float>(e.w));
    const float top = static_cast<float>(h_) - t.center.y - 0.5f * static_cast<float>(e.h);
    // Whole pixels keep the glyphs sharp; the text's alpha fades all of it at once.
    tvw_text(e.slot, std::round(left), std::round(top), t.color.a);
}

// Lays the text out and draws it into its slot. The look must be set before the call, since its
// colour and wrap width are read from it.
void WebRenderer::buildText(TextEntry& e, const TextDraw& t) {
    ++textRenders_;
    const int px = std::clamp(t.fontSize, 1, 1000);
    const int bold = t.bold ? 1 : 0;
    layout_.parse(t.content, e.look.rgb);
    const std::string& plain = layout_.plain();
    // Wrapping and placing the runs share this measure, so both see the same widths; an empty
    // range is 0 without asking the page.
    auto measure = [&](std::size_t begin, std::size_t end) {
        return end > begin ? tvw_measure(plain.data() + begin, static_cast<int>(end - begin), px, bold) : 0;
    };
    layout_.wrap(e.look.wrap, measure);
    const auto& lines = layout_.lines();
    const int blockW = layout_.widest();
    const int skip = lineSkipPx(px);
    const int blockH = skip * static_cast<int>(lines.size() - 1) + skip;
    // A text built again keeps its slot; a new one takes a released number before a fresh one.
    // Numbers start at 1, as 0 means none.
    if (!e.slot) {
        if (!freeSlots_.empty()) {
            e.slot = freeSlots_.back();
            freeSlots_.pop_back();
        } else {
            e.slot = nextSlot_++;
        }
    }
    e.w = blockW;
    e.h = blockH;
    tvw_text_begin(e.slot, blockW, blockH, px, bold);
    const int ascent = ascentPx(px);
    layout_.forEachRun(
        blockW, t.align, measure, [&](std::size_t line, int x, std::size_t begin, std::size_t end, Color color) {
            // Counted from the block's top: at 16 px the third line's baseline is 2 * 19 + 15 =
            // 53.
            const int baseline = static_cast<int>(line) * skip + ascent;
            tvw_text_run(e.slot, x, baseline, plain.data() + begin, static_cast<int>(end - begin), pack(color));
        });
}

void WebRenderer::endFrame() {
    ++frames_;
    // The page's canvas is freed before its number goes back on the list, so the next text to take
    // it starts anew.
    texts_.endFrame(frames_, [this](TextEntry& e) {
        if (!e.slot) return;
        tvw_text_free(e.slot);
        freeSlots_.push_back(e.slot);
    });
    tvw_end();
}

void WebRenderer::forgetTexts() {
    // Slots stay with their entries and are drawn over at the next use, even though the look is
    // unchanged.
    for (auto& entry : texts_) entry.second.built = false;
}

bool WebRenderer::saveScreenshot(const std::string&) { return true; }

}  // namespace tv
