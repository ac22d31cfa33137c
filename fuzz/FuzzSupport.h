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
inline bool IsUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t len;
        std::uint32_t cp;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2;
            cp = b & 0x1Fu;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
            cp = b & 0x0Fu;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
            cp = b & 0x07u;
        } else {
            return false;
        }
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3Fu);
        }
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += len;
    }
    return true;
}

// A tag text after trimming: no U+0000..U+0020 at its end (and, when
// `front`, at its start).
inline bool IsTrimmed(std::string_view s, bool front) {
    if (s.empty()) return true;
    if (static_cast<unsigned char>(s.back()) <= 0x20) return false;
    return !front || static_cast<unsigned char>(s.front()) > 0x20;
}

}  // namespace quillow::fuzz
