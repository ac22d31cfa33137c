// The one UTF-8 decoder every layer uses: where a character ends, what is
// not valid and how many bytes one replacement character stands for.
#include "platform/Utf8.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using quillow::platform::DecodeUtf8At;
using quillow::platform::Surrogates;
using quillow::platform::Utf8Char;

TEST(Utf8, DecodesOneCharacterOrTellsHowFarAnInvalidOneGoes) {
    struct Case {
        std::string bytes;
        Utf8Char strict;  // code, length, valid
        bool validAsWtf8;
    };
    const Case cases[] = {
        {"a", {U'a', 1, true}, true},
        {"\xd0\xb2x", {U'в', 2, true}, true},
        {"\xe2\x82\xac", {U'€', 3, true}, true},
        {"\xf0\x9f\x98\x80", {0x1F600, 4, true}, true},
        {"\xf4\x8f\xbf\xbf", {0x10FFFF, 4, true}, true},
        {"\x80", {0, 1, false}, false},              // a continuation byte alone
        {"\xc0\xaf", {0, 1, false}, false},          // overlong "/": C0 begins nothing
        {"\xe0\x80\xaf", {0, 1, false}, false},      // overlong: E0 needs A0..BF next
        {"\xf0\x8f\xbf\xbf", {0, 1, false}, false},  // overlong four-byte form
        {"\xf4\x90\x80\x80", {0, 1, false}, false},  // above U+10FFFF
        {"\xf5\x80", {0, 1, false}, false},
        {"\xe2\x82", {0, 2, false}, false},          // cut at the end: both bytes are one
        {"\xf0\x9f\x98x", {0, 3, false}, false},     // cut by an ASCII byte
        {"\xed\xa0\x80", {0, 1, false}, true},       // a lone surrogate: WTF-8 only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const Utf8Char got = DecodeUtf8At(c.bytes, 0);
        EXPECT_EQ(got.valid, c.strict.valid);
        EXPECT_EQ(got.length, c.strict.length);
        EXPECT_EQ(static_cast<unsigned>(got.code), static_cast<unsigned>(c.strict.code));
        EXPECT_EQ(DecodeUtf8At(c.bytes, 0, Surrogates::Allowed).valid, c.validAsWtf8);
    }
    EXPECT_EQ(static_cast<unsigned>(DecodeUtf8At("\xed\xb0\x80", 0, Surrogates::Allowed).code),
              0xDC00u);
    EXPECT_TRUE(quillow::platform::IsUtf8("ветер 😀.mp3"));
    EXPECT_FALSE(quillow::platform::IsUtf8("\xcf\xe5\xf1\xed\xff.mp3"));
}

TEST(Utf8, Utf16RoundTripKeepsLoneSurrogatesAndRefusesOtherSpellings) {
    const std::u16string wide = u"в\xD800😀\xDC00";
    const std::string wtf8 = "\xd0\xb2\xed\xa0\x80\xf0\x9f\x98\x80\xed\xb0\x80";
    EXPECT_EQ(quillow::platform::FromUtf16(wide), wtf8);
    std::u16string back;
    ASSERT_TRUE(quillow::platform::ToUtf16(wtf8, back));
    EXPECT_EQ(back, wide);
    for (const std::string& text : {std::string("a\0b", 3), std::string("\xff"),
                                   std::string("\xed\xa0\xbd\xed\xb8\x80")}) {
        EXPECT_FALSE(quillow::platform::ToUtf16(text, back)) << testing::PrintToString(text);
    }
}

}  // namespace
