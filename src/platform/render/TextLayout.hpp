#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Text.hpp"
#include "world/Math.hpp"

namespace tv {

// What a text's cached picture was made from: when any of it changes, the picture is
// made again.
struct TextLook {
    std::uint32_t version = 0;
    int px = 0, wrap = 0;
    Color rgb;
    TextAlign align = TextAlign::Center;
    bool bold = false;
    friend bool operator==(const TextLook&, const TextLook&) = default;
};

// The left edge of a line `width` wide, aligned in a box reaching halfBox either side
// of centerX (a centred text ignores the box).
inline float alignedLeft(TextAlign align, float centerX, float halfBox, float width) {
    switch (align) {
        case TextAlign::Left:
            return centerX - halfBox;
        case TextAlign::Right:
            return centerX + halfBox - width;
        default:
            return centerX - 0.5f * width;
    }
}

// A text's layout before any glyph is drawn: the colour tags taken out into runs of
// one colour, then the plain text broken into lines that fit a width. Renderers give
// it their font's measure; the scratch is kept so a relayout allocates little.
class TextLayout {
public:
    struct Span {
        std::size_t begin, end;  // in plain()
        Color color;
    };
    struct Line {
        std::size_t begin, end;  // in plain()
        int width;
    };

    // Takes <color=NAME>...</color> and <color=#RRGGBB[AA]> tags out of content.
    void parse(std::string_view content, Color base);
    // Breaks the plain text at line breaks and, when wrap > 0, between words so each
    // line fits wrap pixels; a word wider than that gets a line of its own. measure
    // gives the width of plain()[begin, end).
    template <class Measure>
    void wrap(int wrap, Measure&& measure);

    const std::string& plain() const { return plain_; }
    const std::vector<Span>& spans() const { return spans_; }
    const std::vector<Line>& lines() const { return lines_; }
    int widest() const;
    // Calls run(line, x, begin, end, color) for every run of one colour on every line,
    // x being where plain()[begin, end) starts in a block blockW wide whose lines are
    // aligned as align. measure is the one given to wrap.
    template <class Measure, class Run>
    void forEachRun(int blockW, TextAlign align, Measure&& measure, Run&& run) const;

    // The colour a tag names: #RRGGBB, #RRGGBBAA or one of the usual rich-text names.
    static bool tagColor(std::string_view v, Color& out);

private:
    std::string plain_;
    std::vector<Span> spans_;
    std::vector<Color> colorStack_;
    std::vector<Line> lines_;
};

template <class Measure>
void TextLayout::wrap(int wrap, Measure&& measure) {
    lines_.clear();
    std::size_t p = 0;
    while (p <= plain_.size()) {
        std::size_t pe = plain_.find('\n', p);
        if (pe == std::string::npos) pe = plain_.size();
        if (wrap <= 0) {
            lines_.push_back({p, pe, measure(p, pe)});
        } else {
            std::size_t start = p;
            while (true) {
                // Take words while the line still fits.
                std::size_t fit = start, pos = start;
                int fitWidth = 0;
                bool any = false;
                while (pos < pe) {
                    std::size_t we = pos;
                    while (we < pe && plain_[we] == ' ') ++we;
                    while (we < pe && plain_[we] != ' ') ++we;
                    const int w = measure(start, we);
                    if (any && w > wrap) break;
                    any = true;
                    fit = we;
                    fitWidth = w;
                    pos = we;
                }
                lines_.push_back({start, fit, fitWidth});
                start = fit;
                while (start < pe && plain_[start] == ' ') ++start;
                if (start >= pe) break;
            }
        }
        if (pe == plain_.size()) break;
        p = pe + 1;
    }
}

template <class Measure, class Run>
void TextLayout::forEachRun(int blockW, TextAlign align, Measure&& measure, Run&& run) const {
    for (std::size_t li = 0; li < lines_.size(); ++li) {
        const Line& l = lines_[li];
        int x0 = 0;
        if (align == TextAlign::Center)
            x0 = (blockW - l.width) / 2;
        else if (align == TextAlign::Right)
            x0 = blockW - l.width;
        for (const Span& s : spans_) {
            const std::size_t b = std::max(s.begin, l.begin), en = std::min(s.end, l.end);
            if (b >= en) continue;
            run(li, x0 + measure(l.begin, b), b, en, s.color);
        }
    }
}

}  // namespace tv
