// Renaming that never replaces an existing entry, on POSIX systems.
//
// The atomic call is tried first. File systems that refuse it (NFS, many
// FUSE file systems) get a hard link followed by removing the old name: it
// fails rather than replaces, and an interruption leaves both names. Where
// hard links are refused too (FAT-like file systems over FUSE), the new name
// is reserved by an exclusive create and the file is renamed over only that
// placeholder. No step checks for the target and then renames blindly.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

#include "platform/FileSystem.h"
#include "platform/NameFolding.h"
#include "platform/posix/PosixInternals.h"

namespace quillow::platform {
namespace detail {

namespace {

int NoReplaceCall(const char* from, const char* to) {
#if defined(__linux__)
#if defined(__GLIBC__) && defined(__GLIBC_PREREQ)
#if __GLIBC_PREREQ(2, 28) && defined(RENAME_NOREPLACE)
#define QUILLOW_HAVE_RENAMEAT2 1
#endif
#endif
#if defined(QUILLOW_HAVE_RENAMEAT2)
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    return errno;
#elif defined(SYS_renameat2)
    constexpr unsigned int renameNoReplace = 1u;  // RENAME_NOREPLACE of the kernel
    if (::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, renameNoReplace) == 0) return 0;
    return errno;
#else
    (void)from;
    (void)to;
    return ENOSYS;
#endif
#elif defined(__APPLE__)
    if (::renamex_np(from, to, RENAME_EXCL) == 0) return 0;
    return errno;
#else
    (void)from;
    (void)to;
    return ENOSYS;
#endif
}

// The answers of a file system (or kernel) that cannot rename without
// replacing.
bool NoReplaceRefused(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

// The answers of a file system that does not make hard links.
bool LinksRefused(int error) {
    return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP ||
           error == EMLINK;
}

bool SameEntry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int LinkThenUnlink(const char* from, const char* to) {
    // Flag 0: a symbolic link is linked itself, not its target.
    if (::linkat(AT_FDCWD, from, AT_FDCWD, to, 0) != 0) return errno;
    if (::unlink(from) == 0) return 0;
    const int error = errno;
    // The old name could not go: take back the new name, if it still leads
    // to the same file, so that nothing has changed.
    struct stat oldStat {};
    struct stat newStat {};
    if (::lstat(from, &oldStat) == 0 && ::lstat(to, &newStat) == 0 && SameEntry(oldStat, newStat)) {
        ::unlink(to);
    }
    return error;
}

int RenameOverPlaceholder(const char* from, const char* to) {
    struct stat oldStat {};
    if (::lstat(from, &oldStat) != 0) return errno;  // nothing to reserve a name for
    const int fd = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    struct stat held {};
    if (::fstat(fd, &held) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(to);
        return error;
    }
    ::close(fd);
    // The placeholder is ours only while it is the empty file just made;
    // anything else under the new name is left alone.
    const auto stillOurs = [&] {
        struct stat now {};
        return ::lstat(to, &now) == 0 && SameEntry(now, held) && S_ISREG(now.st_mode) &&
               now.st_size == 0;
    };
    if (!stillOurs()) return EEXIST;
    if (::rename(from, to) == 0) return 0;
    const int error = errno;
    if (stillOurs()) ::unlink(to);
    return error;
}

// One no-replace rename through the methods from `first` on; 0 or an errno.
int RenameStep(const char* from, const char* to, RenameMethod first) {
    int error = 0;
    if (first == RenameMethod::NoReplaceCall) {
        error = NoReplaceCall(from, to);
        if (!NoReplaceRefused(error)) return error;
    }
    if (first != RenameMethod::Placeholder) {
        error = LinkThenUnlink(from, to);
        if (!LinksRefused(error)) return error;
    }
    return RenameOverPlaceholder(from, to);
}

std::string::size_type NameStart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

bool Exists(const char* path) {
    struct stat st {};
    return ::lstat(path, &st) == 0;
}

// The cause of a step from `from` to `to` that failed with `error`; errno is
// left as `error`.
RenameResult Cause(int error, const std::string& from, const std::string& to) {
    RenameStatus status = RenameStatus::Other;
    switch (error) {
        case 0:
            status = RenameStatus::Renamed;
            break;
        case EEXIST:
        case ENOTEMPTY:
            status = RenameStatus::Taken;
            break;
        case ENOENT: {
            // Also the answer of some file systems (exFAT through FUSE) to a
            // name they refuse: the old file is still there and so is the
            // folder of the new name.
            const std::string folder = to.substr(0, NameStart(to));
            if (!Exists(from.c_str())) {
                status = RenameStatus::SourceGone;
            } else if (folder.empty() || Exists(folder.c_str())) {
                status = RenameStatus::NameNotAllowed;
            }
            break;
        }
        case EINVAL:
        case EILSEQ:
            status = RenameStatus::NameNotAllowed;
            break;
        case ENAMETOOLONG:
            status = RenameStatus::NameTooLong;
            break;
        case EACCES:
        case EPERM:
            status = RenameStatus::NoPermission;
            break;
        case EROFS:
            status = RenameStatus::ReadOnlyFileSystem;
            break;
        default:
            break;
    }
    errno = error;
    return {status, error};
}

// Same folder text, names differing in letter case only.
bool IsCaseOnlyChange(const std::string& oldPath, const std::string& newPath) {
    const auto oldName = NameStart(oldPath);
    const auto newName = NameStart(newPath);
    if (oldName != newName || oldPath.compare(0, oldName, newPath, 0, newName) != 0) return false;
    const std::string_view a = std::string_view(oldPath).substr(oldName);
    const std::string_view b = std::string_view(newPath).substr(newName);
    return !a.empty() && a != b && SameNameIgnoringCase(a, b);
}

// A case-only change on a case-insensitive file system, where the new name
// already leads to the file itself: through a temporary name in the same
// folder, each step never replacing. On a case-sensitive file system where a
// different file holds the new name, the second step fails and the file
// goes back to its old name.
RenameResult RenameThroughTemporary(const std::string& oldPath, const std::string& newPath,
                                    RenameMethod first) {
    static std::atomic<unsigned> serial{0};
    const std::string folder = oldPath.substr(0, NameStart(oldPath));
    std::string temporary;
    bool moved = false;
    for (int attempt = 0; attempt < 100 && !moved; ++attempt) {
        // A dot name: hidden, so never listed by a run.
        temporary = folder + ".quillow-rename-" + std::to_string(::getpid()) + "-" +
                    std::to_string(serial.fetch_add(1));
        const int error = RenameStep(oldPath.c_str(), temporary.c_str(), first);
        if (error == 0) {
            moved = true;
        } else if (error != EEXIST) {
            return Cause(error, oldPath, temporary);
        }
    }
    if (!moved) return Cause(EEXIST, oldPath, temporary);
    const int error = RenameStep(temporary.c_str(), newPath.c_str(), first);
    if (error == 0) return {RenameStatus::Renamed, 0};
    const RenameResult result = Cause(error, temporary, newPath);
    RenameStep(temporary.c_str(), oldPath.c_str(), first);
    errno = result.systemCode;
    return result;
}

}  // namespace

RenameResult RenameNoReplaceFrom(const std::string& oldPath, const std::string& newPath,
                                 RenameMethod first) {
    if (oldPath.empty()) return {RenameStatus::SourceGone, 0};
    if (newPath.empty()) return {RenameStatus::NameNotAllowed, 0};
    if (oldPath.find('\0') != std::string::npos || newPath.find('\0') != std::string::npos) {
        return {RenameStatus::NameNotAllowed, 0};
    }
    if (oldPath == newPath) {
        struct stat st {};
        if (::lstat(oldPath.c_str(), &st) == 0) return {RenameStatus::Renamed, 0};
        return Cause(errno, oldPath, newPath);
    }
    const int error = RenameStep(oldPath.c_str(), newPath.c_str(), first);
    if (error == 0) return {RenameStatus::Renamed, 0};
    if (error == EEXIST && IsCaseOnlyChange(oldPath, newPath)) {
        return RenameThroughTemporary(oldPath, newPath, first);
    }
    return Cause(error, oldPath, newPath);
}

}  // namespace detail

RenameResult RenameNoReplace(const std::string& oldPath, const std::string& newPath) {
    return detail::RenameNoReplaceFrom(oldPath, newPath, detail::RenameMethod::NoReplaceCall);
}

}  // namespace quillow::platform
