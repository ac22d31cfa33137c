#include "tags/TextDecoding.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>

#include "platform/Utf8.h"
#else
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#endif

#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include <string>

#include "platform/Utf8.h"

using namespace std::string_literals;
using quillow::tags::ByteOrder;

// Our table must agree with the system's converter for every byte.
#ifdef _WIN32
TEST(TextDecoding, Windows1251AgreesWithWindowsForEveryByte) {
    for (int b = 0; b < 256; ++b) {
        const char one = static_cast<char>(b);
        wchar_t units[4] = {};
        const int n = ::MultiByteToWideChar(1251, 0, &one, 1, units, 4);
        ASSERT_GT(n, 0) << b;
        // The view takes its length from n and not from a terminator, so byte 0 is expected as a
        // one-character string and not as an empty one.
        const std::string expected = quillow::platform::FromUtf16(
            std::wstring_view(units, static_cast<std::size_t>(n)));
        EXPECT_EQ(quillow::tags::DecodeWindows1251(std::string(1, one)), expected) << "byte " << b;
    }
}
#else
TEST(TextDecoding, Windows1251AgreesWithIcuForEveryByte) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = ucnv_open("windows-1251", &status);
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        UChar units[4];
        // ICU functions return at once when the status passed in already holds an error, so it is
        // reset for each byte.
        status = U_ZERO_ERROR;
        // The source length of 1 is passed explicitly; with a terminated string byte 0 would count
        // as no input.
        const int32_t n = ucnv_toUChars(conv, units, 4, &byte, 1, &status);
        ASSERT_TRUE(U_SUCCESS(status)) << b;
        std::string expected;
        icu::UnicodeString(units, n).toUTF8String(expected);
        EXPECT_EQ(quillow::tags::DecodeWindows1251(std::string(1, byte)), expected) << "byte " << b;
    }
    ucnv_close(conv);
}
#endif

TEST(TextDecoding, Windows1251Words) {
    // In windows-1251 the letters А to я fill C0 to FF in order, so C2 is В, but Ё sits apart at
    // A8. The second word covers that exception.
    EXPECT_EQ(quillow::tags::DecodeWindows1251("\xC2\xE5\xF2\xE5\xF0 - \xA8\xEB\xEA\xE0"),
              "Ветер - Ёлка");
    EXPECT_EQ(quillow::tags::DecodeWindows1251("a\0b"s), "a\0b"s);
}

struct Utf16Case {
    const char* name;
    std::string bytes;
    bool withBom;  // DecodeUtf16WithBom, else DecodeUtf16 little-endian
    std::string expected;
};

// Names the case in test names and failure messages.
void PrintTo(const Utf16Case& c, std::ostream* os) { *os << c.name; }
// gtest requires these names to be unique within the suite and made of ASCII letters, digits or
// underscores, so a new case must choose its name accordingly.
std::string CaseName(const ::testing::TestParamInfo<Utf16Case>& param) { return param.param.name; }

class Utf16 : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16, Decodes) {
    const Utf16Case& c = GetParam();
    const std::string got = c.withBom
                                ? quillow::tags::DecodeUtf16WithBom(c.bytes)
                                : quillow::tags::DecodeUtf16(c.bytes, ByteOrder::LittleEndian);
    EXPECT_EQ(got, c.expected);
}

