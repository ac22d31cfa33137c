// The folder lock on Windows: the folder's lock file in the state folder,
// opened without sharing.
#include <windows.h>

#include <string>

#include "platform/FolderIdentity.h"
#include "platform/FolderLock.h"
#include "platform/StateFolder.h"
#include "platform/windows/WideText.h"

namespace quillow::platform {

FolderLock::~FolderLock() { Release(); }

FolderLock::Result FolderLock::LockKey(const std::string& stateFolder, const std::string& key) {
    if (stateFolder.empty()) return Result::Failed;
    const std::string locks = stateFolder + "\\locks";
    std::wstring wideState;
    std::wstring wideLocks;
    std::wstring wideFile;
    if (!ToUtf16(stateFolder, wideState) || !ToUtf16(locks, wideLocks) ||
        !ToUtf16(locks + "\\" + key + ".lock", wideFile)) {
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
        return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ? Result::Busy
                                                                                 : Result::Failed;
    }
    handle_ = lock;
    return Result::Held;
}

// Windows locks no folder itself: its lock file is the one lock.
FolderLock::Result FolderLock::LockFolderItself(const std::string&) { return Result::Failed; }

FolderLock::Result FolderLock::TryLock(const std::string& folder) {
    Release();
    FolderIdentity identity;
    if (!IdentifyFolder(folder, identity)) return Result::Failed;
    const Result result = LockKey(StateFolder(), identity.Key());
    held_ = result == Result::Held;
    return result;
}

void FolderLock::Release() {
    if (handle_ != nullptr) ::CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
    held_ = false;
}

}  // namespace quillow::platform
