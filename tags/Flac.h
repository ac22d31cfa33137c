#pragma once
// Reader of a native FLAC stream's Vorbis comment.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ByteSource.h"
#include "tags/TagTexts.h"

namespace quillow::tags {

inline constexpr std::string_view kFlacMarker = "fLaC";
// A metadata block's header: the last-block flag and the type in one byte,
// the length of the block's data in three (big-endian).
inline constexpr std::size_t kFlacBlockHeaderSize = 4;
inline constexpr unsigned char kFlacLastBlock = 0x80;
inline constexpr unsigned char kFlacBlockTypeMask = 0x7F;
inline constexpr unsigned char kFlacVorbisCommentBlock = 4;

// The VORBIS_COMMENT metadata block ("fLaC" at `start`).
TagTexts ReadFlacComment(const platform::ByteSource& bytes, std::uint64_t start);

}  // namespace quillow::tags
