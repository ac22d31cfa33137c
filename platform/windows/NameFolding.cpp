// Letter case of file names on Windows, ignored the way the file system
// ignores it (the system's uppercase table, one character at a time, the
// same for every locale).
#include <windows.h>

#include "platform/NameFolding.h"
#include "platform/windows/WideText.h"

namespace quillow::platform {
namespace detail {

namespace {

char32_t UpperCase(char32_t c) {
    if (c < 0x80) return (c >= U'a' && c <= U'z') ? c - (U'a' - U'A') : c;
    // Surrogates stand alone and raw bytes lie above the code points.
    if (IsSurrogate(c) || c > 0x10FFFF) return c;
    std::wstring in;
    AppendUtf16(in, c);
    const int length = static_cast<int>(in.size());
    wchar_t out[2] = {};
    // Without LCMAP_LINGUISTIC_CASING this is the file system's casing,
    // which maps one unit to one unit.
    if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, in.data(), length, out, 2, nullptr,
                        nullptr, 0) != length) {
        return c;
    }
    if (length == 1) return static_cast<char32_t>(static_cast<unsigned short>(out[0]));
    const auto high = static_cast<char32_t>(static_cast<unsigned short>(out[0]));
    const auto low = static_cast<char32_t>(static_cast<unsigned short>(out[1]));
    if (!IsHighSurrogate(high) || !IsLowSurrogate(low)) return c;
    return FromSurrogates(high, low);
}

}  // namespace
}  // namespace detail

std::u32string FoldedUnits(std::string_view text) {
    std::u32string units = detail::DecodeForMatch(text);
    for (char32_t& c : units) c = detail::UpperCase(c);
    return units;
}

}  // namespace quillow::platform
