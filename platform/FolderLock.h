#pragma once
// One run per folder at a time, among every Quillow process of the machine.
//
// POSIX: an advisory lock (flock) on the folder itself, which FUSE file
// systems keep locally too. Windows: a lock file in the state folder named
// by the folder's volume serial and file ID, opened without sharing. The
// lock goes with the process, however it ends. No step of a run relies on
// it alone: it keeps two runs from meeting, each step still checks.
#include <functional>
#include <string>

namespace quillow::platform {

class FolderLock {
public:
    enum class Result {
        Held,    // this process holds the folder until Release or destruction
        Busy,    // another run holds it
        Failed,  // the system gives no lock here; the run goes on without one
    };
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    Result TryLock(const std::string& folder);
    // Waits while the folder is busy, asking `stop` every tenth of a second;
    // Busy when `stop` ended the wait.
    Result Wait(const std::string& folder, const std::function<bool()>& stop);
    void Release();
    bool Held() const { return held_; }

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    bool held_ = false;
};

}  // namespace quillow::platform
