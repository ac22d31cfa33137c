// The read-ahead block of ReadOnlyFile, the same on every platform.
#include <cstring>

#include "platform/ReadOnlyFile.h"

namespace quillow::platform {

std::int64_t ReadOnlyFile::ReadThroughBlock(std::uint64_t offset, void* buffer, std::size_t count) const {
    if (!IsOpen()) return -1;
    if (count >= kBlockSize) return ReadDirect(offset, buffer, count);

    const bool inBlock = offset >= blockStart_ && offset - blockStart_ <= blockLength_ &&
                         count <= blockLength_ - (offset - blockStart_);
    if (!inBlock) {
        // A block from the requested offset on, as a walk moves forward; it
        // stops at the length taken at opening, so that the read at the end
        // (an ID3v1 record) is one call. A file grown since is still read as
        // far as asked.
        DropBlock();
        std::size_t want = count;
        if (offset < size_ && size_ - offset > count) {
            want = size_ - offset < kBlockSize ? static_cast<std::size_t>(size_ - offset) : kBlockSize;
        }
        const std::int64_t got = ReadDirect(offset, block_.data(), want);
        if (got < 0) return -1;
        blockStart_ = offset;
        blockLength_ = static_cast<std::size_t>(got);
    }
    const std::size_t skip = static_cast<std::size_t>(offset - blockStart_);
    const std::size_t delivered = count < blockLength_ - skip ? count : blockLength_ - skip;
    if (delivered > 0) std::memcpy(buffer, block_.data() + skip, delivered);
    return static_cast<std::int64_t>(delivered);
}

}  // namespace quillow::platform
