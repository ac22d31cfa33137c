// FLAC, RFC 9639 "Free Lossless Audio Codec (FLAC)": the stream marker
// "fLaC", then metadata blocks, each a 4-byte header (8.1 "Metadata Block
// Header": the last-block flag, a 7-bit type, a 24-bit length) and its data,
// up to the block marked last; the Vorbis comment is block type 4 (8.6
// "Vorbis Comment").
#include "tags/Flac.h"

#include <algorithm>
#include <array>

#include "tags/ByteOrder.h"
#include "tags/VorbisComment.h"

namespace quillow::tags {
namespace {

constexpr std::size_t kLengthOffset = 1;
constexpr std::size_t kLengthBytes = 3;
// Metadata blocks looked at before the comment, at most.
constexpr int kMaxBlocks = 256;

}  // namespace

TagTexts ReadFlacComment(const platform::ByteSource& bytes, std::uint64_t start) {
    std::uint64_t pos = start + kFlacMarker.size();
    for (int i = 0; i < kMaxBlocks; ++i) {
        std::array<unsigned char, kFlacBlockHeaderSize> header{};
        if (!bytes.ReadExactly(pos, header.data(), header.size())) break;
        const std::uint64_t length = BigEndianAt(&header[kLengthOffset], kLengthBytes);
        if ((header[0] & kFlacBlockTypeMask) == kFlacVorbisCommentBlock) {
            const platform::SliceSource block(bytes, pos + kFlacBlockHeaderSize, length);
            TagTexts tag = ReadVorbisComment(block, 0);
            if (tag.present) {
                tag.begin = start;
                tag.end = std::min(pos + kFlacBlockHeaderSize + length, bytes.Size());
            }
            return tag;
        }
        if (header[0] & kFlacLastBlock) break;
        pos += kFlacBlockHeaderSize + length;
    }
    return {};
}

}  // namespace quillow::tags
