// Read-only file access on Windows.
#include <windows.h>

#include <cstdint>

#include "platform/ReadOnlyFile.h"
#include "platform/windows/WideText.h"

namespace quillow::platform {

ReadOnlyFile::~ReadOnlyFile() { Close(); }

bool ReadOnlyFile::Open(const std::string& path) {
    Close();
    // A zero byte inside would address some other file.
    std::wstring wide;
    if (path.empty() || !detail::ToWide(path, wide)) return false;
    // Other programs keep reading and writing the file while we read it.
    const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // Only files on a disk: a pipe, console or serial port named like an
    // audio file is refused.
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        return false;
    }
    handle_ = file;
    return true;
}

bool ReadOnlyFile::IsOpen() const { return handle_ != nullptr; }

void ReadOnlyFile::Close() {
    if (handle_ != nullptr) {
        ::CloseHandle(static_cast<HANDLE>(handle_));
        handle_ = nullptr;
    }
}

bool ReadOnlyFile::Size(std::uint64_t& size) const {
    if (handle_ == nullptr) return false;
    LARGE_INTEGER length{};
    if (!::GetFileSizeEx(static_cast<HANDLE>(handle_), &length) || length.QuadPart < 0) return false;
    size = static_cast<std::uint64_t>(length.QuadPart);
    return true;
}

std::int64_t ReadOnlyFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const {
    if (handle_ == nullptr) return -1;
    constexpr std::uint64_t kMaxOffset = static_cast<std::uint64_t>(INT64_MAX);
    if (offset > kMaxOffset) return -1;
    // One ReadFile takes at most a DWORD's worth.
    constexpr std::size_t kChunk = std::size_t{1} << 30;
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::uint64_t position = offset + done;
        if (position > kMaxOffset) break;
        const std::size_t want = count - done < kChunk ? count - done : kChunk;
        // The position rides in the OVERLAPPED: each read says where it
        // starts, whatever read came before.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD got = 0;
        if (!::ReadFile(static_cast<HANDLE>(handle_), out + done, static_cast<DWORD>(want), &got, &at)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) break;
            return -1;
        }
        if (got == 0) break;  // end of file
        done += got;
    }
    return static_cast<std::int64_t>(done);
}

}  // namespace quillow::platform
