// Renaming that never replaces an existing entry, on POSIX systems.
//
// The atomic call is tried first. File systems that refuse it (NFS, many
// FUSE file systems) get two steps through the file's visible recovery name
// (see kRecoverySuffix), so that a run killed at any instant leaves the file
// under its old name, its recovery name or its new name, and the next run
// puts a recovery name right. The second step makes a hard link and removes
// the recovery name: it fails rather than replaces. Where hard links are
// refused too (FAT-like file systems over FUSE), the new name is reserved by
// an exclusive create of a marked placeholder and the file is renamed over
// only that placeholder. No step checks a name others may take and then
// renames blindly; the recovery name, which only a run makes, is checked
// and then renamed to.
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
#include "platform/Leftovers.h"
#include "platform/NameFolding.h"
#include "platform/posix/PosixInternals.h"

namespace quillow::platform {
namespace detail {

int (*folderChangeHook)() = nullptr;

namespace {

// Before every call that changes a folder: 0, or the error a test makes
// the call fail with instead.
int Changing() { return folderChangeHook != nullptr ? folderChangeHook() : 0; }

// unlink and rename; 0 or an errno.
int Unlink(const char* path) {
    if (const int injected = Changing()) return injected;
    return ::unlink(path) == 0 ? 0 : errno;
}

int PlainRename(const char* from, const char* to) {
    if (const int injected = Changing()) return injected;
    return ::rename(from, to) == 0 ? 0 : errno;
}

int NoReplaceCall(const char* from, const char* to) {
#if defined(__linux__)
#if defined(__GLIBC__) && defined(__GLIBC_PREREQ)
#if __GLIBC_PREREQ(2, 28) && defined(RENAME_NOREPLACE)
#define QUILLOW_HAVE_RENAMEAT2 1
#endif
#endif
    if (const int injected = Changing()) return injected;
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
    if (const int injected = Changing()) return injected;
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
    if (const int injected = Changing()) return injected;
    if (::linkat(AT_FDCWD, from, AT_FDCWD, to, 0) != 0) return errno;
    const int error = Unlink(from);
    if (error == 0) return 0;
    // The old name could not go: take back the new name, if it still leads
    // to the same file, so that nothing has changed.
    struct stat oldStat {};
    struct stat newStat {};
    if (::lstat(from, &oldStat) == 0 && ::lstat(to, &newStat) == 0 && SameEntry(oldStat, newStat)) {
        Unlink(to);
    }
    return error;
}

int RenameOverPlaceholder(const char* from, const char* to) {
    struct stat oldStat {};
    if (::lstat(from, &oldStat) != 0) return errno;  // nothing to reserve a name for
    if (const int injected = Changing()) return injected;
    const int fd = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    // Marked, so that nobody takes it for a song if it is left behind.
    const int injected = Changing();
    const ssize_t written =
        injected != 0 ? -1 : ::write(fd, kPlaceholderContent.data(), kPlaceholderContent.size());
    int error = injected != 0 ? injected : written < 0 ? errno : ENOSPC;  // short: the disk is full
    struct stat held {};
    if (written == static_cast<ssize_t>(kPlaceholderContent.size())) {
        error = ::fstat(fd, &held) == 0 ? 0 : errno;
    }
    if (error != 0) {
        ::close(fd);
        Unlink(to);
        return error;
    }
    ::close(fd);
    // The placeholder is ours only while it is the marked file just made;
    // anything else under the new name is left alone.
    const auto stillOurs = [&] {
        struct stat now {};
        return ::lstat(to, &now) == 0 && SameEntry(now, held) && S_ISREG(now.st_mode) &&
               now.st_size == static_cast<off_t>(kPlaceholderContent.size());
    };
    if (!stillOurs()) return EEXIST;
    error = PlainRename(from, to);
    if (error != 0 && stillOurs()) Unlink(to);
    return error;
}

// One no-replace rename through the methods from `method` on; 0 or an
// errno. `method` becomes the one that answered, for the next step.
int RenameStep(const char* from, const char* to, RenameMethod& method) {
    int error = 0;
    if (method == RenameMethod::NoReplaceCall) {
        error = NoReplaceCall(from, to);
        if (!NoReplaceRefused(error)) return error;
        method = RenameMethod::LinkUnlink;
    }
    if (method == RenameMethod::LinkUnlink) {
        error = LinkThenUnlink(from, to);
        if (!LinksRefused(error)) return error;
        method = RenameMethod::Placeholder;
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

// The cause of a step from `from` to `to` that failed with `error`.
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

// The file's recovery name in the folder of `newPath`.
std::string RecoveryPath(const std::string& newPath, std::size_t maxBytes = std::string::npos) {
    const auto name = NameStart(newPath);
    return newPath.substr(0, name) + RecoveryName(newPath.substr(name), maxBytes);
}

// To the recovery name, which only a run makes and the next run clears: a
// check that it is free, then a rename. The atomic call where there is one.
int ToRecoveryName(const char* from, const char* recovery, RenameMethod method) {
    if (method == RenameMethod::NoReplaceCall) {
        const int error = NoReplaceCall(from, recovery);
        if (!NoReplaceRefused(error)) return error;
    }
    struct stat st {};
    if (::lstat(recovery, &st) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return PlainRename(from, recovery);
}

// Old name, recovery name, new name: at every instant the file is under one
// of them. A second step that fails takes the file back to its old name; if
// even that fails it stays under its recovery name for the next run.
RenameResult RenameInTwoSteps(const std::string& oldPath, const std::string& newPath,
                              RenameMethod method) {
    std::string recovery = RecoveryPath(newPath);
    int error = ToRecoveryName(oldPath.c_str(), recovery.c_str(), method);
    if (error == ENAMETOOLONG && recovery.size() - NameStart(recovery) > 255) {
        // A file system that counts in other units than bytes took the new
        // name; the recovery name is cut to what every one takes.
        recovery = RecoveryPath(newPath, 255);
        error = ToRecoveryName(oldPath.c_str(), recovery.c_str(), method);
    }
    if (error != 0) {
        RenameResult result = Cause(error, oldPath, newPath);
        // The recovery name held by a leftover is no fault of the new name.
        if (result.status == RenameStatus::Taken) result.status = RenameStatus::Other;
        return result;
    }
    error = RenameStep(recovery.c_str(), newPath.c_str(), method);
    if (error == 0) return {RenameStatus::Renamed, 0};
    const RenameResult result = Cause(error, recovery, newPath);
    RenameStep(recovery.c_str(), oldPath.c_str(), method);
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
    if (first == RenameMethod::NoReplaceCall) {
        const int error = NoReplaceCall(oldPath.c_str(), newPath.c_str());
        if (error == 0) return {RenameStatus::Renamed, 0};
        if (!NoReplaceRefused(error)) {
            // Case only on a case-insensitive file system: the new name is
            // the file itself.
            if (error == EEXIST && IsCaseOnlyChange(oldPath, newPath)) {
                return RenameInTwoSteps(oldPath, newPath, first);
            }
            return Cause(error, oldPath, newPath);
        }
        first = RenameMethod::LinkUnlink;
    }
    // No atomic call: what would fail anyway fails before the file moves.
    struct stat st {};
    if (::lstat(oldPath.c_str(), &st) != 0) return Cause(errno, oldPath, newPath);
    if (::lstat(newPath.c_str(), &st) == 0) {
        if (!IsCaseOnlyChange(oldPath, newPath)) return Cause(EEXIST, oldPath, newPath);
    } else if (errno != ENOENT) {
        return Cause(errno, oldPath, newPath);
    }
    return RenameInTwoSteps(oldPath, newPath, first);
}

}  // namespace detail

RenameResult RenameNoReplace(const std::string& oldPath, const std::string& newPath) {
    return detail::RenameNoReplaceFrom(oldPath, newPath, detail::RenameMethod::NoReplaceCall);
}

LeftoverRecovery RecoverLeftover(const std::string& folder, const std::string& name) {
    using detail::PlaceholderKind;
    LeftoverRecovery done{name, {}, {RenameStatus::Renamed, 0}};
    if (!detail::IsRecoveryName(name) || name.find('/') != std::string::npos) {
        done.result = {RenameStatus::NameNotAllowed, 0};
        return done;
    }
    const std::string prefix = folder.empty() ? std::string("/") : folder + "/";
    const std::string leftover = prefix + name;
    const std::string target = prefix + name.substr(0, name.size() - kRecoverySuffix.size());
    struct stat held {};
    if (::lstat(leftover.c_str(), &held) != 0) {
        done.result = detail::Cause(errno, leftover, target);
        return done;
    }
    if (S_ISDIR(held.st_mode)) {  // no file of ours
        done.result = {RenameStatus::Other, EISDIR};
        return done;
    }
    if (S_ISREG(held.st_mode) && detail::PlaceholderKindOf(leftover) == PlaceholderKind::Marked) {
        if (const int error = detail::Unlink(leftover.c_str())) {
            done.result = detail::Cause(error, leftover, target);
        }
        return done;
    }
    done.newName = target.substr(prefix.size());
    struct stat there {};
    if (::lstat(target.c_str(), &there) == 0) {
        if (detail::SameEntry(there, held) && held.st_nlink > 1) {
            // Killed between the link and the unlink: the file is at its new
            // name already.
            if (const int error = detail::Unlink(leftover.c_str())) {
                done.result = detail::Cause(error, leftover, target);
            }
            return done;
        }
        // Killed while the new name was held for the file: the placeholder
        // goes (empty when killed before its mark was written).
        if (!S_ISREG(there.st_mode) ||
            detail::PlaceholderKindOf(target) == PlaceholderKind::NotOne) {
            done.result = {RenameStatus::Taken, EEXIST};
            return done;
        }
        if (const int error = detail::Unlink(target.c_str())) {
            done.result = detail::Cause(error, leftover, target);
            return done;
        }
    }
    // One step: killed again, the file is still under its recovery name or
    // already under its new one.
    detail::RenameMethod method = detail::RenameMethod::NoReplaceCall;
    const int error = detail::RenameStep(leftover.c_str(), target.c_str(), method);
    if (error != 0) done.result = detail::Cause(error, leftover, target);
    return done;
}

}  // namespace quillow::platform
