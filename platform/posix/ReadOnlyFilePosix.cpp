// Read-only file access on POSIX systems.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64  // 64-bit sizes and offsets on 32-bit systems too
#endif

#include "platform/ReadOnlyFile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert(sizeof(off_t) >= 8, "files over 4 GiB need a 64-bit off_t");

namespace quillow::platform {

ReadOnlyFile::~ReadOnlyFile() { Close(); }

bool ReadOnlyFile::Open(const std::string& path) {
    Close();
    // The system takes a zero-terminated path: one with a zero byte inside
    // would address some other file.
    if (path.empty() || path.find('\0') != std::string::npos) return false;

    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer; O_NOCTTY: a terminal device must not become ours.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;

    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool ReadOnlyFile::IsOpen() const { return fd_ >= 0; }

void ReadOnlyFile::Close() {
    if (fd_ >= 0) {
        // Nothing was written, so a failing close loses nothing; the
        // descriptor is released either way (no retry on EINTR on Linux).
        ::close(fd_);
        fd_ = -1;
    }
}

bool ReadOnlyFile::Size(std::uint64_t& size) const {
    if (fd_ < 0) return false;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || st.st_size < 0) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

std::int64_t ReadOnlyFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const {
    if (fd_ < 0) return -1;
    constexpr std::uint64_t kMaxOffset = static_cast<std::uint64_t>(INT64_MAX);
    if (offset > kMaxOffset) return -1;
    if (count > static_cast<std::size_t>(SSIZE_MAX)) count = static_cast<std::size_t>(SSIZE_MAX);

    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        if (offset + done > kMaxOffset) break;
        const ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;  // end of file
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

}  // namespace quillow::platform
