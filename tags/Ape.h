#pragma once
// Reader of an APE tag (version 2, and version 1 read the same way) at the
// end of a file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ByteSource.h"
#include "tags/TagTexts.h"

namespace quillow::tags {

inline constexpr std::string_view kApePreamble = "APETAGEX";
// The footer (and the header, which has the same form).
inline constexpr std::size_t kApeFooterSize = 32;

// The APE tag whose footer ends `end` bytes into the source: "Title" and
// "Artist" in any letter case.
TagTexts ReadApeTag(const platform::ByteSource& bytes, std::uint64_t end);

}  // namespace quillow::tags
