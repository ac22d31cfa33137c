#pragma once
// Read-only byte access for the tag readers. Opens only regular files and
// never blocks on opening (a FIFO or device named like an audio file is
// refused at once); other programs may keep reading and writing the file.
// The file is closed by the destructor on every path.
//
// Small reads are served from one read-ahead block: a tag reader walking
// ten-byte frame headers makes one system call per block instead of one per
// header. So within one opening, bytes already read ahead are not read
// again: what another program writes there afterwards is seen only by the
// next opening.
//
// While a FileVisit of the same path is under way on the calling thread,
// Open joins the visit's one opening of the file instead of making its own
// (see platform/ReadAhead.h).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/NativeFile.h"

namespace quillow::platform {

class FileVisit;

class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // False when the path holds a zero byte, cannot be opened for reading,
    // or is not a regular file.
    bool Open(const std::string& path);
    bool IsOpen() const;
    void Close();

    // Length of the file in bytes when it was opened; false when not open.
    bool Size(std::uint64_t& size) const;
    // Reads up to `count` bytes at `offset`; returns the number of bytes
    // delivered (fewer at the end of the file), or -1 on failure.
    std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const {
        // Bytes the block holds are copied here, without a call: a frame walk
        // asks for many small pieces of one block.
        if (count > 0 && count < kBlockSize && offset >= blockStart_ &&
            offset - blockStart_ <= blockLength_ &&
            count <= blockLength_ - (offset - blockStart_)) {
            std::memcpy(buffer, block_.data() + (offset - blockStart_), count);
            return static_cast<std::int64_t>(count);
        }
        return ReadThroughBlock(offset, buffer, count);
    }

    // Reads of fewer bytes than this go through the read-ahead block.
    static constexpr std::size_t kBlockSize = 4096;

private:
    std::int64_t ReadThroughBlock(std::uint64_t offset, void* buffer, std::size_t count) const;
    // One read of the system at `offset`, repeated until `count` bytes or
    // the end of the file; -1 on failure.
    std::int64_t ReadDirect(std::uint64_t offset, void* buffer, std::size_t count) const;
    void DropBlock() const {
        blockLength_ = 0;
        blockStart_ = 0;
    }

    detail::NativeFile file_ = detail::kNoFile;
    // The visit whose opening this one shares, instead of file_.
    FileVisit* visit_ = nullptr;
    std::uint64_t size_ = 0;
    // Bytes [blockStart_, blockStart_ + blockLength_) of the file.
    mutable std::uint64_t blockStart_ = 0;
    mutable std::size_t blockLength_ = 0;
    // Left uninitialised: only the bytes read into it are ever copied out.
    mutable std::array<unsigned char, kBlockSize> block_;
};

}  // namespace quillow::platform
