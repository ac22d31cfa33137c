// ReadOnlyFile, the same on every platform over the system's calls of
// platform/NativeFile.h.
#include "platform/ReadOnlyFile.h"

#include <algorithm>
#include <cstdint>

#include "platform/ReadAhead.h"

namespace quillow::platform {

ReadOnlyFile::~ReadOnlyFile() { Close(); }

bool ReadOnlyFile::Open(const std::string& path) {
    Close();
    FileStamp identity;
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
    DropBlocks();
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
    // Large reads, and offsets no block can reach (the system's read says
    // what becomes of them), go to the file directly.
    if (count >= kBlockSize || offset > UINT64_MAX - kBlockSize) {
        return ReadDirect(offset, buffer, count);
    }

    // A file grown since its opening is still read as far as asked.
    const std::uint64_t end = std::max<std::uint64_t>(size_, offset + count);
    Block& block = offset + count <= kBlockSize ? head_ : block_;
    if (!block.Holds(offset, count)) {
        std::uint64_t from = 0;
        if (&block == &block_) {
            // The page of the offset, whose bytes before it come at no
            // further cost (a reader may step back: the frame before the
            // one the container's sniffing looked at). A block that reaches
            // the end takes as much before it as fits, so that the readers of
            // the end (an APE footer before the ID3v1 record) share one call;
            // one that would run into the next page starts at the offset, as
            // a walk moves forward.
            const std::uint64_t pageStart = offset - offset % kBlockSize;
            if (end - offset <= kBlockSize) {
                from = end - pageStart <= kBlockSize ? pageStart : end - kBlockSize;
            } else {
                from = offset + count - pageStart <= kBlockSize ? pageStart : offset;
            }
        }
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(end - from, kBlockSize));
        block.start = from;
        block.length = 0;
        const std::int64_t got = ReadDirect(from, block.bytes.data(), want);
        if (got < 0) return -1;
        block.length = static_cast<std::size_t>(got);
        // The file shrank below the offset since it was opened.
        if (offset - from > block.length) return 0;
    }
    const std::size_t delivered =
        std::min(count, block.length - static_cast<std::size_t>(offset - block.start));
    return delivered > 0 ? block.CopyOut(offset, buffer, delivered) : 0;
}

}  // namespace quillow::platform
