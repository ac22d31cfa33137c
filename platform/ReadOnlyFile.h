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
        // Bytes a block holds are copied here, without a call: a frame walk
        // asks for many small pieces of one block.
        if (count > 0 && count < kBlockSize) {
            if (block_.Holds(offset, count)) return block_.CopyOut(offset, buffer, count);
            if (head_.Holds(offset, count)) return head_.CopyOut(offset, buffer, count);
        }
        return ReadThroughBlock(offset, buffer, count);
    }

    // Reads of fewer bytes than this go through the read-ahead block.
    static constexpr std::size_t kBlockSize = 4096;

private:
    // Bytes [start, start + length) of the file. The bytes are left
    // uninitialised: only those read into them are ever copied out.
    struct Block {
        std::uint64_t start = 0;
        std::size_t length = 0;
        std::array<unsigned char, kBlockSize> bytes;
        bool Holds(std::uint64_t offset, std::size_t count) const {
            return offset >= start && offset - start <= length &&
                   count <= length - static_cast<std::size_t>(offset - start);
        }
        std::int64_t CopyOut(std::uint64_t offset, void* buffer, std::size_t count) const {
            std::memcpy(buffer, bytes.data() + (offset - start), count);
            return static_cast<std::int64_t>(count);
        }
    };

    std::int64_t ReadThroughBlock(std::uint64_t offset, void* buffer, std::size_t count) const;
    // One read of the system at `offset`, repeated until `count` bytes or
    // the end of the file; -1 on failure.
    std::int64_t ReadDirect(std::uint64_t offset, void* buffer, std::size_t count) const;
    void DropBlocks() const {
        head_.length = 0;
        block_.start = 0;
        block_.length = 0;
    }

    detail::NativeFile file_ = detail::kNoFile;
    // The visit whose opening this one shares, instead of file_.
    FileVisit* visit_ = nullptr;
    std::uint64_t size_ = 0;
    // The file's first page, kept once read: the container's sniffing and
    // every reader start there, between reads far into the file.
    mutable Block head_;
    // The last block read anywhere else.
    mutable Block block_;
};

}  // namespace quillow::platform
