// ReadOnlyFile, the same on every platform over the system's calls of
// platform/NativeFile.h.
#include "platform/ReadOnlyFile.h"

#include <algorithm>
#include <cstring>

#include "platform/ReadAhead.h"

namespace quillow::platform {

ReadOnlyFile::~ReadOnlyFile() { Close(); }

bool ReadOnlyFile::Open(const std::string& path) {
    Close();
    detail::FileIdentity identity;
    if (FileVisit* visit = FileVisit::OnThisThread(path)) {
        if (!visit->Join(identity)) return false;
        visit_ = visit;
    } else if (!detail::OpenForReading(path, file_, identity)) {
        return false;
    }
    size_ = identity.size;
    return true;
}

bool ReadOnlyFile::IsOpen() const { return file_ != detail::kNoFile || visit_ != nullptr; }

void ReadOnlyFile::Close() {
    if (visit_ != nullptr) {
        visit_->Leave();
        visit_ = nullptr;
    }
    if (file_ != detail::kNoFile) {
        detail::CloseFile(file_);
        file_ = detail::kNoFile;
    }
    size_ = 0;
    DropBlock();
}

bool ReadOnlyFile::Size(std::uint64_t& size) const {
    // Taken when the file was opened, which had to look at the file anyway.
    if (!IsOpen()) return false;
    size = size_;
    return true;
}

std::int64_t ReadOnlyFile::ReadDirect(std::uint64_t offset, void* buffer, std::size_t count) const {
    if (visit_ != nullptr) return visit_->Read(offset, buffer, count);
    return detail::ReadAt(file_, offset, buffer, count);
}

std::int64_t ReadOnlyFile::ReadThroughBlock(std::uint64_t offset, void* buffer,
                                            std::size_t count) const {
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
        std::uint64_t from = offset;
        std::size_t want = count;
        if (offset < size_ && size_ - offset > count) {
            want =
                size_ - offset < kBlockSize ? static_cast<std::size_t>(size_ - offset) : kBlockSize;
        }
        if (offset < size_ && size_ - offset <= kBlockSize) {
            // The block reaches the end: it also takes what lies before the
            // offset in the same page, where the next reader of the end looks
            // (an APE footer before the ID3v1 record), at no further page.
            // A file grown since its opening is still read as far as asked.
            const std::uint64_t pageStart = offset - offset % kBlockSize;
            const std::uint64_t end = std::max<std::uint64_t>(size_, offset + count);
            from = end - pageStart <= kBlockSize ? pageStart : end - kBlockSize;
            want = static_cast<std::size_t>(end - from);
        }
        const std::int64_t got = ReadDirect(from, block_.data(), want);
        if (got < 0) return -1;
        if (static_cast<std::uint64_t>(got) < offset - from) {
            // The file shrank below the offset since it was opened.
            blockStart_ = offset;
            blockLength_ = 0;
            return 0;
        }
        blockStart_ = from;
        blockLength_ = static_cast<std::size_t>(got);
    }
    const std::size_t skip = static_cast<std::size_t>(offset - blockStart_);
    const std::size_t delivered = count < blockLength_ - skip ? count : blockLength_ - skip;
    if (delivered > 0) std::memcpy(buffer, block_.data() + skip, delivered);
    return static_cast<std::int64_t>(delivered);
}

}  // namespace quillow::platform
