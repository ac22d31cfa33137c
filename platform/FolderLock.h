#pragma once
// One run per folder at a time, among every Quillow process of the machine,
// whatever path reaches the folder.
//
// The lock is a file of the state folder named by the folder's identity
// (platform/FolderIdentity.h), so that two spellings of one folder, a link
// to it and a bind mount of it take one lock. POSIX: held with flock, and
// the folder itself is locked too, for runs that cannot use the state
// folder; Windows: opened without sharing. The lock goes with the process,
// however it ends. No step of a run relies on it alone: it keeps two runs
// from meeting, each step still checks.
#include <functional>
#include <string>

namespace quillow::platform {

class FolderLock {
public:
    enum class Result {
        Held,    // this process holds the folder until Release or destruction
        Busy,    // another run holds it
        Failed,  // the system gives no lock here; the run goes on without one
        Gone,    // the folder is no longer there, or another folder is at its path
    };
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    Result TryLock(const std::string& folder);
    // Waits while the folder is busy, asking `stop` every tenth of a second;
    // Busy when `stop` ended the wait, Gone when the folder went or moved
    // meanwhile (a lock on whatever now has its path would hold the wrong
    // folder).
    Result Wait(const std::string& folder, const std::function<bool()>& stop);
    void Release();
    bool Held() const { return held_; }

private:
    // The lock file of the folder with `key` in `stateFolder`.
    Result LockKey(const std::string& stateFolder, const std::string& key);
    Result LockFolderItself(const std::string& folder);
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int keyFd_ = -1;
    int folderFd_ = -1;
#endif
    bool held_ = false;
};

}  // namespace quillow::platform
