// The state folder, a folder's identity and the folder lock on Windows.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/FolderLock.h"
#include "platform/Journal.h"
#include "platform/windows/WideText.h"

namespace quillow::platform {

// An empty result means no usable folder, and TryLock turns it into Failed. Nothing is created
// here; TryLock makes the folder when it needs it.
std::string StateFolder() {
    wchar_t buffer[MAX_PATH * 2];
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, MAX_PATH * 2);
    // On success the count leaves out the terminator; for a buffer that is too small it is the
    // size needed, so a count of 520 or more means the buffer holds no usable text.
    if (length == 0 || length >= MAX_PATH * 2) return {};
    return FromUtf16(std::wstring(buffer, length)) + "\\Quillow";
}

namespace {

// The folder opened for its attributes only (no sharing taken away).
HANDLE OpenFolder(const std::string& folder) {
    std::wstring wide;
    // The added backslash makes "C:" mean the root of the drive rather than the current folder on
    // it. An empty name becomes the root of the current drive.
    if (!ToUtf16(folder.empty() ? std::string("\\") : folder + "\\", wide)) {
        return INVALID_HANDLE_VALUE;
    }
    // Without FILE_FLAG_BACKUP_SEMANTICS, CreateFileW refuses to open a folder.
    return ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Pads with zeros to at least `digits`, so Hex(0x1a2b, 8) gives "00001a2b". Sixteen digits, the
// most a 64-bit value needs, fit the buffer.
std::string Hex(unsigned long long value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*llx", digits, value);
    return text;
}

}  // namespace

// `identity` is written only after both queries have succeeded, so a false result leaves it as it
// was.
bool IdentifyFolder(const std::string& folder, FolderIdentity& identity) {
    const HANDLE handle = OpenFolder(folder);
    if (handle == INVALID_HANDLE_VALUE) return false;
    wchar_t path[32768];
    const DWORD length =
        ::GetFinalPathNameByHandleW(handle, path, 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    if (length == 0 || length >= 32768 || !known) return false;
    std::wstring canonical(path, length);
    // The UNC form is tested first because the shorter prefix matches it too:
    // "\\?\UNC\server\share" becomes "\\server\share", and "\\?\C:\Music" becomes "C:\Music".
    if (canonical.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        canonical = L"\\\\" + canonical.substr(8);
    } else if (canonical.rfind(L"\\\\?\\", 0) == 0) {
        canonical = canonical.substr(4);
    }
    identity.canonicalPath = FromUtf16(canonical);
    wchar_t root[MAX_PATH + 1];
    std::wstring inside = canonical;
    // The root comes back with its trailing backslash: "C:\Music\A" less "C:\" leaves "Music\A",
    // stored as "\Music\A". The root folder itself gives "\".
    if (::GetVolumePathNameW(canonical.c_str(), root, MAX_PATH + 1)) {
        const std::wstring rootText(root);
        if (inside.size() >= rootText.size()) inside = inside.substr(rootText.size());
    }
    identity.pathInVolume = "\\" + FromUtf16(inside);
    identity.volume = "serial:" + Hex(info.dwVolumeSerialNumber, 8);
    return true;
}

FolderLock::~FolderLock() { Release(); }

FolderLock::Result FolderLock::TryLock(const std::string& folder) {
    // A lock this object already holds goes first; otherwise locking the same folder again would
    // collide with its own handle and report Busy.
    Release();
    const HANDLE handle = OpenFolder(folder);
    if (handle == INVALID_HANDLE_VALUE) return Result::Failed;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    const std::string state = StateFolder();
    if (!known || state.empty()) return Result::Failed;
    const std::string locks = state + "\\locks";
    std::wstring wideState;
    std::wstring wideLocks;
    std::wstring wideFile;
    // Named by volume serial and file index, not by path, so two spellings of one folder meet at
    // the same lock file. Serial 0x1a2b3c4d with index halves 1 and 2 gives
    // "1a2b3c4d-0000000100000002.lock".
    const std::string file = locks + "\\" + Hex(info.dwVolumeSerialNumber, 8) + "-" +
                             Hex((static_cast<unsigned long long>(info.nFileIndexHigh) << 32) |
                                     info.nFileIndexLow,
                                 16) +
                             ".lock";
    if (!ToUtf16(state, wideState) || !ToUtf16(locks, wideLocks) ||
        !ToUtf16(file, wideFile)) {
        return Result::Failed;
    }
    ::CreateDirectoryW(wideState.c_str(), nullptr);
    ::CreateDirectoryW(wideLocks.c_str(), nullptr);
    // Not shared: a second opening fails while this one lives, and the
    // handle goes when the process does, however it ends.
    const HANDLE lock =
        ::CreateFileW(wideFile.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (lock == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // Access denied counts as Busy too: opening a file whose deletion is pending, as when a
        // holder is just closing, reports that error.
        return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ? Result::Busy
                                                                                 : Result::Failed;
    }
    handle_ = lock;
    held_ = true;
    return Result::Held;
}

// Closing the handle also deletes the lock file, by its delete-on-close flag. Clearing the handle
// makes a repeated call harmless, as when the destructor follows an explicit release.
void FolderLock::Release() {
    if (handle_ != nullptr) ::CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
    held_ = false;
}

}  // namespace quillow::platform
