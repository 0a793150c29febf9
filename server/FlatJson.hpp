#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace tolvane::server {

// The common body read in one pass: an object whose members are texts of printable
// ASCII and whole numbers, as a score report is, its recording most of it. The
// general reader takes about 100 us a report, a character at a time; this copies a
// text's runs between escapes whole. Anything else (another value, a \u escape, a
// comment, a name twice, a fraction) is nullopt, for the general reader to read: what
// this reads, it reads as that one would.
class FlatJson {
public:
    static std::optional<nlohmann::json> read(std::string_view text);
};

}  // namespace tolvane::server
