/*
 * Turns UTF-8 text into forms that Windows calls and name matching can use: wide paths, lengthened
 * past the usual limit where needed, and sequences of code points in which malformed bytes survive
 * as distinct values.
 */
#include <windows.h>

#include "platform/windows/WideText.h"

#include "platform/Utf8.h"

#include <cstdint>

namespace quillow::platform::detail {

namespace {

constexpr char32_t kRawByteBase = 0x110000;

}  // namespace

std::u32string DecodeForMatch(std::string_view text) {
    std::u32string units;
    units.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Char c = DecodeUtf8At(text, pos, Surrogates::Allowed);
        if (!c.valid) {
            // Byte 0xFF becomes 0x1100FF, above the last code point 0x10FFFF. Stepping one byte
            // lets decoding resume at the next.
            units.push_back(kRawByteBase + static_cast<std::uint8_t>(text[pos]));
            ++pos;
        } else {
            units.push_back(c.code);
            pos += c.length;
        }
    }
    return units;
}

bool ToWidePath(std::string_view path, std::wstring& wide) {
    if (!ToUtf16(path, wide)) return false;
    if (wide.size() < 248 || wide.rfind(L"\\\\?\\", 0) == 0) return true;
    // The prefixed form is taken as it stands: no "/", ".." or relative part.
    const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    // When no full path can be had, `wide` keeps its plain converted form and the call still
    // succeeds.
    if (length == 0) return true;
    std::wstring full(length, L'\0');
    const DWORD written = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) return true;
    // The first call's length counted the terminator, the second's does not.
    full.resize(written);
    if (full.rfind(L"\\\\.\\", 0) == 0) return true;  // a device's path stays as it is
    if (full.rfind(L"\\\\", 0) == 0) {
        wide = L"\\\\?\\UNC\\" + full.substr(2);
    } else {
        wide = L"\\\\?\\" + full;
    }
    return true;
}

}  // namespace quillow::platform::detail
