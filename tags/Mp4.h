#pragma once
// Reader of the MP4 item list (iTunes-style metadata).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ByteSource.h"
#include "tags/TagTexts.h"

namespace quillow::tags {

// An MP4 file begins with its "ftyp" box: the type after the box's size.
inline constexpr std::string_view kMp4FileType = "ftyp";
inline constexpr std::size_t kMp4FileTypeOffset = 4;

// moov/udta/meta/ilst (or moov/meta/ilst) "©nam" and "©ART", the moov box
// found wherever it lies among the top-level boxes.
TagTexts ReadMp4Tags(const platform::ByteSource& bytes, std::uint64_t start);

}  // namespace quillow::tags
