#include <windows.h>

#include "platform/windows/WideText.h"

#include <cstdint>

namespace quillow::platform::detail {

namespace {

constexpr char32_t kRawByteBase = 0x110000;

bool IsContinuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

// Decodes one WTF-8 sequence at `pos`: its code point and length, or
// length 0 when the bytes there are not one.
struct Sequence {
    char32_t code = 0;
    std::size_t length = 0;
};

Sequence DecodeOne(std::string_view text, std::size_t pos) {
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(text[pos + i]); };
    const std::size_t left = text.size() - pos;
    const std::uint8_t b0 = at(0);
    if (b0 < 0x80) return {b0, 1};
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (left < 2 || !IsContinuation(at(1))) return {};
        return {static_cast<char32_t>(((b0 & 0x1Fu) << 6) | (at(1) & 0x3Fu)), 2};
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (left < 3 || !IsContinuation(at(1)) || !IsContinuation(at(2))) return {};
        if (b0 == 0xE0 && at(1) < 0xA0) return {};  // overlong
        // 0xED 0xA0..0xBF are the surrogates, which WTF-8 allows.
        return {
            static_cast<char32_t>(((b0 & 0x0Fu) << 12) | ((at(1) & 0x3Fu) << 6) | (at(2) & 0x3Fu)),
            3};
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (left < 4 || !IsContinuation(at(1)) || !IsContinuation(at(2)) ||
            !IsContinuation(at(3))) {
            return {};
        }
        if (b0 == 0xF0 && at(1) < 0x90) return {};  // overlong
        if (b0 == 0xF4 && at(1) > 0x8F) return {};  // above U+10FFFF
        return {static_cast<char32_t>(((b0 & 0x07u) << 18) | ((at(1) & 0x3Fu) << 12) |
                                      ((at(2) & 0x3Fu) << 6) | (at(3) & 0x3Fu)),
                4};
    }
    return {};
}

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

bool ToWide(std::string_view text, std::wstring& wide) {
    static_assert(sizeof(wchar_t) == 2, "the Windows API takes UTF-16");
    wide.clear();
    wide.reserve(text.size());
    bool afterHighSurrogate = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const Sequence s = DecodeOne(text, pos);
        if (s.length == 0 || s.code == 0) return false;
        if (IsLowSurrogate(s.code) && afterHighSurrogate) return false;
        afterHighSurrogate = IsHighSurrogate(s.code);
        if (s.code >= 0x10000) {
            const char32_t v = s.code - 0x10000;
            wide.push_back(static_cast<wchar_t>(0xD800 + (v >> 10)));
            wide.push_back(static_cast<wchar_t>(0xDC00 + (v & 0x3FF)));
        } else {
            wide.push_back(static_cast<wchar_t>(s.code));
        }
        pos += s.length;
    }
    return true;
}

std::string FromWide(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size() * 3);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const auto unit = static_cast<char32_t>(static_cast<std::uint16_t>(wide[i]));
        if (IsHighSurrogate(unit) && i + 1 < wide.size()) {
            const auto next = static_cast<char32_t>(static_cast<std::uint16_t>(wide[i + 1]));
            if (IsLowSurrogate(next)) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, unit);  // a lone surrogate keeps its three-byte form
    }
    return out;
}

std::u32string DecodeForMatch(std::string_view text) {
    std::u32string units;
    units.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const Sequence s = DecodeOne(text, pos);
        if (s.length == 0) {
            units.push_back(kRawByteBase + static_cast<std::uint8_t>(text[pos]));
            ++pos;
        } else {
            units.push_back(s.code);
            pos += s.length;
        }
    }
    return units;
}

bool ToWidePath(std::string_view path, std::wstring& wide) {
    if (!ToWide(path, wide)) return false;
    if (wide.size() < 248 || wide.rfind(L"\\\\?\\", 0) == 0) return true;
    // The prefixed form is taken as it stands: no "/", ".." or relative part.
    const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return true;
    std::wstring full(length, L'\0');
    const DWORD written = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) return true;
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
