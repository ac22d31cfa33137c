// Letter case of file names on Windows, ignored the way the file system
// ignores it (the system's uppercase table, one character at a time, the
// same for every locale).
#include <windows.h>

#include "platform/NameFolding.h"
#include "platform/windows/WideText.h"

namespace quillow::platform::detail {

namespace {

char32_t UpperCase(char32_t c) {
    if (c < 0x80) return (c >= U'a' && c <= U'z') ? c - (U'a' - U'A') : c;
    // Surrogates stand alone and raw bytes lie above the code points.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return c;
    wchar_t in[2];
    int length = 1;
    if (c >= 0x10000) {
        in[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        in[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        length = 2;
    } else {
        in[0] = static_cast<wchar_t>(c);
    }
    wchar_t out[2] = {};
    // Without LCMAP_LINGUISTIC_CASING this is the file system's casing,
    // which maps one unit to one unit.
    if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, in, length, out, 2, nullptr,
                        nullptr, 0) != length) {
        return c;
    }
    if (length == 1) return static_cast<char32_t>(static_cast<unsigned short>(out[0]));
    const auto high = static_cast<char32_t>(static_cast<unsigned short>(out[0]));
    const auto low = static_cast<char32_t>(static_cast<unsigned short>(out[1]));
    if (high < 0xD800 || high > 0xDBFF || low < 0xDC00 || low > 0xDFFF) return c;
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

}  // namespace

std::u32string FoldedUnits(std::string_view text) {
    std::u32string units = DecodeForMatch(text);
    for (char32_t& c : units) c = UpperCase(c);
    return units;
}

}  // namespace quillow::platform::detail
