/*
 * Converts between UTF-8 and UTF-16 and checks UTF-8, one character at a time and with no state
 * kept between calls. The check and the way to UTF-16 share one decoder and step on by the length
 * it returns, which is at least 1, so their loops end. The check refuses surrogates; both
 * conversions let lone ones through, so such a name survives the round trip. The conversions are
 * templates so that 16-bit strings and Windows wide strings run the same code.
 */
#include "platform/Utf8.h"

#include <cstdint>

namespace quillow::platform {

Utf8Char DecodeUtf8At(std::string_view text, std::size_t pos, Surrogates surrogates) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) return {lead, 1, true};
    // Continuation bytes needed and the allowed range of the first one,
    // which rules out overlong forms, values past U+10FFFF and surrogates.
    std::size_t need = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        code = lead & 0x0Fu;
        // E0 80 80 would spell U+0000 in three bytes; from A0 on the value is at least U+0800.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED && surrogates == Surrogates::Refused) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        code = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {0, 1, false};
    }
    std::size_t length = 1;
    for (; length <= need; ++length) {
        if (pos + length >= text.size()) return {0, length, false};
        const auto next = static_cast<unsigned char>(text[pos + length]);
        // The offending byte is not counted: E2 41 gives length 1, so the 41 is decoded next as a
        // character of its own.
        if (next < low || next > high) return {0, length, false};
        code = (code << 6) | (next & 0x3Fu);
        // Only the first continuation byte has a narrowed range.
        low = 0x80;
        high = 0xBF;
    }
    return {code, length, true};
}

bool IsUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Char c = DecodeUtf8At(text, pos);
        if (!c.valid) return false;
        pos += c.length;
    }
    return true;
}

namespace {

template <class String>
bool ToUtf16Units(std::string_view text, String& out) {
    out.clear();
    // Enough for any input: one to three bytes become one unit, four bytes become two.
    out.reserve(text.size());
    bool afterHighSurrogate = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Char c = DecodeUtf8At(text, pos, Surrogates::Allowed);
        // On failure, `out` keeps the units converted so far.
        if (!c.valid || c.code == 0) return false;
        // ED A0 BD ED B8 80 stops here, as FromUtf16 writes that pair as F0 9F 98 80.
        if (IsLowSurrogate(c.code) && afterHighSurrogate) return false;
        afterHighSurrogate = IsHighSurrogate(c.code);
        AppendUtf16(out, c.code);
        pos += c.length;
    }
    return true;
}

template <class View>
std::string FromUtf16Units(View units) {
    std::string out;
    // The worst case is three bytes for a unit; a pair takes four for its two.
    out.reserve(units.size() * 3);
    const auto at = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<std::uint16_t>(units[i]));
    };
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = at(i);
        if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(at(i + 1))) {
            AppendUtf8(out, FromSurrogates(unit, at(i + 1)));
            // Skips the low half, already written as part of the pair.
            ++i;
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace

bool ToUtf16(std::string_view text, std::u16string& out) { return ToUtf16Units(text, out); }

std::string FromUtf16(std::u16string_view units) { return FromUtf16Units(units); }

#ifdef _WIN32
static_assert(sizeof(wchar_t) == 2, "the Windows API takes UTF-16");

bool ToUtf16(std::string_view text, std::wstring& out) { return ToUtf16Units(text, out); }

std::string FromUtf16(std::wstring_view units) { return FromUtf16Units(units); }
#endif

}  // namespace quillow::platform
