/*
 * Reads a file's size and last write time by path into a stamp, giving none for a directory or a
 * failed lookup.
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
    // The high half is widened before the shift so no bits are lost: high 1 and low 5 give
    // 4294967301.
    stamp.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.modifiedNs = NsFromFiletime(static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime));
    // FAT and exFAT file IDs change when the volume is mounted again: no inode.
    return stamp;
}

}  // namespace quillow::platform
