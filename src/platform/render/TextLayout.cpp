/*
 * Turns tagged text into plain characters and colour runs in one pass, with a stack of colours for
 * nested tags. The line breaking in the header then works on that plain text, so parse comes
 * before wrap, and wrap before widest or forEachRun. A new parse leaves the old lines in place
 * until wrap runs again.
 */
#include "render/TextLayout.hpp"

#include <algorithm>
#include <cctype>

namespace tv {

namespace {

// Each digit adds four bits: "a5" gives 10, then 10 * 16 + 5 = 165. out is written only if every
// digit is valid.
bool hexByte(std::string_view s, std::uint8_t& out) {
    int v = 0;
    for (char c : s) {
        v <<= 4;
        if (c >= '0' && c <= '9')
            v |= c - '0';
        else if (c >= 'a' && c <= 'f')
            v |= c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v |= c - 'A' + 10;
        else
            return false;
    }
    out = static_cast<std::uint8_t>(v);
    return true;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

bool TextLayout::tagColor(std::string_view v, Color& out) {
    // The size test keeps a lone quote from counting as both ends of a pair.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (!v.empty() && v[0] == '#') {
        v.remove_prefix(1);
        if (v.size() != 6 && v.size() != 8) return false;
        // Built apart from out, so a bad digit midway leaves the caller's colour untouched; six
        // digits keep alpha at 255.
        Color c{0, 0, 0, 255};
        if (!hexByte(v.substr(0, 2), c.r) || !hexByte(v.substr(2, 2), c.g) || !hexByte(v.substr(4, 2), c.b))
            return false;
        if (v.size() == 8 && !hexByte(v.substr(6, 2), c.a)) return false;
        out = c;
        return true;
    }
    struct Named {
        const char* name;
        Color c;
    };
    static const Named kNames[] = {
        {"white", {255, 255, 255, 255}}, {"black", {0, 0, 0, 255}},      {"red", {255, 0, 0, 255}},
        {"green", {0, 128, 0, 255}},     {"blue", {0, 0, 255, 255}},     {"yellow", {255, 255, 0, 255}},
        {"orange", {255, 165, 0, 255}},  {"purple", {128, 0, 128, 255}}, {"gray", {128, 128, 128, 255}},
        {"grey", {128, 128, 128, 255}},  {"cyan", {0, 255, 255, 255}},   {"magenta", {255, 0, 255, 255}},
        {"lime", {0, 255, 0, 255}},      {"brown", {165, 42, 42, 255}},
    };
    for (const Named& n : kNames)
        if (iequals(v, n.name)) {
            out = n.c;
            return true;
        }
    return false;
}

void TextLayout::parse(std::string_view content, Color base) {
    plain_.clear();
    spans_.clear();
    colorStack_.clear();
    colorStack_.push_back(base);
    std::size_t runStart = 0;
    // Ends the run in the colour on top of the stack, so it must be called before the stack
    // changes. With a red tag in the middle of "abcd", the spans are 0 to 2 in base and 2 to 4 in
    // red.
    auto closeRun = [&] {
        if (plain_.size() > runStart) spans_.push_back({runStart, plain_.size(), colorStack_.back()});
        runStart = plain_.size();
    };
    std::size_t i = 0;
    while (i < content.size()) {
        if (content[i] == '<') {
            const std::size_t close = content.find('>', i);
            if (close != std::string_view::npos) {
                const std::string_view tag = content.substr(i + 1, close - i - 1);
                if (iequals(tag, "/color")) {
                    closeRun();
                    // The base colour is never popped, so a stray closing tag leaves back() valid.
                    if (colorStack_.size() > 1) colorStack_.pop_back();
                    i = close + 1;
                    continue;
                }
                if (tag.size() > 6 && iequals(tag.substr(0, 6), "color=")) {
                    closeRun();
                    Color c = colorStack_.back();
                    // An unknown colour keeps the current one; the tag is hidden either way.
                    tagColor(tag.substr(6), c);
                    // Pushed even when unknown, so that its closing tag pops this entry and not an
                    // outer colour.
                    colorStack_.push_back(c);
                    i = close + 1;
                    continue;
                }
            }
        }
        // Other tags, and a '<' with no '>' after it, stay in the text as written.
        plain_.push_back(content[i]);
        ++i;
    }
    closeRun();
}

// At least 1, even with no lines or only empty ones.
int TextLayout::widest() const {
    int w = 1;
    for (const Line& l : lines_) w = std::max(w, l.width);
    return w;
}

}  // namespace tv