// Some literals are split because a hex escape takes in every hex digit that follows: "\xFEA"
// would be one escape, not FE and the letter A. In SurrogatePair the units are D83D and DE00,
// which give 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, in UTF-8 F0 9F 98 80. A half without its
// partner becomes U+FFFD and the unit after it is still decoded, as UnpairedHigh shows with its A.
INSTANTIATE_TEST_SUITE_P(
    TextDecoding, Utf16,
    ::testing::Values(Utf16Case{"LittleEndianMark",
                                "\xFF\xFE"
                                "A\0B\0"s,
                                true, "AB"},
                      Utf16Case{"BigEndianMark", "\xFE\xFF\0A\0B"s, true, "AB"},
                      Utf16Case{"NoMarkIsLittleEndian", "A\0B\0"s, true, "AB"},
                      Utf16Case{"Cyrillic", "\xFF\xFE\x12\x04\x35\x04"s, true, "Ве"},
                      Utf16Case{"SurrogatePair", "\xFF\xFE\x3D\xD8\x00\xDE"s, true,
                                "\xF0\x9F\x98\x80"},
                      Utf16Case{"UnpairedHigh",
                                "\x3D\xD8"
                                "A\0"s,
                                false,
                                "\xEF\xBF\xBD"
                                "A"},
                      Utf16Case{"UnpairedLowAtEnd", "A\0\x00\xDE"s, false, "A\xEF\xBF\xBD"},
                      Utf16Case{"HighAtEnd", "A\0\x3D\xD8"s, false, "A\xEF\xBF\xBD"},
                      Utf16Case{"OddByteDropped", "A\0B"s, false, "A"},
                      Utf16Case{"InnerZeroKept", "A\0\0\0B\0"s, false, "A\0B"s},
                      Utf16Case{"OnlyMark", "\xFF\xFE"s, true, ""},
                      Utf16Case{"LaterMarkIsCharacter",
                                "\xFF\xFE"
                                "A\0\xFF\xFE"s,
                                true, "A\xEF\xBB\xBF"}),
    CaseName);

TEST(TextDecoding, BigEndianWithoutMark) {
    // The high byte comes first, so 04 1F is U+041F, П, and 00 61 is a.
    EXPECT_EQ(quillow::tags::DecodeUtf16("\x04\x1F\0a"s, ByteOrder::BigEndian), "Пa");
}

TEST(TextDecoding, TrimRemovesOnlyU0000ToU0020) {
    using quillow::tags::TrimControlAndSpace;
    // The same characters stand at the ends and inside: the zero and the space between A and b
    // must survive. U+00A0 and 7F lie above U+0020, so trimming from the back stops at 7F.
    const std::string text =
        "\0\t \x1F"
        "A\0 b\xC2\xA0\x7F \r\0"s;
    EXPECT_EQ(TrimControlAndSpace(text, true, true), "A\0 b\xC2\xA0\x7F"s);
    EXPECT_EQ(TrimControlAndSpace(text, false, true),
              "\0\t \x1F"
              "A\0 b\xC2\xA0\x7F"s);
    EXPECT_EQ(TrimControlAndSpace(text, true, false), "A\0 b\xC2\xA0\x7F \r\0"s);
    EXPECT_EQ(TrimControlAndSpace("  \0"s, true, true), "");
}

TEST(TextDecoding, Utf8WellFormedPassesThrough) {
    // Holds characters of one, two, three and four bytes, and a zero byte that must not end the
    // text.
    const std::string text = "A Ёлка €\xF0\x9F\x98\x80\0z"s;
    EXPECT_EQ(quillow::tags::DecodeUtf8(text), text);
}

