// The calls a rename and its recovery are made of, on POSIX systems.
#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#include <sys/vfs.h>
#endif

#include "platform/FolderOps.h"
#include "platform/posix/PosixInternals.h"

namespace quillow::platform {

// Carries out the single steps of a rename on POSIX and turns each errno into a result that a
// caller can act on. `method` is the state the steps share: when the system refuses a no-replace
// move, a link or an exchange, the step moves `method` on to a later way and answers Unsupported.
// Steps that change a folder ask Changing() before the system call, so a test can fail them first.
// Failures then pass through Result, which sorts them, and CauseOf, which explains them.
int (*test_hooks::folderChangeHook)() = nullptr;
void (*test_hooks::beforeReplacingMove)(const std::string&, const std::string&) = nullptr;

namespace detail {

// Index just past the last slash: 2 for "a/b.txt", 0 without a slash, and the full length for
// "a/", whose name is then empty.
std::size_t NameStart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

namespace {

// Before every call that changes a folder: 0, or the error a test makes
// the call fail with instead.
int Changing() {
    return test_hooks::folderChangeHook != nullptr ? test_hooks::folderChangeHook() : 0;
}

#if defined(__linux__) && defined(__GLIBC__) && defined(__GLIBC_PREREQ)
#if __GLIBC_PREREQ(2, 28) && defined(RENAME_NOREPLACE)
// From glibc 2.28 the library has the wrapper; otherwise Rename2 makes the raw system call where
// its number is known. The version test has an #if of its own because it would not parse where
// __GLIBC_PREREQ is undefined.
#define QUILLOW_HAVE_RENAMEAT2 1
#endif
#endif

// renameat2 with `flags` (1 no-replace, 2 exchange); 0 or an errno.
int Rename2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
#if defined(QUILLOW_HAVE_RENAMEAT2)
    return ::renameat2(fromDir, from, toDir, to, flags) == 0 ? 0 : errno;
#elif defined(__linux__) && defined(SYS_renameat2)
    return ::syscall(SYS_renameat2, fromDir, from, toDir, to, flags) == 0 ? 0 : errno;
#elif defined(__APPLE__)
    // Any flag but 1 becomes a swap here, so callers must pass 1 or 2.
    return ::renameatx_np(fromDir, from, toDir, to, flags == 1 ? RENAME_EXCL : RENAME_SWAP) == 0
               ? 0
               : errno;
#else
    (void)fromDir;
    (void)from;
    (void)toDir;
    (void)to;
    (void)flags;
    // CallRefused counts ENOSYS, so the first try on such a system moves `method` on.
    return ENOSYS;
#endif
}

// The answers of a file system (or kernel) that lacks a call.
bool CallRefused(int error) {
    // EINVAL is how Linux answers a flag the file system does not know. EOPNOTSUPP and ENOTSUP are
    // one number on Linux but may differ elsewhere.
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

// The answers of a file system that does not make hard links.
bool LinksRefused(int error) {
    // EMLINK concerns one file whose link count is full, yet it moves `method` on for the files
    // after it too.
    return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP ||
           error == EMLINK;
}

bool Exists(const char* path) {
    struct stat st {};
    // lstat, so a dangling link exists. Any failure counts as absent, a refused permission
    // included.
    return ::lstat(path, &st) == 0;
}

class PosixFolderOps final : public FolderOps {
public:
    PosixFolderOps(const FolderBase* base, RenameMethod first) : base_(base) { method = first; }

    Entry Look(const std::string& path, RenameResult* cause) override {
        Entry entry;
        const FolderBase::At at = FolderBase::Locate(base_, path);
        struct stat st {};
        if (path.empty() || ::fstatat(at.dir, at.name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // An empty path makes no system call, so errno would be a leftover from an earlier
            // one.
            const int error = path.empty() ? ENOENT : errno;
            // A missing entry is an ordinary answer: `cause` stays untouched and the default entry
            // is returned.
            if (cause != nullptr && error != ENOENT && error != ENOTDIR) {
                *cause = CauseOf(error, path, path);
            }
            return entry;
        }
        entry.kind = S_ISDIR(st.st_mode)                         ? Entry::Kind::Folder
                     : S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) ? Entry::Kind::File
                                                                   : Entry::Kind::Other;
        // A link to a folder is a folder to a run, which renames files.
        if (S_ISLNK(st.st_mode)) {
            struct stat target {};
            // Flag 0 follows the link. A dangling one fails here and stays a File.
            if (::fstatat(at.dir, at.name, &target, 0) == 0 && S_ISDIR(target.st_mode)) {
                entry.kind = Entry::Kind::Folder;
            }
        }
        // Read from the link's own data, so a link to a regular file is a File with `regular`
        // false.
        entry.regular = S_ISREG(st.st_mode);
        entry.links = static_cast<std::uint32_t>(st.st_nlink);
        entry.stamp = StampOfStat(st, InodesKept(at, path));
        return entry;
    }

    CallResult MoveNoReplace(const std::string& from, const std::string& to) override {
        if (method != RenameMethod::NoReplaceCall) return Unsupported();
        // An injected error skips the refusal test below: a hook returning EINVAL gives Failed and
        // leaves `method` as it was.
        if (const int injected = Changing()) return Result(injected, from, to);
        const FolderBase::At a = FolderBase::Locate(base_, from);
        const FolderBase::At b = FolderBase::Locate(base_, to);
        const int error = Rename2(a.dir, a.name, b.dir, b.name, 1);
        if (CallRefused(error)) {
            // Nothing in this class sets `method` back, so later moves answer Unsupported without
            // a system call.
            method = RenameMethod::LinkUnlink;
            return Unsupported();
        }
        return Result(error, from, to);
    }

    CallResult Link(const std::string& from, const std::string& to) override {
        // Relies on the order of the enumerators: NoReplaceCall and LinkUnlink pass, the later
        // methods do not.
        if (method > RenameMethod::LinkUnlink) return Unsupported();
        if (const int injected = Changing()) return Result(injected, from, to);
        const FolderBase::At a = FolderBase::Locate(base_, from);
        const FolderBase::At b = FolderBase::Locate(base_, to);
        // Flag 0: a symbolic link is linked itself, not its target.
        const int error = ::linkat(a.dir, a.name, b.dir, b.name, 0) == 0 ? 0 : errno;
        if (error != 0 && LinksRefused(error)) {
            method = RenameMethod::ExchangePlaceholder;
            return Unsupported();
        }
        return Result(error, from, to);
    }

    CallResult Unlink(const std::string& path) override {
        if (const int injected = Changing()) return Result(injected, path, path);
        const FolderBase::At at = FolderBase::Locate(base_, path);
        return Result(::unlinkat(at.dir, at.name, 0) == 0 ? 0 : errno, path, path);
    }

    CallResult MoveReplacing(const std::string& from, const std::string& to) override {
        if (test_hooks::beforeReplacingMove != nullptr) test_hooks::beforeReplacingMove(from, to);
        if (const int injected = Changing()) return Result(injected, from, to);
        const FolderBase::At a = FolderBase::Locate(base_, from);
        const FolderBase::At b = FolderBase::Locate(base_, to);
        // Replaces an existing `to` in one step. If both names are hard links to the same file,
        // rename succeeds and does nothing, so `from` is still there.
        return Result(::renameat(a.dir, a.name, b.dir, b.name) == 0 ? 0 : errno, from, to);
    }

    CallResult Exchange(const std::string& a, const std::string& b) override {
        if (method > RenameMethod::ExchangePlaceholder) return Unsupported();
        if (const int injected = Changing()) return Result(injected, a, b);
        const FolderBase::At x = FolderBase::Locate(base_, a);
        const FolderBase::At y = FolderBase::Locate(base_, b);
        // Both names must exist; otherwise ENOENT comes back as Missing.
        const int error = Rename2(x.dir, x.name, y.dir, y.name, 2);
        if (CallRefused(error)) {
            method = RenameMethod::Placeholder;
            return Unsupported();
        }
        return Result(error, a, b);
    }

    CallResult CreatePlaceholder(const std::string& path, const std::string& content,
                                 Entry& made) override {
        if (const int injected = Changing()) return Result(injected, path, path);
        const FolderBase::At at = FolderBase::Locate(base_, path);
        // O_EXCL makes an existing name, even a dangling link, fail with EEXIST, which Result
        // reports as Exists.
        const int fd = ::openat(at.dir, at.name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return Result(errno, path, path);
        // The hook is asked a second time, for the write. A failure from here on leaves the
        // created file in place.
        int error = Changing();
        if (error == 0) {
            const ssize_t written = ::write(fd, content.data(), content.size());
            // Short: the disk is full.
            error = written < 0 ? errno
                    : written != static_cast<ssize_t>(content.size()) ? ENOSPC
                                                                      : 0;
        }
        struct stat st {};
        // Done after a failed write too, so `made` describes the file that was left. The stamp is
        // taken after the write and includes its effect.
        if (::fstat(fd, &st) == 0) {
            made.kind = Entry::Kind::File;
            made.regular = true;
            made.links = static_cast<std::uint32_t>(st.st_nlink);
            made.stamp = StampOfStat(st, false);
        } else if (error == 0) {
            // Only when the write went well: the first error is the one reported.
            error = errno;
        }
        ::close(fd);
        return Result(error, path, path);
    }

    bool HoldsPlaceholder(const std::string& path, const std::vector<std::string>& tokens) override {
        return HoldsPlaceholderOf(path, tokens);
    }

    std::string StoredName(const std::string& path) override {
        return path.substr(NameStart(path));
    }

    RenameResult CauseOf(int error, const std::string& from, const std::string& to) override {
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
                // Also the answer of some file systems (exFAT through FUSE) to
                // a name they refuse: the old file is still there and so is
                // the folder of the new name.
                const std::string folder = to.substr(0, NameStart(to));
                // With `to` as "/d/b", the folder is "/d/". If `from` and "/d/" both exist, the
                // name was refused; if only "/d/" is gone, the status stays Other.
                if (!Exists(from.c_str())) {
                    status = RenameStatus::SourceGone;
                } else if (folder.empty() || Exists(folder.c_str())) {
                    status = RenameStatus::NameNotAllowed;
                }
                break;
            }
            // Rename2's EINVAL is taken as a refused call before it gets here; this one comes from
            // other calls or a test hook.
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

private:
    static CallResult Unsupported() { return {CallResult::Is::Unsupported, {RenameStatus::Other, ENOTSUP}}; }

    CallResult Result(int error, const std::string& from, const std::string& to) {
        if (error == 0) return {};
        CallResult result;
        // Missing covers each ENOENT, even for a refused name; the cause tells them apart.
        result.is = error == EEXIST || error == ENOTEMPTY ? CallResult::Is::Exists
                    : error == ENOENT                    ? CallResult::Is::Missing
                                                         : CallResult::Is::Failed;
        result.cause = CauseOf(error, from, to);
        return result;
    }

    // Asked once a run of the run's folder; a path elsewhere is asked each time.
    bool InodesKept(const FolderBase::At& at, const std::string& path) {
        if (at.dir == AT_FDCWD) return KeepsInodes(path);
        // Negative means not asked yet. The answer is kept in the base, so other objects using the
        // same base share it.
        if (base_->inodesKept < 0) base_->inodesKept = KeepsInodesOfFolder(at.dir) ? 1 : 0;
        return base_->inodesKept == 1;
    }

    // Not owned: the base must outlive this object.
    const FolderBase* base_;
};

}  // namespace

// `first` is where `method` starts, so a caller can skip ways it does not want tried.
std::unique_ptr<FolderOps> SystemFolderOps(const FolderBase* base, RenameMethod first) {
    return std::make_unique<PosixFolderOps>(base, first);
}

}  // namespace detail

}  // namespace quillow::platform
