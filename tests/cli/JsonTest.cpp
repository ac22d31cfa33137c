#include <gtest/gtest.h>

#include "cli/Json.h"

using quillow::cli::JsonString;

namespace {

struct Case {
    const char* what;
    std::string bytes;
    std::string json;
};

// Valid UTF-8 passes unchanged; every byte outside a valid sequence becomes
// one "\udcXX", and the valid characters around it are kept.
TEST(JsonString, EscapesExactlyTheBytesThatAreNotValidUtf8) {
    const Case cases[] = {
        {"plain and Cyrillic", "ветер 01.mp3", "\"ветер 01.mp3\""},
        {"quote, backslash, controls", "a\"b\\c\n\t\x01\x7F", "\"a\\\"b\\\\c\\n\\t\\u0001\x7F\""},
        {"zero byte", std::string("a\0b", 3), "\"a\\u0000b\""},
        {"windows-1251 name", "\xE2\xE5\xF2\xE5\xF0.mp3", "\"\\udce2\\udce5\\udcf2\\udce5\\udcf0.mp3\""},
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
    }
}

}  // namespace
