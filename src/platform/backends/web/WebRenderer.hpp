#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/Renderer.hpp"
#include "render/TextCache.hpp"
#include "render/TextLayout.hpp"

namespace tv {

// The browser's renderer: draws through the page's Canvas 2D context (web/library.js).
// Each sprite is made into an image once, from the same painted pixels as on the
// desktop; texts are laid out here and drawn in DejaVu Sans, which the page loads.
// The page letterboxes the game's screen into the canvas at the display's real
// pixels; game pixels (origin bottom left, y up) are flipped here.
class WebRenderer final : public Renderer {
public:
    // keepFrame: draw each frame at the game's own size first, so it can be read back
    // exactly (screenshots), then scale it onto the page.
    WebRenderer(int w, int h, bool keepFrame);
    ~WebRenderer() override;
    WebRenderer(const WebRenderer&) = delete;
    WebRenderer& operator=(const WebRenderer&) = delete;

    void beginFrame(Color clear) override;
    void drawSprite(const Sprite& s, Vec2 center, Vec2 size, float rotationDeg, Color tint) override;
    void drawRect(Vec2 center, Vec2 size, Color c) override;
    void drawText(const TextDraw& t) override;
    void endFrame() override;
    // A page cannot write files: with keepFrame the page reads the last frame itself
    // (window.tolvane.frameImage()), so this only reports success.
    bool saveScreenshot(const std::string& path) override;
    void resize(int w, int h) override {
        w_ = w;
        h_ = h;
    }

    std::uint64_t textRenders() const { return textRenders_; }
    // The page's fonts changed (they arrived after the first frames, drawn in the
    // browser's own): every text is laid out and drawn again when next shown.
    void forgetTexts();

private:
    struct TextEntry {
        int slot = 0;  // the page's canvas for it; 0 = none
        TextLook look;
        int w = 0, h = 0;
        bool built = false;
        std::uint64_t lastUsed = 0;
    };

    bool uploaded(const Sprite& s);
    void buildText(TextEntry& e, const TextDraw& t);

    int w_, h_;
    std::uint64_t frames_ = 0;
    std::vector<const Sprite*> sprites_;  // by id: the sprite whose image the page holds
    TextCache<TextEntry> texts_;
    std::vector<int> freeSlots_;
    int nextSlot_ = 1;
    std::uint64_t textRenders_ = 0;
    TextLayout layout_;
};

}  // namespace tv
