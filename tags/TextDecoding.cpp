/*
 * Turns raw tag bytes in 8-bit code pages, UTF-16 or UTF-8 into UTF-8 strings, and trims views of
 * text before or after that. The 8-bit decoders look up the bytes that differ from Unicode in two
 * tables, and a test of neighbouring bytes picks between them when the charset is left open.
 * Malformed UTF-8 and UTF-16 never fail a call but yield U+FFFD. The trimming and cutting
 * functions copy nothing: their result points into the caller's bytes and is valid only as long as
 * those are.
 */
#include "tags/TextDecoding.h"

#include <cstdint>

#include "platform/Utf8.h"

namespace quillow::tags {
namespace {

using platform::AppendUtf8;
using platform::FromSurrogates;
using platform::IsHighSurrogate;
using platform::IsLowSurrogate;
using platform::IsSurrogate;

// Upper half of code page 1251 (bytes 0x80..0xFF).
constexpr char16_t kCp1251High[128] = {
    u'\u0402', u'\u0403', u'\u201A', u'\u0453', u'\u201E', u'\u2026', u'\u2020', u'\u2021',  // 80
    u'\u20AC', u'\u2030', u'\u0409', u'\u2039', u'\u040A', u'\u040C', u'\u040B', u'\u040F',  // 88
    u'\u0452', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',  // 90
    u'\u0098', u'\u2122', u'\u0459', u'\u203A', u'\u045A', u'\u045C', u'\u045B', u'\u045F',  // 98
    u'\u00A0', u'\u040E', u'\u045E', u'\u0408', u'\u00A4', u'\u0490', u'\u00A6', u'\u00A7',  // A0
    u'\u0401', u'\u00A9', u'\u0404', u'\u00AB', u'\u00AC', u'\u00AD', u'\u00AE', u'\u0407',  // A8
    u'\u00B0', u'\u00B1', u'\u0406', u'\u0456', u'\u0491', u'\u00B5', u'\u00B6', u'\u00B7',  // B0
    u'\u0451', u'\u2116', u'\u0454', u'\u00BB', u'\u0458', u'\u0405', u'\u0455', u'\u0457',  // B8
    u'\u0410', u'\u0411', u'\u0412', u'\u0413', u'\u0414', u'\u0415', u'\u0416', u'\u0417',  // C0
    u'\u0418', u'\u0419', u'\u041A', u'\u041B', u'\u041C', u'\u041D', u'\u041E', u'\u041F',  // C8
    u'\u0420', u'\u0421', u'\u0422', u'\u0423', u'\u0424', u'\u0425', u'\u0426', u'\u0427',  // D0
    u'\u0428', u'\u0429', u'\u042A', u'\u042B', u'\u042C', u'\u042D', u'\u042E', u'\u042F',  // D8
    u'\u0430', u'\u0431', u'\u0432', u'\u0433', u'\u0434', u'\u0435', u'\u0436', u'\u0437',  // E0
    u'\u0438', u'\u0439', u'\u043A', u'\u043B', u'\u043C', u'\u043D', u'\u043E', u'\u043F',  // E8
    u'\u0440', u'\u0441', u'\u0442', u'\u0443', u'\u0444', u'\u0445', u'\u0446', u'\u0447',  // F0
    u'\u0448', u'\u0449', u'\u044A', u'\u044B', u'\u044C', u'\u044D', u'\u044E', u'\u044F',  // F8
};

// Bytes 0x80..0x9F of windows-1252; its unassigned ones as themselves.
constexpr char16_t kCp1252Low[32] = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',  // 80
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',  // 88
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',  // 90
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',  // 98
};

constexpr char32_t kReplacement = 0xFFFD;

// Whether the byte is a letter in windows-1251: 0xC0..0xFF, and above 0x7F
// the letters of the other Cyrillic alphabets, Ё and ё among them.
bool IsWindows1251Letter(unsigned char b) {
    // From 0xC0 on, the table holds nothing but letters; below that letters and signs are mixed,
    // so the table decides.
    if (b >= 0xC0) return true;
    if (b < 0x80) return false;
    const char32_t c = kCp1251High[b - 0x80];
    // The range covers the Cyrillic blocks: 0xA8 maps to U+0401 and counts as a letter, 0xB9 maps
    // to U+2116 and does not.
    return c >= 0x400 && c <= 0x52F;
}

bool IsAsciiLetter(unsigned char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

}  // namespace

std::string DecodeWindows1251(std::string_view bytes) {
    // Every character of the code page is below U+10000: at most three bytes
    // of UTF-8 each, written straight into the result.
    std::string out(bytes.size() * 3, '\0');
    char* p = out.data();
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        const char32_t c = b < 0x80 ? char32_t{b} : char32_t{kCp1251High[b - 0x80]};
        p = platform::WriteUtf8(c, p);
    }
    // Cuts the string back to the bytes written: two input bytes 0x41 0xC0 reserve six, but take
    // one and two, so three remain.
    out.resize(static_cast<std::size_t>(p - out.data()));
    return out;
}

