#pragma once
// Read-only byte access for the tag readers. Opens only regular files and
// never blocks on opening (a FIFO or device named like an audio file is
// refused at once); other programs may keep reading and writing the file.
// The file is closed by the destructor on every path.
#include <cstddef>
#include <cstdint>
#include <string>

namespace quillow::platform {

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

    // Length of the file in bytes; false on failure.
    bool Size(std::uint64_t& size) const;
    // Reads up to `count` bytes at `offset`; returns the number of bytes
    // delivered (fewer at the end of the file), or -1 on failure.
    std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const;

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace quillow::platform