// Each maximal ill-formed part becomes one U+FFFD, as the system's
// converter does it; checked on random bytes close to UTF-8 (against ICU,
// which the Windows build has not).
#ifndef _WIN32
TEST(TextDecoding, Utf8IllFormedAgreesWithIcu) {
    // The values sit on the borders of UTF-8: 8F/90 and 9F/A0 are where the permitted second byte
    // changes after F4, F0, ED and E0, while C0, C1, F5 and FF occur in no well-formed text.
    const unsigned char pool[] = {0x41, 0x00, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                  0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
    // The seed is fixed and the standard defines the output of mt19937, so a failing round comes
    // back on the next run.
    std::mt19937 rng(1251);
    for (int round = 0; round < 5000; ++round) {
        std::string bytes;
        const std::size_t length = rng() % 8;
        for (std::size_t i = 0; i < length; ++i)
            bytes += static_cast<char>(pool[rng() % sizeof pool]);
        // At most seven bytes go in and no byte yields more than one UTF-16 unit, so 32 units are
        // enough.
        UChar units[32];
        int32_t count = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strFromUTF8WithSub(units, 32, &count, bytes.data(), static_cast<int32_t>(bytes.size()),
                             0xFFFD, nullptr, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        std::string expected;
        icu::UnicodeString(units, count).toUTF8String(expected);
        ASSERT_EQ(quillow::tags::DecodeUtf8(bytes), expected) << ::testing::PrintToString(bytes);
    }
}
#endif

TEST(TextDecoding, CutCharacterDroppedOnlyWhenCutShort) {
    using quillow::tags::DropCutCharacterUtf8;
    const struct {
        std::string in, out;
    } utf8[] = {
        {"ab", "ab"},
        {"a\xD0", "a"},              // two-byte sequence, one byte left
        {"a\xD0\xB6", "a\xD0\xB6"},  // ж complete
        {"a\xE2\x82", "a"},          // € cut after two of three bytes
        {"a\xF0\x9F\x98", "a"},      // four-byte sequence cut after three
        {"a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80"},
        {"a\x80\x80\x80\x80", "a\x80\x80\x80\x80"},  // stray continuation bytes are no cut
        {"", ""},
    };
    for (const auto& c : utf8)
        EXPECT_EQ(DropCutCharacterUtf8(c.in), c.out) << ::testing::PrintToString(c.in);

    using quillow::tags::DropCutCharacterUtf16;
    EXPECT_EQ(DropCutCharacterUtf16("A\0\x3D\xD8"s, ByteOrder::LittleEndian), "A\0"s);
    // Two things are cut here: the odd last byte goes first, and then D83D stands at the end
    // without its low half and goes too.
    EXPECT_EQ(DropCutCharacterUtf16("A\0\x3D\xD8\x00"s, ByteOrder::LittleEndian), "A\0"s);
    EXPECT_EQ(DropCutCharacterUtf16("\0A\xD8\x3D"s, ByteOrder::BigEndian), "\0A"s);
    EXPECT_EQ(DropCutCharacterUtf16("\x3D\xD8\x00\xDE"s, ByteOrder::LittleEndian),
              "\x3D\xD8\x00\xDE"s);
    EXPECT_EQ(DropCutCharacterUtf16("\x00\xDE"s, ByteOrder::LittleEndian),
              "\x00\xDE"s);  // a low half stays
}

TEST(TextDecoding, FirstValueCutThenTrimmedWithoutByteOrderMarks) {
    using quillow::tags::FirstValueTrimmed;
    // The text is cut at the first zero before it is trimmed. In the other order the leading zero
    // of the second input would be trimmed away and "Band" would come out instead of nothing.
    EXPECT_EQ(FirstValueTrimmed("Band \0Other"s, true), "Band");
    EXPECT_EQ(FirstValueTrimmed("\0Band"s, true), "");
    // Marks and blanks are removed from the front in any mixture, but the mark after A belongs to
    // the text and stays.
    EXPECT_EQ(FirstValueTrimmed(" \xEF\xBB\xBF\t\xEF\xBB\xBF"
                                "A\xEF\xBB\xBF "s,
                                true),
              "A\xEF\xBB\xBF");
    // With false the leading blanks stay, while the cut at the zero and the trimming at the end
    // still happen.
    EXPECT_EQ(FirstValueTrimmed("  A \t\0B"s, false), "  A");
}

// ------------------------------------------------------- 8-bit code pages

namespace {

// `utf8` in code page 1251 or 1252 by the system's converter; empty when
// a character has no byte there.
std::string Encode(const std::string& utf8, int codePage) {
#ifdef _WIN32
    std::wstring wide;
    if (!quillow::platform::ToUtf16(utf8, wide)) return {};
    BOOL lost = FALSE;
    const int n = ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(),
                                        static_cast<int>(wide.size()), nullptr, 0, nullptr, &lost);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(),
                          static_cast<int>(wide.size()), out.data(), n, nullptr, &lost);
    return lost ? std::string() : out;
#else
    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = ucnv_open(codePage == 1251 ? "windows-1251" : "windows-1252", &status);
    if (U_FAILURE(status)) return {};
    ucnv_setFromUCallBack(conv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
    std::string out(static_cast<std::size_t>(text.length()) * 2 + 1, '\0');
    const int32_t n = ucnv_fromUChars(conv, out.data(), static_cast<int32_t>(out.size()),
                                      text.getBuffer(), text.length(), &status);
    ucnv_close(conv);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<std::size_t>(n));
    return out;
#endif
}

}  // namespace

