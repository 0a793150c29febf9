/*
 * Turns typed UTF-8 into the one spelling a name is kept in, or gives a reason for refusing it.
 * The text goes to UTF-16, is normalised and loses the spaces at its ends; then refusal() judges
 * each code point by its Unicode category, and the length is judged last. The order matters: the
 * checks and the count see exactly the text that is written back out. An empty result means
 * refusal, and why is written only then.
 */
#include "PlayerName.hpp"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstdio>
#include <vector>

namespace tolvane::server {

namespace {

// Pads to four hex digits, so 0xA0 gives U+00A0; the longest, U+10FFFF, fits buf with its
// terminator.
std::string codePoint(UChar32 c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return buf;
}

// Why this character may not be in a name, or empty when it may.
std::string refusal(UChar32 c, bool first) {
    switch (u_charType(c)) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
        case U_DECIMAL_DIGIT_NUMBER:
        case U_LETTER_NUMBER:
        case U_OTHER_NUMBER:
        case U_DASH_PUNCTUATION:
        case U_START_PUNCTUATION:
        case U_END_PUNCTUATION:
        case U_CONNECTOR_PUNCTUATION:
        case U_OTHER_PUNCTUATION:
        case U_INITIAL_PUNCTUATION:
        case U_FINAL_PUNCTUATION:
            return {};
        case U_NON_SPACING_MARK:
        case U_COMBINING_SPACING_MARK:
        case U_ENCLOSING_MARK:
            if (first) return "a name may not start with a combining mark (" + codePoint(c) + ")";
            return {};
        case U_SPACE_SEPARATOR:
            if (c == 0x20) return {};
            return "the only space a name may hold is the plain one, not " + codePoint(c);
        case U_CONTROL_CHAR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return "a name may not hold control characters or line breaks (" + codePoint(c) + ")";
        case U_FORMAT_CHAR:
            return "a name may not hold invisible formatting characters (" + codePoint(c) +
                   ", such as a direction override or a zero-width joiner)";
        case U_UNASSIGNED:
        case U_PRIVATE_USE_CHAR:
        case U_SURROGATE:
            return "a name may not hold unassigned or private characters (" + codePoint(c) + ")";
        // The symbol categories land here, so + and $ are refused as well as emoji.
        default:
            return "a name holds letters, digits, spaces and punctuation, not symbols such as " + codePoint(c);
    }
}

}  // namespace

std::string PlayerName::checked(std::string_view utf8, std::string& why) {
    UErrorCode error = U_ZERO_ERROR;
    // UTF-16 never needs more units than the UTF-8 has bytes, so this holds the whole input, with
    // one unit more for the terminator.
    std::vector<UChar> raw(utf8.size() + 1);
    int32_t rawLength = 0;
    u_strFromUTF8(raw.data(), static_cast<int32_t>(raw.size()), &rawLength, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &error);
    if (U_FAILURE(error)) {
        why = "the name is not UTF-8 text";
        return {};
    }
    const UNormalizer2* nfc = unorm2_getNFCInstance(&error);
    // Normalising never makes text more than three times longer.
    std::vector<UChar> norm(static_cast<std::size_t>(rawLength) * 3 + 1);
    const int32_t normLength =
        nfc ? unorm2_normalize(nfc, raw.data(), rawLength, norm.data(), static_cast<int32_t>(norm.size()), &error) : 0;
    if (U_FAILURE(error)) {
        why = "the name could not be normalised";
        return {};
    }
    int32_t from = 0, to = normLength;
    while (from < to && norm[static_cast<std::size_t>(from)] == 0x20) ++from;
    while (to > from && norm[static_cast<std::size_t>(to - 1)] == 0x20) --to;
    // Counts code points after NFC: e with U+0308 is one, but a mark that has no composed form
    // counts as one of its own.
    int characters = 0;
    for (int32_t i = from; i < to;) {
        UChar32 c;
        U16_NEXT(norm.data(), i, to, c);
        if (std::string r = refusal(c, characters == 0); !r.empty()) {
            why = r;
            return {};
        }
        ++characters;
    }
    if (characters < 1 || characters > kMaxCharacters) {
        why = "a name holds 1 to " + std::to_string(kMaxCharacters) + " characters";
        return {};
    }
    // A UTF-16 unit takes at most three UTF-8 bytes (a surrogate pair, two units, takes four), so
    // the text fits; the resize below drops the unused rest.
    std::string out(static_cast<std::size_t>(to - from) * 3, '\0');
    int32_t outLength = 0;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &outLength, norm.data() + from, to - from, &error);
    out.resize(static_cast<std::size_t>(outLength));
    return out;
}

}  // namespace tolvane::server
