/*
 * Compares the narrow reader with nlohmann's own parser, which serves as the reference. Accepted
 * texts, fixed or randomly generated, go through one helper that parses them both ways and
 * compares values and number types. Refused texts need only come back empty, whether or not they
 * are valid JSON.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "FlatJson.hpp"

namespace {

using tolvane::server::FlatJson;
using json = nlohmann::json;

// What is read is what the general reader makes of the same text, to the type of
// every number.
void expectAsTheGeneralReader(const std::string& text) {
    const std::optional<json> fast = FlatJson::read(text);
    // A fatal check leaves this helper at once, so an empty result is not dereferenced below; the
    // caller's loop goes on to its next text.
    ASSERT_TRUE(fast) << text;
    const json full = json::parse(text, nullptr, false, true);
    EXPECT_EQ(*fast, full) << text;
    // Equality compares numbers by value across signed and unsigned, so the types need a check of
    // their own.
    for (const auto& [name, value] : full.items()) EXPECT_EQ((*fast)[name].type(), value.type()) << text;
}

TEST(FlatJson, ReadsTextsAndWholeNumbersAsTheGeneralReader) {
    for (const char* text : {
             R"({"score":12,"ticket":"0123456789abcdef0123456789abcdef","run":"v 1\nf 0.016 t\n","request":"ab"})",
             " { } ",
             "{}",
             R"({"":""})",
             R"( {"a" : -7 , "b":0, "c" : "x"} )",
             R"({"e":"\" \\ \/ \b \f \n \r \t"})",
             R"({"max":999999999999999999,"min":-999999999999999999})",
             "{\"s\":\"\"}\n",
             R"({"n":-0})",
         })
        expectAsTheGeneralReader(text);
}

// Whatever it does not read is left to the general reader, which refuses or reads it.
TEST(FlatJson, LeavesAnythingElseToTheGeneralReader) {
    // Both malformed texts and valid ones beyond the narrow form, such as 1.5 or a 19-digit
    // number.
    for (const char* text : {
             "",
             "[]",
             "[1]",
             "7",
             "\"x\"",
             "{",
             "{\"a\":1",
             "{\"a\":1,}",
             "{,}",
             "{\"a\" 1}",
             "{\"a\":1}x",
             R"({"a":1.5})",
             R"({"a":1e3})",
             R"({"a":01})",
             R"({"a":-})",
             R"({"a":1234567890123456789})",
             R"({"a":true})",
             R"({"a":null})",
             R"({"a":[1]})",
             R"({"a":{"b":1}})",
             R"({"a":"\u0041"})",
             R"({"a":"\x"})",
             "{\"a\":\"tab\there\"}",
             "{\"a\":\"\xc3\xa9\"}",
             R"({"a":1,"a":2})",
             "{\"a\":1} // note",
             "{/* c */\"a\":1}",
             "{\"a\":\"open}",
         })
        EXPECT_FALSE(FlatJson::read(text)) << text;
}

// Objects of random texts, escapes among them, as the general writer writes them.
TEST(FlatJson, ReadsWhatTheGeneralWriterWrote) {
    // The fixed seed repeats the same objects on every run.
    std::mt19937 random(7);
    const std::string alphabet = std::string("abc \"\\/\n\r\t\b\f{}:,") + "0123456789";
    for (int round = 0; round < 300; ++round) {
        json object = json::object();
        for (int m = static_cast<int>(random() % 5); m > 0; --m) {
            std::string s;
            for (int n = static_cast<int>(random() % 40); n > 0; --n) s += alphabet[random() % alphabet.size()];
            if (random() % 3 == 0)
                object["n" + std::to_string(m)] = static_cast<std::int64_t>(random()) - (1 << 30);
            else
                object[s.substr(0, 5)] = s;
        }
        // An indent of 1 spreads the object over lines, testing whitespace between tokens; -1
        // writes it compactly.
        expectAsTheGeneralReader(object.dump(random() % 2 ? 1 : -1));
    }
}

}  // namespace
