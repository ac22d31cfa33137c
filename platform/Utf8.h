#pragma once
// UTF-8 and UTF-16 for every layer: the core's text is UTF-8, a file name
// may hold any bytes, and Windows names are UTF-16 that may hold a lone
// surrogate. Each caller decides what an invalid byte becomes (kept, shown as
// U+FFFD, escaped); the decoder only says where one is and how far it goes.
#include <cstddef>
#include <string>
#include <string_view>

namespace quillow::platform {

// Whether the three-byte forms of U+D800..U+DFFF are taken. Allowed is
// WTF-8, which Windows names need: a lone surrogate that NTFS allows in a
// name is written as its three-byte form.
enum class Surrogates { Refused, Allowed };

struct Utf8Char {
    char32_t code = 0;       // the code point; 0 when not valid
    std::size_t length = 0;  // bytes taken, at least 1
    // Not valid: `length` covers the longest start of a well-formed sequence
    // there (1 for a byte that begins none), the bytes one replacement
    // character stands for. A caller that keeps bytes keeps the first one
    // and decodes again from the next.
    bool valid = false;
};

// The character at text[pos] (pos < text.size()). Overlong forms, values
// past U+10FFFF, cut sequences and (unless allowed) surrogates are not valid.
Utf8Char DecodeUtf8At(std::string_view text, std::size_t pos,
                      Surrogates surrogates = Surrogates::Refused);

// Well-formed UTF-8 throughout.
bool IsUtf8(std::string_view text);

// The UTF-8 form of `code` (below U+110000; a surrogate gets its three-byte
// WTF-8 form) written at `out`; returns the end of what was written.
inline char* WriteUtf8(char32_t code, char* out) {
    if (code < 0x80) {
        *out++ = static_cast<char>(code);
    } else if (code < 0x800) {
        *out++ = static_cast<char>(0xC0 | (code >> 6));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (code >> 12));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (code >> 18));
        *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

inline void AppendUtf8(std::string& out, char32_t code) {
    char bytes[4];
    out.append(bytes, WriteUtf8(code, bytes));
}

// ---------------------------------------------------------------- UTF-16

inline bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
inline bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// The code point of a surrogate pair.
inline char32_t FromSurrogates(char32_t high, char32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// `code` appended as one unit, or as a surrogate pair from U+10000 on.
template <class String>
void AppendUtf16(String& out, char32_t code) {
    using Unit = typename String::value_type;
    if (code >= 0x10000) {
        out.push_back(static_cast<Unit>(0xD800 + ((code - 0x10000) >> 10)));
        out.push_back(static_cast<Unit>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
        out.push_back(static_cast<Unit>(code));
    }
}

// WTF-8 (which includes UTF-8) to UTF-16. False for any other bytes, for a
// zero byte, and for a surrogate pair written as two three-byte forms (WTF-8
// writes a pair as its four-byte code point), so one text has one spelling.
bool ToUtf16(std::string_view text, std::u16string& out);

// UTF-16, lone surrogates included, to WTF-8 (a lone surrogate keeps its
// three-byte form). Never fails.
std::string FromUtf16(std::u16string_view units);

#ifdef _WIN32
// The same for the Windows API's wide strings.
bool ToUtf16(std::string_view text, std::wstring& out);
std::string FromUtf16(std::wstring_view units);
#endif

}  // namespace quillow::platform
