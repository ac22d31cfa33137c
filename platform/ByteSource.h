#pragma once
// The bytes a tag reader looks at: a length and reads at an offset. A file
// (through ReadOnlyFile, and so through the read-ahead's bytes during a
// visit) and a buffer in memory provide them, so every reader runs the same
// on a file, on bytes read ahead and on a test's bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ReadOnlyFile.h"

namespace quillow::platform {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Length in bytes.
    virtual std::uint64_t Size() const = 0;
    // Reads up to `count` bytes at `offset`; returns the number delivered
    // (fewer at the end), or -1 on failure.
    virtual std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const = 0;

    // Exactly `count` bytes at `offset`, or false.
    bool ReadExactly(std::uint64_t offset, void* buffer, std::size_t count) const {
        return ReadAt(offset, buffer, count) == static_cast<std::int64_t>(count);
    }
};

// Bytes held by the caller, who keeps them alive while the source is used.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const override;

private:
    std::string_view bytes_;
};

// `length` bytes of another source from `offset` on, as a source of their
// own (a tag inside a container's chunk).
class SliceSource : public ByteSource {
public:
    SliceSource(const ByteSource& whole, std::uint64_t offset, std::uint64_t length)
        : whole_(whole), offset_(offset), length_(length) {}
    std::uint64_t Size() const override { return length_; }
    std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const override {
        if (offset >= length_) return 0;
        if (count > length_ - offset) count = static_cast<std::size_t>(length_ - offset);
        return whole_.ReadAt(offset_ + offset, buffer, count);
    }

private:
    const ByteSource& whole_;
    std::uint64_t offset_;
    std::uint64_t length_;
};

// A regular file opened read-only (see ReadOnlyFile); closed by Close or the
// destructor.
class FileSource : public ByteSource {
public:
    // False when the file cannot be opened (see ReadOnlyFile::Open).
    bool Open(const std::string& path);
    void Close() { file_.Close(); }
    std::uint64_t Size() const override { return size_; }
    std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const override {
        return file_.ReadAt(offset, buffer, count);
    }

private:
    ReadOnlyFile file_;
    std::uint64_t size_ = 0;
};

}  // namespace quillow::platform
