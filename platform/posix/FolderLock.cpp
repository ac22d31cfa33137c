// The folder lock on POSIX: flock on the folder's lock file in the state
// folder and on the folder itself.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/FolderIdentity.h"
#include "platform/FolderLock.h"
#include "platform/StateFolder.h"

namespace quillow::platform {

namespace {

// A lock file is opened only as the regular file it should be: a FIFO or a
// link put there by another program is refused, never followed or waited on.
int OpenLockFile(const std::string& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool MakeFolders(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

FolderLock::~FolderLock() { Release(); }

FolderLock::Result FolderLock::LockKey(const std::string& stateFolder, const std::string& key) {
    if (stateFolder.empty()) return Result::Failed;
    const std::string locks = stateFolder + "/locks";
    if (!MakeFolders(locks)) return Result::Failed;
    const int fd = OpenLockFile(locks + "/" + key + ".lock");
    if (fd < 0) return Result::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Result::Busy : Result::Failed;
    }
    keyFd_ = fd;
    return Result::Held;
}

FolderLock::Result FolderLock::LockFolderItself(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Result::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Result::Busy : Result::Failed;
    }
    folderFd_ = fd;
    return Result::Held;
}

FolderLock::Result FolderLock::TryLock(const std::string& folder) {
    Release();
    FolderIdentity identity;
    if (!IdentifyFolder(folder, identity)) return Result::Failed;
    // The key first: every spelling of the folder meets there. Then the
    // folder itself, which a run without a usable state folder takes alone.
    const Result key = LockKey(StateFolder(), identity.Key());
    if (key == Result::Busy) return Result::Busy;
    const Result itself = LockFolderItself(identity.canonicalPath);
    if (itself == Result::Busy) {
        Release();
        return Result::Busy;
    }
    held_ = key == Result::Held || itself == Result::Held;
    return held_ ? Result::Held : Result::Failed;
}

void FolderLock::Release() {
    if (folderFd_ >= 0) ::close(folderFd_);
    if (keyFd_ >= 0) ::close(keyFd_);
    folderFd_ = -1;
    keyFd_ = -1;
    held_ = false;
}

}  // namespace quillow::platform