std::string DecodeLatin1(std::string_view bytes) {
    std::string out(bytes.size() * 3, '\0');
    char* p = out.data();
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Only 0x80..0x9F needs the table; each other byte equals its Unicode code point, so 0xE9
        // becomes U+00E9.
        const char32_t c = b >= 0x80 && b < 0xA0 ? char32_t{kCp1252Low[b - 0x80]} : char32_t{b};
        p = platform::WriteUtf8(c, p);
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
    return out;
}

bool IsPlainlyLatin1(std::string_view bytes) {
    // What follows the first zero has no say in the choice; without a zero, `find` gives npos and
    // the whole text stays.
    bytes = bytes.substr(0, bytes.find('\0'));
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    bool any = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (!IsWindows1251Letter(at(i))) continue;
        any = true;
        const bool before = i > 0;
        const bool after = i + 1 < bytes.size();
        // Two such letters in a row settle it: in CA E8 the first byte already sees the second and
        // the answer is false. In 42 6A F6 72 6B, F6 stands between 6A and 72 and passes both
        // tests.
        if ((before && IsWindows1251Letter(at(i - 1))) || (after && IsWindows1251Letter(at(i + 1))))
            return false;
        // One ASCII letter on either side is enough. At the text's edge the missing neighbour
        // counts as none, so a text of the single byte DF is not Latin-1.
        if (!(before && IsAsciiLetter(at(i - 1))) && !(after && IsAsciiLetter(at(i + 1))))
            return false;
    }
    // A text without such a byte, an empty one included, gives false and is read as windows-1251;
    // for pure ASCII both code pages give the same result.
    return any;
}

std::string DecodeEightBit(std::string_view bytes, Charset charset) {
    // The bytes are examined only for Auto; an explicit charset is followed whatever the text
    // looks like.
    const bool latin1 =
        charset == Charset::Latin1 || (charset == Charset::Auto && IsPlainlyLatin1(bytes));
    return latin1 ? DecodeLatin1(bytes) : DecodeWindows1251(bytes);
}

std::string DecodeUtf16(std::string_view bytes, ByteOrder order) {
    // The division drops an odd last byte, which keeps `2 * i + 1` inside the input for every
    // unit.
    const std::size_t units = bytes.size() / 2;
    auto unitAt = [&](std::size_t i) -> char32_t {
        const auto b0 = static_cast<unsigned char>(bytes[2 * i]);
        const auto b1 = static_cast<unsigned char>(bytes[2 * i + 1]);
        return order == ByteOrder::LittleEndian ? char32_t(b0 | (b1 << 8))
                                                : char32_t((b0 << 8) | b1);
    };
    std::string out;
    // Three bytes per unit are enough: a lone unit takes at most three, and a surrogate pair takes
    // four for two units.
    out.reserve(units * 3);
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t u = unitAt(i);
        // The bound is tested before the next unit is read. D83D DE00 is consumed as one pair and
        // gives U+1F600; in D83D 0041 only the first unit is replaced and 0041 is decoded on its
        // own.
        if (IsHighSurrogate(u) && i + 1 < units && IsLowSurrogate(unitAt(i + 1))) {
            const char32_t low = unitAt(++i);
            AppendUtf8(out, FromSurrogates(u, low));
        } else {
            AppendUtf8(out, IsSurrogate(u) ? kReplacement : u);
        }
    }
    return out;
}

