/*
 * Asks Windows for a file's size and last write time, and for the final path of a folder. Both
 * functions first widen the path with ToWidePath and share no state. Failure comes back as a
 * value: nullopt from the first, an empty string from the second.
 */
#include <windows.h>

#include "platform/FileStamp.h"
#include "platform/windows/WideText.h"

namespace quillow::platform {

std::optional<FileStamp> StampOf(const std::string& path) {
    std::wstring wide;
    if (!detail::ToWidePath(path, wide)) return std::nullopt;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    FileStamp stamp;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    stamp.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.modified = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime);
    // FAT and exFAT file IDs change when the volume is mounted again: no inode.
    return stamp;
}

std::string CanonicalFolder(const std::string& folder) {
    std::wstring wide;
    if (!detail::ToWidePath(folder, wide)) return {};
    // Access 0 is enough to query the path, and CreateFileW opens a directory only with
    // FILE_FLAG_BACKUP_SEMANTICS.
    const HANDLE handle = ::CreateFileW(wide.c_str(), 0,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    std::wstring final(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(handle, final.data(),
                                               static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    // When the buffer is too small the call returns the size it needs; on success, the length
    // without the terminator.
    if (length >= final.size()) {
        final.resize(length + 1);
        length = ::GetFinalPathNameByHandleW(handle, final.data(),
                                             static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    }
    ::CloseHandle(handle);
    if (length == 0 || length >= final.size()) return {};
    final.resize(length);
    // The path as a user writes it: "\\?\C:\x" is "C:\x", "\\?\UNC\s\x" is "\\s\x".
    if (final.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        // The prefix has 8 characters, so "s\x" remains and gets its two backslashes back.
        final = L"\\\\" + final.substr(8);
    } else if (final.rfind(L"\\\\?\\", 0) == 0) {
        final = final.substr(4);
    }
    while (final.size() > 3 && final.back() == L'\\') final.pop_back();
    return FromUtf16(final);
}

}  // namespace quillow::platform
