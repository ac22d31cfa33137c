#include <windows.h>

#include "platform/NameTaken.h"
#include "platform/windows/WideText.h"

namespace quillow::platform {
namespace {

// The volume and file index of the entry itself (a link is not followed).
bool IdentityOf(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
    const HANDLE handle = ::CreateFileW(
        path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool got = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    return got;
}

}  // namespace

bool NameTaken(const std::string& path, const std::string& file) {
    std::wstring widePath;
    std::wstring wideFile;
    // A name that cannot be looked up (too long, not allowed) is no other
    // file's: the rename tells why it fails.
    if (!detail::ToWidePath(path, widePath) || !detail::ToWidePath(file, wideFile)) return false;
    if (::GetFileAttributesW(widePath.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    BY_HANDLE_FILE_INFORMATION held{};
    BY_HANDLE_FILE_INFORMATION own{};
    if (!IdentityOf(widePath, held) || !IdentityOf(wideFile, own)) return true;
    return held.dwVolumeSerialNumber != own.dwVolumeSerialNumber ||
           held.nFileIndexHigh != own.nFileIndexHigh || held.nFileIndexLow != own.nFileIndexLow;
}

}  // namespace quillow::platform
