#pragma once
// Reader of the ASF (WMA, WMV) header's Content Description Object.
#include <array>
#include <cstdint>

#include "platform/ByteSource.h"
#include "tags/TagTexts.h"

namespace quillow::tags {

// The Header Object's GUID as it lies in the file: what an ASF file begins
// with.
inline constexpr std::array<unsigned char, 16> kAsfHeaderObject = {
    0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

// The Content Description Object's title and author.
TagTexts ReadAsfDescription(const platform::ByteSource& bytes, std::uint64_t start);

}  // namespace quillow::tags
