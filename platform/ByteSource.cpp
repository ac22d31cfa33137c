/*
 * Bounded reads from a buffer, and the opening of a file whose length is taken once for Size().
 */
#include "platform/ByteSource.h"

#include <cstring>

namespace quillow::platform {

std::int64_t MemorySource::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const {
    if (offset >= bytes_.size()) return 0;
    // Subtracted, not added, so nothing wraps: 10 bytes, offset 8, count 5 gives 2.
    const std::size_t have = bytes_.size() - static_cast<std::size_t>(offset);
    const std::size_t n = count < have ? count : have;
    if (n > 0) std::memcpy(buffer, bytes_.data() + offset, n);
    return static_cast<std::int64_t>(n);
}

bool FileSource::Open(const std::string& path) {
    size_ = 0;
    if (!file_.Open(path)) return false;
    if (!file_.Size(size_)) {
        file_.Close();
        return false;
    }
    return true;
}

}  // namespace quillow::platform
