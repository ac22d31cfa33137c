// The read-ahead block of ReadOnlyFile, the same on every platform.
#include <cstring>

#include "platform/ReadOnlyFile.h"

namespace quillow::platform {

std::int64_t ReadOnlyFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const {
    if (!IsOpen()) return -1;
    if (count >= kBlockSize) return ReadDirect(offset, buffer, count);

    const bool inBlock = offset >= blockStart_ && offset - blockStart_ <= blockLength_ &&
                         count <= blockLength_ - (offset - blockStart_);
    if (!inBlock) {
        // A block from the requested offset on: a walk moves forward, and at
        // the end of the file the read simply delivers less.
        DropBlock();
        const std::int64_t got = ReadDirect(offset, block_.data(), block_.size());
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
