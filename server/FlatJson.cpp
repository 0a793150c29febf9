/*
 * A cursor moves once over the input, and each small step consumes what it matches or reports
 * failure. The public read drives these steps through one flat object and turns any failure into
 * nullopt, dropping what was built so far. A failed step may leave the cursor partway and its
 * output half filled, so nothing is retried after one.
 */
#include "FlatJson.hpp"

#include <cstdint>
#include <string>

namespace tolvane::server {

namespace {

struct Reader {
    std::string_view in;
    std::size_t at = 0;

    void space() {
        while (at < in.size() && (in[at] == ' ' || in[at] == '\t' || in[at] == '\n' || in[at] == '\r')) ++at;
    }
    bool take(char c) {
        if (at >= in.size() || in[at] != c) return false;
        ++at;
        return true;
    }
    // A text from its opening quote; false for what is left to the general reader.
    bool text(std::string& out) {
        if (!take('"')) return false;
        std::size_t run = at;
        while (at < in.size()) {
            const unsigned char c = static_cast<unsigned char>(in[at]);
            if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
                ++at;
                continue;
            }
            // Copies the plain run before a quote or backslash: for ab\ncd, "ab" goes here, the
            // newline below, and "cd" at the closing quote.
            out.append(in.data() + run, at - run);
            if (c == '"') {
                ++at;
                return true;
            }
            if (c != '\\' || at + 1 >= in.size()) return false;
            static constexpr std::string_view kEscaped = "\"\\/bfnrt", kMeant = "\"\\/\b\f\n\r\t";
            const std::size_t k = kEscaped.find(in[at + 1]);
            if (k == std::string_view::npos) return false;
            out.push_back(kMeant[k]);
            at += 2;
            run = at;
        }
        return false;
    }
    // A whole number within 18 digits, as the general reader types it: unsigned when
    // not negative.
    bool number(nlohmann::json& out) {
        const bool negative = take('-');
        const std::size_t first = at;
        // Eighteen digits stay below 2^63, so neither the sum nor its negation can overflow.
        std::int64_t v = 0;
        while (at < in.size() && in[at] >= '0' && in[at] <= '9' && at - first < 18) v = v * 10 + (in[at++] - '0');
        const std::size_t digits = at - first;
        if (digits == 0 || (digits > 1 && in[first] == '0')) return false;
        // A digit still waiting here is the nineteenth. Any other stray byte is left for the
        // caller to refuse.
        if (at < in.size() && (in[at] == '.' || in[at] == 'e' || in[at] == 'E' || (in[at] >= '0' && in[at] <= '9')))
            return false;
        out = negative ? nlohmann::json(-v) : nlohmann::json(static_cast<std::uint64_t>(v));
        return true;
    }
};

}  // namespace

std::optional<nlohmann::json> FlatJson::read(std::string_view text) {
    Reader r{text};
    nlohmann::json out = nlohmann::json::object();
    r.space();
    if (!r.take('{')) return std::nullopt;
    r.space();
    if (!r.take('}')) {
        do {
            r.space();
            std::string name;
            if (!r.text(name)) return std::nullopt;
            r.space();
            if (!r.take(':')) return std::nullopt;
            r.space();
            // Must precede out[name], which would insert the name and make it look repeated.
            if (out.contains(name)) return std::nullopt;
            nlohmann::json& value = out[name];
            if (r.at < text.size() && text[r.at] == '"') {
                std::string s;
                if (!r.text(s)) return std::nullopt;
                value = std::move(s);
            } else if (!r.number(value)) {
                return std::nullopt;
            }
            r.space();
        } while (r.take(','));
        if (!r.take('}')) return std::nullopt;
    }
    r.space();
    if (r.at != text.size()) return std::nullopt;
    return out;
}

}  // namespace tolvane::server
