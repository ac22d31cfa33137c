#include <string>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"

namespace {

using quillow::platform::MatchesMask;

struct MaskCase {
    const char* name;
    const char* mask;
    bool matches;
};

TEST(MatchesMask, WildcardsCaseAndCodePoints) {
    const MaskCase cases[] = {
        // The run's own mask, letter case ignored both ways.
        {"a.mp3", "*.mp3", true},
        {"B.MP3", "*.mp3", true},
        {"a.mp3", "*.MP3", true},
        {"a.Mp3", "*.mP3", true},
        {"песня.МП3", "*.мп3", true},
        {"ПЕСНЯ.мп3", "*.МП3", true},
        {"Ёлка.mp3", "ёлка.*", true},
        {"a.mp3x", "*.mp3", false},
        {"a.mp", "*.mp3", false},
        {"amp3", "*.mp3", false},
        {"a.mp3.wav", "*.mp3", false},
        {"a.b.mp3", "*.mp3", true},
        {".mp3", "*.mp3", true},
        // "?" is one code point, not one byte.
        {"я.mp3", "?.mp3", true},
        {"€.mp3", "?.mp3", true},
        {"😀.mp3", "?.mp3", true},
        {"яя.mp3", "?.mp3", false},
        {".mp3", "?.mp3", false},
        // Backtracking over several stars.
        {"aab", "*ab", true},
        {"aXbYc", "a*b*c", true},
        {"abcbd", "a*b?", true},
        {"abc", "a*b*c*d", false},
        {"", "*", true},
        {"", "", true},
        {"a", "", false},
        {"", "?", false},
        // Wildcard characters in a name are ordinary characters.
        {"*.mp3", "*.mp3", true},
        {"a*c", "a?c", true},
        // Bytes that are not UTF-8 match only themselves, and a name holding
        // them still matches on its ASCII extension.
        {"\xff\xfe.mp3", "*.mp3", true},
        {"\xcf\xe5\xf1\xed\xff.MP3", "*.mp3", true},
        {"\xff.mp3", "?.mp3", true},
        {"\xff.mp3", "\xff.mp3", true},
        {"\xff.mp3", "\xfe.mp3", false},
        {"\xc3.mp3", "\xc3\x83.mp3", false},  // a lone lead byte is not "Ã"
        {"\xc3\x83.mp3", "\xc3.mp3", false},
        {"\xe3.mp3", "\xc3.mp3", false},  // no case folding of raw bytes
    };
    for (const MaskCase& c : cases) {
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches)
            << "name \"" << c.name << "\" mask \"" << c.mask << "\"";
    }
}

TEST(MatchesMask, LongNameWithManyStars) {
    // The worst case of a backtracking matcher is still bounded by the
    // product of the lengths, never exponential.
    const std::string name(4000, 'a');
    EXPECT_FALSE(MatchesMask(name, "*a*a*a*a*a*a*a*a*a*b"));
    EXPECT_TRUE(MatchesMask(name + "b", "*a*a*a*a*a*a*a*a*a*b"));
}

}  // namespace
