#pragma once
// Shared pieces of the fuzz targets: the input as a file the readers can
// open by path, and checks on the texts they give.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/Utf8.h"

namespace quillow::fuzz {

// Stops the run with a message; the fuzzer records the input as a finding.
[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void Check(bool condition, const char* what) {
    if (!condition) Fail(what);
}

// One in-memory file for the whole process, rewritten for every input. The
// readers open it by path like any file: a memfd is a regular file behind
// /proc/self/fd, so nothing touches the disk and no temporary file is left.
class InputFile {
public:
    InputFile() {
        fd_ = ::memfd_create("quillow-fuzz-input", MFD_CLOEXEC);
        Check(fd_ >= 0, "memfd_create");
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    const std::string& Path() const { return path_; }
    // The folder part and the name part of Path().
    std::string Folder() const { return "/proc/self/fd/"; }
    std::string Name() const { return std::to_string(fd_); }

    void Set(const std::uint8_t* data, std::size_t size) {
        Check(::ftruncate(fd_, 0) == 0, "ftruncate");
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            Check(n > 0, "pwrite");
            done += static_cast<std::size_t>(n);
        }
    }

private:
    int fd_ = -1;
    std::string path_;
};

inline InputFile& TheInputFile() {
    static InputFile file;
    return file;
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF.
using platform::IsUtf8;

// A tag text after trimming: no U+0000..U+0020 at its end (and, when
// `front`, at its start).
inline bool IsTrimmed(std::string_view s, bool front) {
    if (s.empty()) return true;
    if (static_cast<unsigned char>(s.back()) <= 0x20) return false;
    return !front || static_cast<unsigned char>(s.front()) > 0x20;
}

}  // namespace quillow::fuzz