std::string DecodeUtf16WithBom(std::string_view bytes) {
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        if (b0 == 0xFF && b1 == 0xFE) return DecodeUtf16(bytes.substr(2), ByteOrder::LittleEndian);
        if (b0 == 0xFE && b1 == 0xFF) return DecodeUtf16(bytes.substr(2), ByteOrder::BigEndian);
    }
    // Input shorter than two bytes also ends here and decodes to an empty string.
    return DecodeUtf16(bytes, ByteOrder::LittleEndian);
}

std::string DecodeUtf8(std::string_view bytes) {
    std::string out;
    // Only a first estimate: an invalid byte grows to the three bytes of U+FFFD, and the string
    // then reallocates.
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        // An invalid sequence is one replacement character; the byte that
        // showed it invalid starts the next.
        const platform::Utf8Char c = platform::DecodeUtf8At(bytes, i);
        AppendUtf8(out, c.valid ? c.code : kReplacement);
        // The loop relies on a length of at least one, for an invalid sequence too; a zero would
        // keep it in place forever.
        i += c.length;
    }
    return out;
}

std::string_view TrimControlAndSpace(std::string_view text, bool front, bool back) {
    // The cast matters where char is signed: a byte from 0x80 up would be negative there and be
    // trimmed as if it were a control character.
    auto removable = [](char ch) { return static_cast<unsigned char>(ch) <= 0x20; };
    if (front) {
        while (!text.empty() && removable(text.front())) text.remove_prefix(1);
    }
    if (back) {
        while (!text.empty() && removable(text.back())) text.remove_suffix(1);
    }
    return text;
}

std::string_view DropCutCharacterUtf8(std::string_view bytes) {
    // The last lead byte lies at most three bytes from the end.
    std::size_t i = bytes.size();
    // Walks back to the last byte that is no continuation byte, testing four bytes at most, the
    // longest a UTF-8 character can be.
    for (int back = 0; back < 4 && i > 0; ++back) {
        const auto b = static_cast<unsigned char>(bytes[--i]);
        if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        // Compares the length the lead byte announces with the bytes present. In 61 D0, D0
        // announces two and only one is there, so 61 remains; 61 D0 90 is returned whole.
        return bytes.size() - i < length ? bytes.substr(0, i) : bytes;
    }
    // Reached for empty input or when no lead byte turned up; such bytes are left for the decoder
    // to replace.
    return bytes;
}

std::string_view DropCutCharacterUtf16(std::string_view bytes, ByteOrder order) {
    // An odd last byte goes first, so that the two bytes read below form one code unit and not
    // halves of two.
    bytes = bytes.substr(0, bytes.size() / 2 * 2);
    if (bytes.size() < 2) return bytes;
    const auto b0 = static_cast<unsigned char>(bytes[bytes.size() - 2]);
    const auto b1 = static_cast<unsigned char>(bytes[bytes.size() - 1]);
    const char32_t last =
        order == ByteOrder::LittleEndian ? char32_t(b0 | (b1 << 8)) : char32_t((b0 << 8) | b1);
    // A low surrogate at the end is kept, as it may complete a pair; only a high one shows that
    // its other half was cut off.
    return IsHighSurrogate(last) ? bytes.substr(0, bytes.size() - 2) : bytes;
}

std::string_view FirstValueTrimmed(std::string_view text, bool front) {
    // The cut must come before the trimming: zero is itself a trimmed character, and a text
    // starting with one would otherwise yield its second value instead of nothing.
    text = text.substr(0, text.find('\0'));
    if (front) {
        constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
        // Spaces and marks may alternate, so both are tested until neither matches: EF BB BF 20 EF
        // BB BF 41 takes three rounds to reach 41.
        for (;;) {
            if (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) {
                text.remove_prefix(1);
            } else if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
                text.remove_prefix(kByteOrderMark.size());
            } else {
                break;
            }
        }
    }
    // The front is finished by now, or was to be left alone, so only the end is trimmed; a
    // byte-order mark there stays.
    return TrimControlAndSpace(text, false, true);
}

}  // namespace quillow::tags
