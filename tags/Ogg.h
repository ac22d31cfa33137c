#pragma once
// Reader of the comment header of an Ogg stream.
#include <cstdint>
#include <string_view>

#include "platform/ByteSource.h"
#include "tags/TagTexts.h"

namespace quillow::tags {

// What every Ogg page begins with.
inline constexpr std::string_view kOggCapture = "OggS";

// The comment header of the first logical stream when it is Vorbis, Opus,
// FLAC or Speex ("OggS" at `start`).
TagTexts ReadOggComment(const platform::ByteSource& bytes, std::uint64_t start);

}  // namespace quillow::tags
