// Renaming that never replaces an existing entry, on POSIX systems.
//
// The atomic call is tried first. File systems that refuse it (NFS, many
// FUSE file systems) get two steps through the file's visible recovery name
// (see RecoveryName), so that a run killed at any instant leaves the file
// under its old name, its recovery name or its new name, and the next run
// puts a recovery name right. The second step makes a hard link and removes
// the recovery name: it fails rather than replaces. Where hard links are
// refused too (FAT-like file systems over FUSE), the new name is reserved by
// an exclusive create of a marked placeholder and the file is renamed over
// only that placeholder. No step checks a name others may take and then
// renames blindly; the recovery name, which only a run makes, is checked
// and then renamed to.
#include <algorithm>
#include <atomic>
#include <functional>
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
#include "platform/Journal.h"
#include "platform/Leftovers.h"
#include "platform/NameFolding.h"
#include "platform/posix/PosixInternals.h"

namespace quillow::platform {

int (*test_hooks::folderChangeHook)() = nullptr;

namespace detail {

namespace {

// Before every call that changes a folder: 0, or the error a test makes
// the call fail with instead.
int Changing() {
    return test_hooks::folderChangeHook != nullptr ? test_hooks::folderChangeHook() : 0;
}

// unlink and rename; 0 or an errno.
int Unlink(const char* path) {
    if (const int injected = Changing()) return injected;
    return ::unlink(path) == 0 ? 0 : errno;
}

int PlainRename(const char* from, const char* to) {
    if (const int injected = Changing()) return injected;
    return ::rename(from, to) == 0 ? 0 : errno;
}

int NoReplaceCall(int fromDir, const char* from, int toDir, const char* to) {
#if defined(__linux__)
#if defined(__GLIBC__) && defined(__GLIBC_PREREQ)
#if __GLIBC_PREREQ(2, 28) && defined(RENAME_NOREPLACE)
#define QUILLOW_HAVE_RENAMEAT2 1
#endif
#endif
    if (const int injected = Changing()) return injected;
#if defined(QUILLOW_HAVE_RENAMEAT2)
    if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0) return 0;
    return errno;
#elif defined(SYS_renameat2)
    constexpr unsigned int renameNoReplace = 1u;  // RENAME_NOREPLACE of the kernel
    if (::syscall(SYS_renameat2, fromDir, from, toDir, to, renameNoReplace) == 0) return 0;
    return errno;
#else
    (void)fromDir;
    (void)from;
    (void)toDir;
    (void)to;
    return ENOSYS;
#endif
#elif defined(__APPLE__)
    if (const int injected = Changing()) return injected;
    if (::renameatx_np(fromDir, from, toDir, to, RENAME_EXCL) == 0) return 0;
    return errno;
#else
    (void)fromDir;
    (void)from;
    (void)toDir;
    (void)to;
    return ENOSYS;
#endif
}

int NoReplaceCall(const char* from, const char* to) {
    return NoReplaceCall(AT_FDCWD, from, AT_FDCWD, to);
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

}  // namespace

// The run a rename belongs to: its token, and its journal when it keeps one.
struct RunContext {
    std::string token;
    RunJournal* journal = nullptr;
    long step = -1;  // the journal's number of the rename in hand
    // The file's size and time from a look at the old name just made (a
    // regular file), for the record in place of a look of its own.
    const JournalStamp* seen = nullptr;
};

namespace {

int RenameStep(const char* from, const char* to, RenameMethod& method, RunContext& run);

std::string::size_type NameStart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// `path` for an *at call: a name in the run's folder is named in it.
FolderBase::At InRunFolder(const std::string& path, const RunContext& run) {
    return FolderBase::Locate(run.journal != nullptr ? &run.journal->RunFolder() : nullptr, path);
}

// Removes the entry at `path` only if it is still `expected`: it is first
// moved to a name of the run's own and checked there, so that a file another
// program put at `path` meanwhile is never removed; that one goes back.
int RemoveChecked(const std::string& path, const struct stat& expected, RunContext& run) {
    const auto name = NameStart(path);
    const std::string aside =
        path.substr(0, name) + MarkedName(path.substr(name), kAsideMark, run.token, 255);
    struct stat st {};
    if (::lstat(aside.c_str(), &st) == 0) return EEXIST;
    if (const int error = PlainRename(path.c_str(), aside.c_str())) return error;
    if (::lstat(aside.c_str(), &st) == 0 && SameEntry(st, expected) &&
        st.st_size == expected.st_size) {
        return Unlink(aside.c_str());
    }
    RenameMethod method = RenameMethod::NoReplaceCall;
    RunContext quiet{run.token, nullptr, -1};
    RenameStep(aside.c_str(), path.c_str(), method, quiet);
    return EEXIST;
}

int LinkThenUnlink(const char* from, const char* to, RunContext& run) {
    // Flag 0: a symbolic link is linked itself, not its target.
    if (const int injected = Changing()) return injected;
    if (::linkat(AT_FDCWD, from, AT_FDCWD, to, 0) != 0) return errno;
    const int error = Unlink(from);
    if (error == 0) return 0;
    // The old name could not go: take back the new name, if it still leads
    // to the same file, so that nothing has changed.
    struct stat oldStat {};
    if (::lstat(from, &oldStat) == 0) RemoveChecked(to, oldStat, run);
    return error;
}

int RenameOverPlaceholder(const char* from, const char* to, RunContext& run) {
    struct stat oldStat {};
    if (::lstat(from, &oldStat) != 0) return errno;  // nothing to reserve a name for
    if (run.journal != nullptr && !run.journal->HoldingName(run.step)) return EIO;
    if (const int injected = Changing()) return injected;
    const int fd = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    // Marked with the run's token, so that nobody takes it for a song if it
    // is left behind, and no run takes a user's file for it.
    const std::string mark = PlaceholderContent(run.token);
    const int injected = Changing();
    const ssize_t written = injected != 0 ? -1 : ::write(fd, mark.data(), mark.size());
    int error = injected != 0 ? injected : written < 0 ? errno : ENOSPC;  // short: the disk is full
    struct stat held {};
    if (written == static_cast<ssize_t>(mark.size())) {
        error = ::fstat(fd, &held) == 0 ? 0 : errno;
    }
    if (error != 0) {
        // Ours, unless another program put a file at the name meanwhile.
        struct stat made {};
        if (::fstat(fd, &made) == 0) RemoveChecked(to, made, run);
        ::close(fd);
        return error;
    }
    ::close(fd);
    // The placeholder is ours only while it is the marked file just made;
    // anything else under the new name is left alone.
    const auto stillOurs = [&] {
        struct stat now {};
        return ::lstat(to, &now) == 0 && SameEntry(now, held) && S_ISREG(now.st_mode) &&
               now.st_size == static_cast<off_t>(mark.size());
    };
    if (!stillOurs()) return EEXIST;
    error = PlainRename(from, to);
    if (error != 0 && stillOurs()) RemoveChecked(to, held, run);
    return error;
}

// One no-replace rename through the methods from `method` on; 0 or an
// errno. `method` becomes the one that answered, for the next step.
int RenameStep(const char* from, const char* to, RenameMethod& method, RunContext& run) {
    int error = 0;
    if (method == RenameMethod::NoReplaceCall) {
        error = NoReplaceCall(from, to);
        if (!NoReplaceRefused(error)) return error;
        method = RenameMethod::LinkUnlink;
    }
    if (method == RenameMethod::LinkUnlink) {
        error = LinkThenUnlink(from, to, run);
        if (!LinksRefused(error)) return error;
        method = RenameMethod::Placeholder;
    }
    return RenameOverPlaceholder(from, to, run);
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
std::string RecoveryPath(const std::string& newPath, std::string_view token,
                         std::size_t maxBytes = std::string::npos) {
    const auto name = NameStart(newPath);
    return newPath.substr(0, name) + RecoveryName(newPath.substr(name), token, maxBytes);
}

// To the recovery name, which carries this run's token, so that no other run
// or program makes it: a check that it is free, then a rename. The atomic
// call where there is one.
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

// The announced step ended before anything moved.
RenameResult Unmoved(RunContext& run, RenameResult result) {
    if (run.journal != nullptr) run.journal->Settled(run.step);
    return result;
}

// Records a rename of two steps before its first: durably, since a power cut
// after the first would leave a file under a name only the journal explains.
// 0, or the error that keeps the rename from starting.
int Announce(const std::string& oldPath, const std::string& recovery, const std::string& newPath,
             RunContext& run, bool durable = true) {
    if (run.journal == nullptr) return 0;
    JournalStep step;
    if (run.seen != nullptr) {
        step.stamp = *run.seen;
    } else {
        struct stat st {};
        const FolderBase::At old = InRunFolder(oldPath, run);
        if (::fstatat(old.dir, old.name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
        if (S_ISDIR(st.st_mode) || (S_ISLNK(st.st_mode) && IsDirectory(oldPath))) return EISDIR;
        step.stamp = {static_cast<std::uint64_t>(st.st_size),
                      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                          st.st_mtim.tv_nsec};
    }
    step.oldName = oldPath.substr(NameStart(oldPath));
    step.recoveryName = recovery.substr(NameStart(recovery));
    step.newName = newPath.substr(NameStart(newPath));
    run.step = run.journal->Announce(step);
    if (run.step < 0 || (durable && !run.journal->MakeDurable())) return EIO;
    return 0;
}

// Old name, recovery name, new name: at every instant the file is under one
// of them. A second step that fails takes the file back to its old name; if
// even that fails it stays under its recovery name for the next run.
RenameResult RenameInTwoSteps(const std::string& oldPath, const std::string& newPath,
                              RenameMethod method, RunContext& run) {
    std::string recovery = RecoveryPath(newPath, run.token);
    // Announced already (without the recovery name's durability, which
    // only two steps need).
    int error = run.journal == nullptr || run.journal->MakeDurable() ? 0 : EIO;
    if (error == 0) error = ToRecoveryName(oldPath.c_str(), recovery.c_str(), method);
    if (error == ENAMETOOLONG && recovery.size() - NameStart(recovery) > 255) {
        // A file system that counts in other units than bytes took the new
        // name; the recovery name is cut to what every one takes.
        recovery = RecoveryPath(newPath, run.token, 255);
        (void)Unmoved(run, {});
        error = Announce(oldPath, recovery, newPath, run);
        if (error == 0) error = ToRecoveryName(oldPath.c_str(), recovery.c_str(), method);
    }
    if (error != 0) {
        RenameResult result = Cause(error, oldPath, newPath);
        // The recovery name held by a leftover is no fault of the new name.
        if (result.status == RenameStatus::Taken) result.status = RenameStatus::Other;
        return Unmoved(run, result);
    }
    error = RenameStep(recovery.c_str(), newPath.c_str(), method, run);
    if (error == 0) {
        if (run.journal != nullptr) run.journal->Done(run.step);
        return {RenameStatus::Renamed, 0};
    }
    const RenameResult result = Cause(error, recovery, newPath);
    if (RenameStep(recovery.c_str(), oldPath.c_str(), method, run) == 0 && run.journal != nullptr) {
        run.journal->Done(run.step);
    }
    return result;
}

}  // namespace

RenameResult RenameNoReplaceFrom(const std::string& oldPath, const std::string& newPath,
                                 RenameMethod first, RunContext& run) {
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
    // On record before anything moves; a file that is not there is no step.
    if (run.journal != nullptr) {
        if (const int error = Announce(oldPath, RecoveryPath(newPath, run.token), newPath, run,
                                       false)) {
            // A listed name that has become a folder is not the file it was.
            if (error == EISDIR) return {RenameStatus::SourceGone, 0};
            return Cause(error, oldPath, newPath);
        }
    }
    if (first == RenameMethod::NoReplaceCall) {
        const FolderBase::At from = InRunFolder(oldPath, run);
        const FolderBase::At to = InRunFolder(newPath, run);
        const int error = NoReplaceCall(from.dir, from.name, to.dir, to.name);
        if (error == 0) {
            if (run.journal != nullptr) run.journal->Done(run.step);
            return {RenameStatus::Renamed, 0};
        }
        if (!NoReplaceRefused(error)) {
            // Case only on a case-insensitive file system: the new name is
            // the file itself.
            if (error == EEXIST && IsCaseOnlyChange(oldPath, newPath)) {
                return RenameInTwoSteps(oldPath, newPath, first, run);
            }
            return Unmoved(run, Cause(error, oldPath, newPath));
        }
        first = RenameMethod::LinkUnlink;
    }
    // No atomic call: what would fail anyway fails before the file moves.
    struct stat st {};
    if (::lstat(oldPath.c_str(), &st) != 0) return Unmoved(run, Cause(errno, oldPath, newPath));
    if (::lstat(newPath.c_str(), &st) == 0) {
        if (!IsCaseOnlyChange(oldPath, newPath)) {
            return Unmoved(run, Cause(EEXIST, oldPath, newPath));
        }
    } else if (errno != ENOENT) {
        return Unmoved(run, Cause(errno, oldPath, newPath));
    }
    return RenameInTwoSteps(oldPath, newPath, first, run);
}

RenameResult RenameNoReplaceFrom(const std::string& oldPath, const std::string& newPath,
                                 RenameMethod first) {
    RunContext run{ProcessToken(), nullptr, -1};
    return RenameNoReplaceFrom(oldPath, newPath, first, run);
}

RenameResult RenameNoReplaceFrom(const std::string& oldPath, const std::string& newPath,
                                 RenameMethod first, RunJournal& journal,
                                 const JournalStamp* seen) {
    RunContext run{journal.Token(), journal.IsOpen() ? &journal : nullptr, -1, seen};
    // The journal's look at the file tells a folder; without it, a look of its own.
    if (run.journal == nullptr && IsDirectory(oldPath)) return {RenameStatus::SourceGone, 0};
    return RenameNoReplaceFrom(oldPath, newPath, first, run);
}

}  // namespace detail

RenameResult RenameNoReplace(const std::string& oldPath, const std::string& newPath) {
    return detail::RenameNoReplaceFrom(oldPath, newPath, detail::RenameMethod::NoReplaceCall);
}

RenameResult RenameNoReplace(const std::string& oldPath, const std::string& newPath,
                             RunJournal& journal, const JournalStamp* seen) {
    return detail::RenameNoReplaceFrom(oldPath, newPath, detail::RenameMethod::NoReplaceCall,
                                       journal, seen);
}

namespace detail {

namespace {

std::int64_t MtimeNs(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

JournalStamp StampOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_size), MtimeNs(st)};
}

// The recovery of one folder: the current run's journal, the tokens the
// journal knows, and the reports.
class Recovery {
public:
    Recovery(const std::string& folder, RunJournal& journal, bool dryRun)
        : prefix_(folder.empty() ? std::string("/") : folder + "/"),
          journal_(journal),
          dryRun_(dryRun),
          run_{journal.Token(), journal.IsOpen() ? &journal : nullptr, -1} {
        tokens_ = journal.EarlierTokens();
    }

    LeftoverRecovery One(const std::string& name);
    // Placeholders of ours at the old and new names of steps that never
    // completed (a kill while one was made, or while a file went back).
    void StrayPlaceholders(std::vector<LeftoverRecovery>& done);

private:
    std::string Path(const std::string& name) const { return prefix_ + name; }
    // Removes `name` only after moving it to a name of this run's own and
    // finding there the entry `seen` still, and `ours` true of it; otherwise
    // puts it back. 0 when removed.
    int RemoveAfterCheck(const std::string& name, const struct stat& seen,
                         const std::function<bool(const std::string&, const struct stat&)>& ours);
    // One no-replace step, on record in this run's journal (a placeholder
    // it makes carries this run's token).
    int MoveOn(const std::string& from, const std::string& to) {
        if (dryRun_) {
            struct stat st {};
            return ::lstat(Path(to).c_str(), &st) == 0 ? EEXIST : 0;
        }
        RenameMethod method = RenameMethod::NoReplaceCall;
        if (run_.journal != nullptr) {
            struct stat st {};
            if (::lstat(Path(from).c_str(), &st) != 0) return errno;
            JournalStep step;
            step.oldName = from;
            step.recoveryName = from;
            step.newName = to;
            step.stamp = StampOf(st);
            run_.step = journal_.Announce(step);
            if (run_.step < 0 || !journal_.MakeDurable()) return EIO;
        }
        const int error = RenameStep(Path(from).c_str(), Path(to).c_str(), method, run_);
        if (error == 0 && run_.journal != nullptr) journal_.Done(run_.step);
        return error;
    }
    bool IsOurMark(const std::string& name) const { return HoldsMarkOf(Path(name), tokens_); }

    std::string prefix_;
    RunJournal& journal_;
    bool dryRun_;  // decides, changes nothing
    RunContext run_;
    std::vector<std::string> tokens_;
    int asides_ = 0;
};

int Recovery::RemoveAfterCheck(
    const std::string& name, const struct stat& seen,
    const std::function<bool(const std::string&, const struct stat&)>& ours) {
    if (dryRun_) return ours(Path(name), seen) ? 0 : EEXIST;
    // Unique within the run: a number goes before the mark.
    const std::string unique = MarkedName(name + "." + std::to_string(++asides_), kAsideMark,
                                          run_.token, 255);
    long id = -1;
    if (run_.journal != nullptr) {
        JournalStep step;
        step.kind = JournalStep::Kind::Aside;
        step.oldName = name;
        step.recoveryName = unique;
        step.stamp = StampOf(seen);
        id = journal_.Announce(step);
        if (id < 0 || !journal_.MakeDurable()) return EIO;
    }
    struct stat there {};
    if (::lstat(Path(unique).c_str(), &there) == 0) return EEXIST;
    if (const int error = PlainRename(Path(name).c_str(), Path(unique).c_str())) return error;
    struct stat moved {};
    if (::lstat(Path(unique).c_str(), &moved) == 0 && SameEntry(moved, seen) &&
        moved.st_size == seen.st_size && ours(Path(unique), moved)) {
        const int error = Unlink(Path(unique).c_str());
        if (error == 0) journal_.Done(id);
        return error;
    }
    // Not what was checked: it goes back where it was.
    if (MoveOn(unique, name) == 0) journal_.Done(id);
    return EEXIST;
}

LeftoverRecovery Recovery::One(const std::string& name) {
    LeftoverRecovery done{name, {}, {RenameStatus::Renamed, 0}};
    const JournalRun* run = journal_.RunOfName(name);
    if (run != nullptr && run->alive) {
        done.alive = true;  // a name in use by a run going on now
        return done;
    }
    struct stat held {};
    if (run == nullptr || name.find('/') != std::string::npos ||
        ::lstat(Path(name).c_str(), &held) != 0 || S_ISDIR(held.st_mode)) {
        // Not of a run this machine recorded: never touched.
        done.unknown = true;
        return done;
    }
    const JournalStep* step = run->StepFor(name);
    const auto fail = [&](int error, const std::string& to) {
        done.result = Cause(error, Path(name), Path(to));
        return done;
    };
    const auto isMark = [this](const std::string& path, const struct stat& st) {
        return S_ISREG(st.st_mode) && HoldsMarkOf(path, tokens_);
    };
    // A placeholder of ours under a token name goes.
    if (S_ISREG(held.st_mode) && IsOurMark(name)) {
        if (const int error = RemoveAfterCheck(name, held, isMark)) return fail(error, name);
        return done;
    }
    if (step != nullptr && step->kind == JournalStep::Kind::Aside) {
        // Moved aside to be checked, then killed: back where it was.
        if (!(StampOf(held) == step->stamp)) {
            done.unknown = true;
            return done;
        }
        done.newName = step->oldName;
        if (const int error = MoveOn(name, step->oldName)) return fail(error, step->oldName);
        return done;
    }
    // A file on its way: recorded as it is, or (its record lost to a power
    // cut, the run's token on record) named for where it was going.
    if (step != nullptr && !(StampOf(held) == step->stamp)) {
        done.unknown = true;
        return done;
    }
    const std::string target = step != nullptr ? step->newName : NameBeforeMark(name);
    if (target.empty()) {
        done.unknown = true;
        return done;
    }
    done.newName = target;
    struct stat there {};
    if (::lstat(Path(target).c_str(), &there) == 0) {
        if (SameEntry(there, held) && held.st_nlink > 1) {
            // Killed between the link and the unlink: the file is at its new
            // name already; the token name is a second link of it.
            const auto secondLink = [&](const std::string&, const struct stat& st) {
                struct stat now {};
                return ::lstat(Path(target).c_str(), &now) == 0 && SameEntry(now, st) &&
                       st.st_nlink > 1;
            };
            if (const int error = RemoveAfterCheck(name, held, secondLink)) {
                return fail(error, target);
            }
            return done;
        }
        // The name held for the file: our marked placeholder, or one killed
        // before its mark was written (empty, recorded as being made, and
        // not changed since the run ended).
        const auto emptyOfOurs = [&](const std::string&, const struct stat& st) {
            return S_ISREG(st.st_mode) && st.st_size == 0 && step != nullptr && step->holdsName &&
                   !step->done && MtimeNs(st) <= run->lastWriteNs + 2000000000;
        };
        const bool placeholder =
            S_ISREG(there.st_mode) && (IsOurMark(target) || emptyOfOurs(Path(target), there));
        if (placeholder) {
            const auto stillPlaceholder = [&](const std::string& path, const struct stat& st) {
                return isMark(path, st) || emptyOfOurs(path, st);
            };
            if (const int error = RemoveAfterCheck(target, there, stillPlaceholder)) {
                return fail(error, target);
            }
        } else if (step != nullptr && ::lstat(Path(step->oldName).c_str(), &there) != 0 &&
                   errno == ENOENT) {
            // Its new name was taken meanwhile: back to its old one.
            done.newName = step->oldName;
            if (const int error = MoveOn(name, step->oldName)) return fail(error, step->oldName);
            return done;
        } else {
            return fail(EEXIST, target);
        }
    }
    // One step: killed again, the file is still under its token name or
    // already under its new one.
    if (const int error = MoveOn(name, target)) return fail(error, target);
    return done;
}

void Recovery::StrayPlaceholders(std::vector<LeftoverRecovery>& done) {
    std::vector<std::string> seen;
    for (const JournalRun* run : journal_.UnsettledRuns()) {
        if (run->alive) continue;
        for (const JournalStep& step : run->steps) {
            if (step.done || step.kind != JournalStep::Kind::Rename) continue;
            for (const std::string& name : {step.newName, step.oldName}) {
                if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
                seen.push_back(name);
                struct stat st {};
                if (::lstat(Path(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
                    !IsOurMark(name)) {
                    continue;
                }
                LeftoverRecovery removed{name, {}, {RenameStatus::Renamed, 0}};
                const int error = RemoveAfterCheck(
                    name, st, [this](const std::string& path, const struct stat& now) {
                        return S_ISREG(now.st_mode) && HoldsMarkOf(path, tokens_);
                    });
                if (error != 0) removed.result = Cause(error, Path(name), Path(name));
                done.push_back(std::move(removed));
            }
        }
    }
}

}  // namespace

}  // namespace detail

std::vector<LeftoverRecovery> RecoverLeftovers(const std::string& folder,
                                               const std::vector<std::string>& leftovers,
                                               RunJournal& journal, bool dryRun) {
    detail::Recovery recovery(folder, journal, dryRun);
    std::vector<LeftoverRecovery> done;
    for (const std::string& name : leftovers) {
        LeftoverRecovery one = recovery.One(name);
        if (!one.alive) done.push_back(std::move(one));
    }
    if (journal.IsOpen() || dryRun) recovery.StrayPlaceholders(done);
    return done;
}

}  // namespace quillow::platform
