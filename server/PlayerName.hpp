#pragma once
#include <string>
#include <string_view>

namespace tolvane::server {

// A display name as players of any script type it: UTF-8, normalised to NFC so that
// one name has one spelling, 1 to 24 characters once spaces at either end are gone,
// of letters (with their combining marks), digits, spaces and punctuation. Control
// characters and invisible formatting (direction overrides, zero-width joiners) are
// refused: they make one name look like another, or the board's lines run wrong.
class PlayerName {
public:
    static constexpr int kMaxCharacters = 24;

    // The name to keep, or empty with the reason in why.
    static std::string checked(std::string_view utf8, std::string& why);
};

}  // namespace tolvane::server
