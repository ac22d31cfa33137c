// Names cross between the core's UTF-8 and the UTF-16 of the Windows API
// without loss: every name a listing gives can be addressed again.
#include <string>

#include <gtest/gtest.h>

#include "platform/windows/WideText.h"

namespace {

using quillow::platform::FromUtf16;
using quillow::platform::ToUtf16;

TEST(WideTextWindows, RoundTripsEveryUtf16NameLoneSurrogatesIncluded) {
    struct Case {
        std::wstring wide;
        std::string utf8;
    };
    const Case cases[] = {
        {L"", ""},
        {L"a.mp3", "a.mp3"},
        {L"\x0432\x0435\x0442\x0435\x0440.mp3", "ветер.mp3"},
        {L"\x20AC", "€"},
        {L"\xFFFF", "\xef\xbf\xbf"},
        {L"\xD83D\xDE00.mp3", "😀.mp3"},                           // a pair: one 4-byte code point
        {L"a\xD800.mp3", "a\xed\xa0\x80.mp3"},                    // lone high surrogate (WTF-8)
        {L"\xDC00", "\xed\xb0\x80"},                              // lone low surrogate
        {L"\xDC00\xD800", "\xed\xb0\x80\xed\xa0\x80"},            // low then high: two lone ones
        {L"\xD83D\xD83D\xDE00", "\xed\xa0\xbd\xf0\x9f\x98\x80"},  // lone high before a pair
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FromUtf16(c.wide), c.utf8) << c.utf8;
        std::wstring back;
        EXPECT_TRUE(ToUtf16(c.utf8, back)) << c.utf8;
        EXPECT_EQ(back, c.wide) << c.utf8;
    }
}

TEST(WideTextWindows, RefusesBytesThatNameNoFile) {
    const std::string cases[] = {
        std::string("a\0b", 3),      // a zero byte would cut the path short
        "\xff.mp3",                  // not UTF-8 at all
        "\xcf\xe5\xf1\xed\xff.mp3",  // windows-1251 bytes
        "\xc3",                      // truncated sequence
        "\xc0\xaf",                  // overlong "/"
        "\xe0\x80\xaf",              // overlong "/"
        "\xf4\x90\x80\x80",          // above U+10FFFF
        "\xed\xa0\xbd\xed\xb8\x80",  // a pair written as two 3-byte forms
    };
    for (const std::string& text : cases) {
        std::wstring wide;
        EXPECT_FALSE(ToUtf16(text, wide)) << testing::PrintToString(text);
    }
}

}  // namespace
