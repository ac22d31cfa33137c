#pragma once
// Reader of a Vorbis comment, the tag of FLAC streams and of the Ogg
// codecs.
#include <cstdint>

#include "platform/ByteSource.h"
#include "tags/TagTexts.h"

namespace quillow::tags {

// The Vorbis comment of `packet` from `offset` on: vendor, then fields
// "NAME=value"; TITLE and ARTIST in any letter case, the first of each.
TagTexts ReadVorbisComment(const platform::ByteSource& packet, std::uint64_t offset);

}  // namespace quillow::tags
