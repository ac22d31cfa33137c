#pragma once
// Reader of the ID3v1 record: the last 128 bytes of a file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ByteSource.h"
#include "tags/TagTexts.h"
#include "tags/TextDecoding.h"

namespace quillow::tags {

inline constexpr std::size_t kId3v1Size = 128;
inline constexpr std::string_view kId3v1Magic = "TAG";

// Present when the last 128 bytes are an ID3v1 record. Texts up to their
// first zero character, trailing characters U+0001..U+0020 removed, each
// read by `charset`.
TagTexts ReadId3v1(const platform::ByteSource& bytes, Charset charset = Charset::Auto);

// The same of a record's 128 bytes already read, which lie at `offset`.
TagTexts Id3v1FromRecord(std::string_view record, std::uint64_t offset,
                         Charset charset = Charset::Auto);

}  // namespace quillow::tags
