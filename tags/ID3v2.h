#pragma once
// Reader of the ID3v2 tag at the start of a file: title and artist frames.
#include <cstdint>
#include <string_view>

#include "platform/ByteSource.h"
#include "tags/TagTexts.h"
#include "tags/TextDecoding.h"

namespace quillow::tags {

inline constexpr std::string_view kId3v2Magic = "ID3";

// Present when the bytes start with "ID3". Texts up to their first zero
// character, leading and trailing characters U+0001..U+0020 and leading
// byte-order marks removed. Frames marked ISO-8859-1 are read by `charset`.
TagTexts ReadId3v2(const platform::ByteSource& bytes, Charset charset = Charset::Auto);

// Bytes taken by an ID3v2 tag starting at `offset` (header, frames and
// footer), 0 when none starts there: what a container sniffer skips.
std::uint64_t Id3v2Size(const platform::ByteSource& bytes, std::uint64_t offset);

}  // namespace quillow::tags
