/*
 * Checks how names are written as JSON strings and as terminal text, and that the JSON form can be
 * read back. The tables pair input bytes with the exact expected text, and the results of
 * JsonString go on through ParseFlatObject, which must return the bytes that went in. The last
 * test runs a shared table of characters through both writers, building the expected escapes with
 * its own small encoders.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "cli/Json.h"
#include "cli/TerminalText.h"
#include "support/CharacterClasses.h"

using quillow::cli::JsonString;
using quillow::cli::ParseFlatObject;
using quillow::cli::Visible;

namespace {

struct Case {
    // Printed with a failed check, since the bytes themselves may be unreadable.
    const char* what;
    std::string bytes;
    // The whole expected output: with its outer quotes for JsonString, but plain escaped text
    // without them where the Visible table uses it.
    std::string json;
};

// Valid UTF-8 passes unchanged; every byte outside a valid sequence becomes
// one "\udcXX", and the valid characters around it are kept.
TEST(JsonString, EscapesExactlyTheBytesThatAreNotValidUtf8) {
    // A broken sequence is escaped byte by byte, and reading resumes at the first byte that can
    // start a character: in E2 82 D1 8F the third byte continues nothing, so E2 and 82 become two
    // escapes and D1 8F stays "я". ED B3 BF would decode to U+DCFF, the very unit that stands for
    // the byte FF, so it counts as three invalid bytes.
    const Case cases[] = {
        {"plain and Cyrillic", "ветер 01.mp3", "\"ветер 01.mp3\""},
        {"quote, backslash, controls", "a\"b\\c\n\t\x01\x7F", "\"a\\\"b\\\\c\\n\\t\\u0001\x7F\""},
        {"zero byte", std::string("a\0b", 3), "\"a\\u0000b\""},
        {"windows-1251 name", "\xE2\xE5\xF2\xE5\xF0.mp3",
         "\"\\udce2\\udce5\\udcf2\\udce5\\udcf0.mp3\""},
        {"lone continuation byte", "\x80", "\"\\udc80\""},
        {"sequence cut short", "\xD0", "\"\\udcd0\""},
        {"cut short before a valid letter", "\xE2\x82я", "\"\\udce2\\udc82я\""},
        {"overlong slash", "\xC0\xAF", "\"\\udcc0\\udcaf\""},
        {"overlong three bytes", "\xE0\x80\xAF", "\"\\udce0\\udc80\\udcaf\""},
        {"encoded surrogate", "\xED\xB3\xBF", "\"\\udced\\udcb3\\udcbf\""},
        {"largest code point", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},
        {"four-byte character", "\xF0\x9F\x8E\xB5", "\"\xF0\x9F\x8E\xB5\""},
        {"byte FF", "a\xFF", "\"a\\udcff\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JsonString(c.bytes), c.json) << c.what;
        // An undo reads the same bytes back from the log.
        const auto parsed =
            ParseFlatObject("{\"old\": " + c.json + ", \"new\": null, \"dry_run\": true}");
        // Stops the test here, because the lines below dereference the result.
        ASSERT_TRUE(parsed) << c.what;
        EXPECT_EQ(parsed->at("old"), c.bytes) << c.what;
        // A JSON null is a key present with no value, while true and numbers come back as their
        // text.
        EXPECT_EQ(parsed->at("new"), std::nullopt) << c.what;
        EXPECT_EQ(parsed->at("dry_run"), "true") << c.what;
    }
}

TEST(ParseFlatObject, RefusesWhatIsNotOneFlatObject) {
    for (const char* line :
         {"", "{", "[]", "{\"a\": -}", "{\"a\": 1.5}", "{\"a\": \"x\"} tail", "{\"a\" \"x\"}",
          "{\"a\": \"\\udc00\"}", "{\"a\": \"\\ud800\"}", "{\"a\": {\"b\": null}}"}) {
        EXPECT_FALSE(ParseFlatObject(line)) << line;
    }
    // The pair joins to one character: 0x10000 + (0x3C << 10) + 0x3B5 = U+1F3B5, four bytes in
    // UTF-8.
    const auto pair = ParseFlatObject("{\"a\": \"\\ud83c\\udfb5\\u0416\"}");
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->at("a"), "\xF0\x9F\x8E\xB5Ж");
    const auto numbers = ParseFlatObject("{\"size\": 1234, \"mtime\": -5}");
    ASSERT_TRUE(numbers);
    EXPECT_EQ(numbers->at("size"), "1234");
    EXPECT_EQ(numbers->at("mtime"), "-5");
}

// JSON for a terminal: what it would hide is written as \uXXXX, the rest
// as for a file.
TEST(JsonString, ForATerminalEscapesWhatItWouldHide) {
    EXPECT_EQ(quillow::cli::JsonString("a\u202E\xC2\x9B\u200Db\u00A0", true),
              "\"a\\u202e\\u009b\\u200db\u00A0\"");
    EXPECT_EQ(quillow::cli::JsonString("a\u202E", false), "\"a\u202E\"");
    const auto back = ParseFlatObject("{\"a\": " + quillow::cli::JsonString("x\u2028y", true) + "}");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->at("a"), "x\u2028y");
}

// On a terminal nothing it would obey gets through; printable text stays.
TEST(Visible, EscapesWhatATerminalWouldObey) {
    // Literals such as "\x9B" "1m" are split because a hex escape would otherwise take in the
    // digit 1.
    const Case cases[] = {
        {"plain and Cyrillic", "ветер 01.mp3", "ветер 01.mp3"},
        {"title sequence", "X\x1b]0;title\a", "X\\033]0;title\\a"},
        {"screen clear", "\x1b[2J", "\\033[2J"},
        {"named escapes", "\b\f\n\r\t\v", "\\b\\f\\n\\r\\t\\v"},
        {"zero, DEL", std::string("a\0\x7F", 3), "a\\000\\177"},
#ifdef _WIN32
        {"backslash, the folder separator, single", "a\\n", "a\\n"},
#else
        {"backslash doubled", "a\\n", "a\\\\n"},
#endif
        {"C1 CSI in UTF-8",
         "\xC2\x9B"
         "1m",
         "\\302\\2331m"},
        {"U+00A0 is printable", "\xC2\xA0", "\xC2\xA0"},
        {"lone CSI byte",
         "\x9B"
         "1m",
         "\\2331m"},
        {"windows-1251", "\xE2\xE5", "\\342\\345"},
        {"right-to-left override", "a\u202Eb", "a\\342\\200\\256b"},
        {"zero width space, line separator", "\u200B\u2028", "\\342\\200\\213\\342\\200\\250"},
        {"first strong isolate", "\u2068", "\\342\\201\\250"},
        {"left-to-right mark, no-break zero width", "\u200E\uFEFF",
         "\\342\\200\\216\\357\\273\\277"},
        {"arrows and dashes stay", "\u2192\u2014", "\u2192\u2014"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Visible(c.bytes), c.json) << c.what;
    }
}

// Every class that makes a name read as another, and the code points
// unassigned or for private use, escaped on a terminal as bytes (-v) and as
// UTF-16 units (--json, a surrogate pair past U+FFFF) that read back as the
// same text; the characters beside them shown as they are.
TEST(Visible, EscapesEveryClassThatMisleads) {
    const auto octal = [](const std::string& bytes) {
        std::string out;
        for (const char b : bytes) {
            // Where char is signed, a byte over 7F would shift as a negative number; unsigned, E2
            // gives the digits 3, 4, 2.
            const auto c = static_cast<unsigned char>(b);
            out += '\\';
            out += static_cast<char>('0' + (c >> 6));
            out += static_cast<char>('0' + ((c >> 3) & 7));
            out += static_cast<char>('0' + (c & 7));
        }
        return out;
    };
    const auto units = [](char32_t code) {
        std::u16string utf16;
        quillow::platform::AppendUtf16(utf16, code);
        std::string out;
        // Six characters and the closing zero fit, as a UTF-16 unit has at most four hex digits.
        char hex[8];
        for (const char16_t unit : utf16) {
            std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(unit));
            out += hex;
        }
        return out;
    };
    for (const quillow::test::CharacterClass& c : quillow::test::kCharacterClasses) {
        const std::string one = quillow::test::Utf8Of(c.code);
        const std::string text = "a" + one + "b";
        EXPECT_EQ(Visible(text), c.escaped ? "a" + octal(one) + "b" : text) << c.what;
        const std::string json = JsonString(text, true);
        EXPECT_EQ(json, c.escaped ? "\"a" + units(c.code) + "b\"" : "\"" + text + "\"")
            << c.what;
        // Without the terminal flag even the misleading characters stay unescaped.
        EXPECT_EQ(JsonString(text, false), "\"" + text + "\"") << c.what;
        const auto back = ParseFlatObject("{\"name\": " + json + "}");
        ASSERT_TRUE(back) << c.what;
        EXPECT_EQ(back->at("name"), text) << c.what;
    }
}

}  // namespace
