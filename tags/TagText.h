#pragma once
// Texts of every tag kind follow the ID3 texts' rules: at most kTextLimit
// bytes of a value are read, a character cut short there is dropped, the
// text ends at its first zero character and is trimmed of U+0000..U+0020 and
// leading byte-order marks.
#include <cstddef>
#include <string>
#include <string_view>

#include "tags/TextDecoding.h"

namespace quillow::tags {

// Bytes of one value read at most (as of one ID3v2 frame).
constexpr std::size_t kTextLimit = 250;

// `raw` is the value's first bytes; `cut` when the value went on past them.
std::string TextFromUtf8(std::string_view raw, bool cut);
std::string TextFromUtf16(std::string_view raw, ByteOrder order, bool cut);
// UTF-8 when the bytes are valid UTF-8, else 8-bit by `charset` (texts of
// RIFF and AIFF chunks carry no code page; Russian files were written in
// windows-1251).
std::string TextFromUtf8OrEightBit(std::string_view raw, bool cut, Charset charset);

}  // namespace quillow::tags
