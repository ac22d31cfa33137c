// Read-only file access on Windows.
#include <windows.h>

#include <cstdint>

#include "platform/NativeFile.h"
#include "platform/windows/WideText.h"

namespace quillow::platform::detail {

namespace {

std::uint64_t Length(DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// The identity of an open file: the volume's serial number and the file's
// ID tell which file it is; the change time moves with every write and
// attribute change, even one that puts the last-write time back (as many
// tag editors do).
bool IdentityOfHandle(HANDLE handle, FileStamp& identity) {
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        !::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
        return false;
    }
    identity = FileStamp{};
    identity.device = info.dwVolumeSerialNumber;
    identity.inode = Length(info.nFileIndexHigh, info.nFileIndexLow);
    identity.size = Length(info.nFileSizeHigh, info.nFileSizeLow);
    identity.modifiedNs = NsFromFiletime(basic.LastWriteTime.QuadPart);
    identity.changedNs = NsFromFiletime(basic.ChangeTime.QuadPart);
    return true;
}

}  // namespace

// Paths are used as they stand here.
FolderBase::FolderBase(const std::string&) {}
FolderBase::~FolderBase() = default;
void FolderBase::Open(const std::string&) {}
void FolderBase::Open(const std::string&, const std::string&) {}
void FolderBase::Close() {}

bool OpenForReading(const std::string& path, NativeFile& file, FileStamp& identity,
                    bool* ofTheName, const FolderBase*) {
    // The rename looks at the name itself for its record (see RenameNoReplace).
    if (ofTheName != nullptr) *ofTheName = false;
    // A zero byte inside would address some other file.
    std::wstring wide;
    if (path.empty() || !ToWidePath(path, wide)) return false;
    // Other programs keep reading and writing the file while we read it.
    const HANDLE handle =
        ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    // Only files on a disk: a pipe, console or serial port named like an
    // audio file is refused.
    if (!IdentityOfHandle(handle, identity)) {
        ::CloseHandle(handle);
        return false;
    }
    file = handle;
    return true;
}

bool IdentityOfPath(const std::string& path, FileStamp& identity, const FolderBase*) {
    std::wstring wide;
    if (path.empty() || !ToWidePath(path, wide)) return false;
    // Opened for its attributes only, sharing everything: no other program
    // is kept from reading, writing, renaming or deleting it meanwhile.
    const HANDLE handle = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = IdentityOfHandle(handle, identity);
    ::CloseHandle(handle);
    return known;
}

std::int64_t ReadAt(NativeFile file, std::uint64_t offset, void* buffer, std::size_t count) {
    if (file == nullptr) return -1;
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
        // starts, whatever read came before (and whichever thread reads).
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD got = 0;
        if (!::ReadFile(static_cast<HANDLE>(file), out + done, static_cast<DWORD>(want), &got,
                        &at)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) break;
            return -1;
        }
        if (got == 0) break;  // end of file
        done += got;
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t ReadAtTellingCache(NativeFile file, std::uint64_t offset, void* buffer,
                                std::size_t count, CacheAnswer& answer) {
    // Windows has no read that fails rather than wait for the device.
    answer = CacheAnswer::Unknown;
    return ReadAt(file, offset, buffer, count);
}

CacheAnswer AskWhetherCached(NativeFile, std::uint64_t) {
    // No read here fails rather than wait for the device.
    return CacheAnswer::Unknown;
}

void HintWillRead(NativeFile, std::uint64_t, std::uint64_t) {
    // No advice of this kind for a file handle here: the bytes are read
    // when asked.
}

void CloseFile(NativeFile file) {
    if (file != nullptr) ::CloseHandle(static_cast<HANDLE>(file));
}

}  // namespace quillow::platform::detail
