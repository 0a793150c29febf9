#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "world/Component.hpp"
#include "world/Math.hpp"

namespace tv {

enum class TextAlign { Left, Center, Right };

// A user-interface text. Inline <color=NAME>...</color> or <color=#RRGGBB> tags draw
// their part in that colour and are never shown. The version changes only when the
// content, colour or size does, so a renderer draws the glyphs again only then.
class Text : public Component {
public:
    Text() = default;
    Text(std::string content, int fontSize, Color c = {255, 255, 255, 255}, TextAlign a = TextAlign::Center)
        : align(a), text_(std::move(content)), color_(c), fontSize_(fontSize) {}

    const std::string& text() const { return text_; }
    void setText(std::string_view t) {
        if (t == text_) return;
        text_.assign(t.data(), t.size());
        ++version_;
    }
    Color color() const { return color_; }
    void setColor(Color c) {
        if (c == color_) return;
        color_ = c;
        ++version_;
    }
    int fontSize() const { return fontSize_; }
    std::uint32_t version() const { return version_; }

    TextAlign align = TextAlign::Center;
    bool bold = false;

private:
    std::string text_;
    Color color_{255, 255, 255, 255};
    int fontSize_ = 48;
    std::uint32_t version_ = 1;
};

}  // namespace tv