// The letters of windows-1252 in 0x80..0x9F, as Western taggers wrote them.
TEST(TextDecoding, Latin1IsWindows1252) {
    EXPECT_EQ(quillow::tags::DecodeLatin1("Bj\xF6rk \x96 C\x9Cur \x80\x35"), "Björk – Cœur €5");
    for (int b = 0xA0; b < 0x100; ++b) {
        std::string expected;
        quillow::platform::AppendUtf8(expected, static_cast<char32_t>(b));
        EXPECT_EQ(quillow::tags::DecodeLatin1(std::string(1, static_cast<char>(b))), expected);
    }
    // The five bytes windows-1252 leaves unassigned stay themselves.
    EXPECT_EQ(quillow::tags::DecodeLatin1("\x81\x8D\x8F\x90\x9D"),
              "\u0081\u008D\u008F\u0090\u009D");
}

// The rule: Latin-1 when each byte that is a letter in windows-1251 stands
// alone beside an ASCII letter; windows-1251 otherwise. The rows show both
// readings and the ones the rule gets wrong on purpose (as measured on the
// corpus: tests/data/charset).
TEST(TextDecoding, PlainlyLatin1OrWindows1251) {
    const struct {
        const char* text;  // UTF-8: what the writer meant
        int codePage;      // what it was written in
        bool latin1;       // what the rule says
        const char* read;  // what is read by the rule
    } cases[] = {
        // Western names with letters apart.
        {"Björk - Jóga", 1252, true, "Björk - Jóga"},
        {"Motörhead", 1252, true, "Motörhead"},
        {"Café", 1252, true, "Café"},
        {"Sigur Rós", 1252, true, "Sigur Rós"},
        {"Mötley Crüe", 1252, true, "Mötley Crüe"},
        {"Émilie Simon", 1252, true, "Émilie Simon"},
        {"Ágætis byrjun", 1252, true, "Ágætis byrjun"},
        {"Françoise Hardy – Tous les garçons et les filles", 1252, true,
         "Françoise Hardy – Tous les garçons et les filles"},
        {"Cœur de pirate", 1252, true, "Cœur de pirate"},
        // Cyrillic: letters side by side, or without a Latin letter beside.
        {"Кино", 1251, false, "Кино"},
        {"МакSим", 1251, false, "МакSим"},
        {"Би-2", 1251, false, "Би-2"},
        {"ДДТ", 1251, false, "ДДТ"},
        {"Я", 1251, false, "Я"},
        {"Tom и Jerry", 1251, false, "Tom и Jerry"},
        {"DJ Смэш & Т9", 1251, false, "DJ Смэш & Т9"},
        {"Океан Ельзи - Обійми", 1251, false, "Океан Ельзи - Обійми"},
        {"Ґ", 1251, false, "Ґ"},
        // Bytes that are no letter in windows-1251 decide nothing.
        {"Track №1 «Live»", 1251, false, "Track №1 «Live»"},
        {"Rock’n’Roll", 1252, false, "Rock’n’Roll"},
        // Where the rule errs: two Western letters side by side, an accented
        // one-letter word, and a Cyrillic letter alone in Latin letters.
        {"Canção", 1252, false, "Canзгo"},
        {"Grüße", 1252, false, "GrьЯe"},
        {"Voyage à Paris", 1252, false, "Voyage а Paris"},
        {"Tаня", 1251, false, "Tаня"},
        {"Dаnа", 1251, true, "Dàn\xC3\xA0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string bytes = Encode(c.text, c.codePage);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(quillow::tags::IsPlainlyLatin1(bytes), c.latin1);
        EXPECT_EQ(quillow::tags::DecodeEightBit(bytes, quillow::tags::Charset::Auto), c.read);
        // Each charset by itself.
        EXPECT_EQ(quillow::tags::DecodeEightBit(bytes, quillow::tags::Charset::Windows1251),
                  quillow::tags::DecodeWindows1251(bytes));
        EXPECT_EQ(quillow::tags::DecodeEightBit(bytes, quillow::tags::Charset::Latin1),
                  quillow::tags::DecodeLatin1(bytes));
    }
    // Czech and Polish names written in windows-1250 are neither: each
    // reading garbles them, and the rule keeps to its bytes.
    EXPECT_EQ(quillow::tags::DecodeEightBit("Dvo\xF8\xE1k", quillow::tags::Charset::Auto),
              "Dvoшбk");
    EXPECT_EQ(quillow::tags::DecodeEightBit("Czes\xB3"
                                            "aw Niemen",
                                            quillow::tags::Charset::Auto),
              "Czes³aw Niemen");
    // The rule looks at the first value only.
    EXPECT_TRUE(quillow::tags::IsPlainlyLatin1("Caf\xE9\0\xCA\xE8\xED\xEE"s));
}

// The rule over the corpus of tests/data/charset (real artist names and
// song titles, see its README): each text written in its code page
// (windows-1251 for Cyrillic, windows-1252 for Western letters) and read
// back by the rule. The counts of what it reads wrong, each way, are those
// the README and the closing note give; a change of the rule shows here.
TEST(TextDecoding, CharsetRuleOnTheCorpus) {
    struct Figures {
        int texts = 0;     // distinct texts
        int deciding = 0;  // holding a byte the two code pages read differently
        int wrong = 0;     // read otherwise than written
        std::vector<std::string> examples;
    };
    const auto measure = [](const std::string& file) {
        Figures f;
        std::ifstream in(std::string(QUILLOW_TAG_FIXTURES) + "/charset/" + file);
        EXPECT_TRUE(in.good()) << file;
        std::set<std::string> seen;
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream cells(line);
            for (std::string text; std::getline(cells, text, '\t');) {
                if (text.empty() || !seen.insert(text).second) continue;
                ++f.texts;
                // Cyrillic texts were written in windows-1251, others in 1252.
                std::string bytes = Encode(text, 1251);
                const bool cyrillic = !bytes.empty() && bytes != Encode(text, 1252);
                if (!cyrillic) bytes = Encode(text, 1252);
                EXPECT_FALSE(bytes.empty()) << file << ": " << text;
                if (quillow::tags::DecodeWindows1251(bytes) != quillow::tags::DecodeLatin1(bytes))
                    ++f.deciding;
                if (quillow::tags::DecodeEightBit(bytes, quillow::tags::Charset::Auto) != text) {
                    ++f.wrong;
                    if (f.examples.size() < 12) f.examples.push_back(text);
                }
            }
        }
        return f;
    };
    const struct {
        const char* file;
        int texts;
        int wrong;
    } expected[] = {
        {"russian.tsv", 2022, 0},   {"ukrainian.tsv", 669, 0}, {"ukrainian-karaoke.tsv", 1351, 0},
        {"western.tsv", 4859, 104}, {"mixed.tsv", 358, 0},
    };
    for (const auto& e : expected) {
        const Figures f = measure(e.file);
        std::string examples;
        for (const std::string& text : f.examples) examples += "\n  " + text;
        std::printf(
            "%s: %d texts, %d with bytes the code pages read differently, %d read wrong%s\n",
            e.file, f.texts, f.deciding, f.wrong, examples.c_str());
        EXPECT_EQ(f.texts, e.texts) << e.file;
        EXPECT_EQ(f.wrong, e.wrong) << e.file;
    }
}
