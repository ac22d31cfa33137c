// Renaming that never replaces an existing entry, on Windows.
//
// MoveFileExW without MOVEFILE_REPLACE_EXISTING fails when the new name is
// taken, in one call of the file system (see kMoveFlags). A new name that differs from the
// old one only in letter case names the file itself on a case-insensitive
// volume: NTFS and FAT change the spelling in place, but some file systems
// answer success and keep the old spelling (Wine on a Linux folder does);
// there the change goes through a temporary name, each step again never
// replacing. On failure the result tells why, from GetLastError().
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Journal.h"
#include "platform/Leftovers.h"
#include "platform/NameFolding.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WindowsInternals.h"

namespace quillow::platform {

namespace detail {

namespace {
int MoveFileExCall(const wchar_t* from, const wchar_t* to, unsigned long flags) {
    return ::MoveFileExW(from, to, flags) ? 1 : 0;
}
}  // namespace

int (*moveFileCall)(const wchar_t*, const wchar_t*, unsigned long) = MoveFileExCall;

bool MoveEntry(const std::wstring& from, const std::wstring& to) {
    return moveFileCall(from.c_str(), to.c_str(), kMoveFlags) != 0;
}

}  // namespace detail

namespace {

RenameStatus StatusOf(DWORD error, const std::wstring& from) {
    switch (error) {
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            return RenameStatus::Taken;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            // Not found may also be the new name's folder.
            return ::GetFileAttributesW(from.c_str()) == INVALID_FILE_ATTRIBUTES
                       ? RenameStatus::SourceGone
                       : RenameStatus::Other;
        case ERROR_ACCESS_DENIED:
            return RenameStatus::NoPermission;
        case ERROR_WRITE_PROTECT:
            return RenameStatus::ReadOnlyFileSystem;
        case ERROR_FILENAME_EXCED_RANGE:
            return RenameStatus::NameTooLong;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
            return RenameStatus::NameNotAllowed;
        default:
            return RenameStatus::Other;
    }
}

// The cause of a failed call on `from`.
RenameResult Failed(DWORD error, const std::wstring& from) {
    return {StatusOf(error, from), static_cast<int>(error)};
}

RenameResult FailedWithLastError(const std::wstring& from) {
    return Failed(::GetLastError(), from);
}

std::wstring::size_type NameStart(const std::wstring& path) {
    const auto end = path.find_last_of(L"\\/:");
    return end == std::wstring::npos ? 0 : end + 1;
}

// Same folder text, names differing in letter case only.
bool IsCaseOnlyChange(const std::wstring& from, const std::wstring& to) {
    const auto fromName = NameStart(from);
    const auto toName = NameStart(to);
    if (fromName != toName || from.compare(0, fromName, to, 0, toName) != 0) return false;
    return SameNameIgnoringCase(FromUtf16(from.substr(fromName)),
                                        FromUtf16(to.substr(toName)));
}

// The name the directory holds for `path`, spelled as stored.
bool StoredName(const std::wstring& path, std::wstring& name) {
    WIN32_FIND_DATAW data{};
    const HANDLE find = ::FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    ::FindClose(find);
    name = data.cFileName;
    return true;
}

// The size and last write time of `path`, as the journal records them.
bool StampOf(const std::wstring& path, JournalStamp& stamp, bool* isFolder = nullptr) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
    if (isFolder != nullptr) *isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const ULONGLONG written =
        (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime;
    stamp.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // 100 ns ticks since 1601 to ns since 1970.
    stamp.mtimeNs = (static_cast<std::int64_t>(written) - 116444736000000000LL) * 100;
    return true;
}

struct RunContext {
    std::string token;
    RunJournal* journal = nullptr;
    long step = -1;
};

// The announced step ended before anything moved.
RenameResult Unmoved(RunContext& run, RenameResult result) {
    if (run.journal != nullptr) run.journal->Settled(run.step);
    return result;
}

// Records a rename before it; 0 or the error that keeps it from starting.
DWORD Announce(const std::wstring& from, const std::wstring& recovery, const std::wstring& to,
               RunContext& run) {
    if (run.journal == nullptr) return 0;
    JournalStep step;
    bool isFolder = false;
    if (!StampOf(from, step.stamp, &isFolder)) return ::GetLastError();
    if (isFolder) return ERROR_DIRECTORY;
    step.oldName = FromUtf16(from.substr(NameStart(from)));
    step.recoveryName = FromUtf16(recovery.substr(NameStart(recovery)));
    step.newName = FromUtf16(to.substr(NameStart(to)));
    run.step = run.journal->Announce(step);
    return run.step < 0 ? ERROR_WRITE_FAULT : 0;
}

std::wstring RecoveryPath(const std::wstring& to, const std::string& token) {
    std::wstring recovery;
    ToUtf16(RecoveryName(FromUtf16(to.substr(NameStart(to))), token, 255), recovery);
    return to.substr(0, NameStart(to)) + recovery;
}

// Through the file's visible recovery name: killed between the two moves,
// the file is found there by the next run.
RenameResult RespellThroughTemporary(const std::wstring& from, const std::wstring& to,
                                     RunContext& run) {
    std::wstring recovery;
    const std::string recoveryName =
        RecoveryName(FromUtf16(to.substr(NameStart(to))), run.token, 255);
    if (!ToUtf16(recoveryName, recovery)) return Failed(ERROR_INVALID_NAME, from);
    recovery = to.substr(0, NameStart(to)) + recovery;
    if (const DWORD error = Announce(from, recovery, to, run)) return Failed(error, from);
    if (run.journal != nullptr && !run.journal->MakeDurable()) {
        return Unmoved(run, Failed(ERROR_WRITE_FAULT, from));
    }
    if (!detail::MoveEntry(from, recovery)) {
        RenameResult result = FailedWithLastError(from);
        // The recovery name held by a leftover is no fault of the new name.
        if (result.status == RenameStatus::Taken) result.status = RenameStatus::Other;
        return Unmoved(run, result);
    }
    if (detail::MoveEntry(recovery, to)) {
        if (run.journal != nullptr) run.journal->Done(run.step);
        return {RenameStatus::Renamed, 0};
    }
    const RenameResult result = FailedWithLastError(recovery);
    if (detail::MoveEntry(recovery, from) && run.journal != nullptr) {
        run.journal->Done(run.step);
    }
    return result;
}


RenameResult RenameWith(const std::string& oldPath, const std::string& newPath, RunContext& run) {
    constexpr RenameResult renamed{RenameStatus::Renamed, 0};
    if (oldPath.empty() || newPath.empty()) {
        return {oldPath.empty() ? RenameStatus::SourceGone : RenameStatus::NameNotAllowed, 0};
    }
    // A zero byte, or bytes that are no UTF-8, would address another file.
    std::wstring from;
    std::wstring to;
    if (!detail::ToWidePath(oldPath, from) || !detail::ToWidePath(newPath, to)) {
        return {RenameStatus::NameNotAllowed, 0};
    }
    if (from == to) {
        if (::GetFileAttributesW(from.c_str()) != INVALID_FILE_ATTRIBUTES) return renamed;
        return FailedWithLastError(from);
    }
    if (const DWORD error = Announce(from, RecoveryPath(to, run.token), to, run)) {
        // A listed name that has become a folder is not the file it was.
        if (error == ERROR_DIRECTORY) return {RenameStatus::SourceGone, 0};
        return Failed(error, from);
    }
    if (!detail::MoveEntry(from, to)) return Unmoved(run, FailedWithLastError(from));
    std::wstring stored;
    const std::wstring wanted = to.substr(NameStart(to));
    if (!IsCaseOnlyChange(from, to) || !StoredName(to, stored) || stored == wanted) {
        if (run.journal != nullptr) run.journal->Done(run.step);
        return renamed;
    }
    return RespellThroughTemporary(to.substr(0, NameStart(to)) + stored, to, run);
}

// The recovery of one folder (see the POSIX one, which this follows without
// hard links: Windows renames never make a second link).
class Recovery {
public:
    Recovery(const std::string& folder, RunJournal& journal, bool dryRun)
        : prefix_(folder + "\\"),
          journal_(journal),
          dryRun_(dryRun),
          run_{journal.Token(), journal.IsOpen() ? &journal : nullptr, -1} {
        tokens_ = journal.EarlierTokens();
    }

    LeftoverRecovery One(const std::string& name) {
        LeftoverRecovery done{name, {}, {RenameStatus::Renamed, 0}};
        const JournalRun* run = journal_.RunOfName(name);
        if (run != nullptr && run->alive) {
            done.alive = true;
            return done;
        }
        JournalStamp held;
        const DWORD attributes = Attributes(name);
        if (run == nullptr || name.find_first_of("\\/:") != std::string::npos ||
            attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
            !Stamp(name, held)) {
            done.unknown = true;
            return done;
        }
        const auto fail = [&](DWORD error) {
            done.result = Failed(error, Wide(name));
            return done;
        };
        if (detail::HoldsMarkOf(prefix_ + name, tokens_)) {
            if (const DWORD error = RemoveAfterCheck(name, [&](const std::string& path) {
                    return detail::HoldsMarkOf(path, tokens_);
                })) {
                return fail(error);
            }
            return done;
        }
        const JournalStep* step = run->StepFor(name);
        if (step != nullptr && !(held == step->stamp)) {
            done.unknown = true;
            return done;
        }
        if (step != nullptr && step->kind == JournalStep::Kind::Aside) {
            done.newName = step->oldName;
            if (const DWORD error = MoveOn(name, step->oldName)) return fail(error);
            return done;
        }
        const std::string target = step != nullptr ? step->newName : NameBeforeMark(name);
        if (target.empty()) {
            done.unknown = true;
            return done;
        }
        done.newName = target;
        if (Attributes(target) != INVALID_FILE_ATTRIBUTES) {
            JournalStamp there;
            const auto emptyOfOurs = [&](const std::string& path) {
                JournalStamp now;
                std::wstring wide;
                return step != nullptr && step->holdsName && !step->done &&
                       detail::ToWidePath(path, wide) && StampOf(wide, now) && now.size == 0 &&
                       now.mtimeNs <= run->lastWriteNs + 2000000000;
            };
            const auto placeholder = [&](const std::string& path) {
                return detail::HoldsMarkOf(path, tokens_) || emptyOfOurs(path);
            };
            if (placeholder(prefix_ + target)) {
                if (const DWORD error = RemoveAfterCheck(target, placeholder)) return fail(error);
            } else if (step != nullptr && Attributes(step->oldName) == INVALID_FILE_ATTRIBUTES) {
                done.newName = step->oldName;
                if (const DWORD error = MoveOn(name, step->oldName)) return fail(error);
                return done;
            } else {
                return fail(ERROR_FILE_EXISTS);
            }
        }
        if (const DWORD error = MoveOn(name, target)) return fail(error);
        return done;
    }

private:
    std::wstring Wide(const std::string& name) const {
        std::wstring wide;
        detail::ToWidePath(prefix_ + name, wide);
        return wide;
    }
    DWORD Attributes(const std::string& name) const {
        return ::GetFileAttributesW(Wide(name).c_str());
    }
    bool Stamp(const std::string& name, JournalStamp& stamp) const {
        return StampOf(Wide(name), stamp);
    }
    DWORD MoveOn(const std::string& from, const std::string& to) {
        if (dryRun_) return Attributes(to) != INVALID_FILE_ATTRIBUTES ? ERROR_FILE_EXISTS : 0;
        const std::wstring source = Wide(from);
        const std::wstring target = Wide(to);
        if (const DWORD error = Announce(source, source, target, run_)) return error;
        if (run_.journal != nullptr && !journal_.MakeDurable()) return ERROR_WRITE_FAULT;
        if (!detail::MoveEntry(source, target)) return ::GetLastError();
        if (run_.journal != nullptr) journal_.Done(run_.step);
        return 0;
    }
    // Moved to a name of this run's own, checked there, then deleted; put
    // back when it is not what was checked.
    template <class Check>
    DWORD RemoveAfterCheck(const std::string& name, const Check& ours) {
        if (dryRun_) return ours(prefix_ + name) ? 0 : ERROR_FILE_EXISTS;
        const std::string aside = detail::MarkedName(name + "." + std::to_string(++asides_),
                                                     kAsideMark, run_.token, 255);
        long id = -1;
        if (run_.journal != nullptr) {
            JournalStep step;
            step.kind = JournalStep::Kind::Aside;
            step.oldName = name;
            step.recoveryName = aside;
            Stamp(name, step.stamp);
            id = journal_.Announce(step);
            if (id < 0 || !journal_.MakeDurable()) return ERROR_WRITE_FAULT;
        }
        if (!detail::MoveEntry(Wide(name), Wide(aside))) return ::GetLastError();
        if (ours(prefix_ + aside)) {
            if (!::DeleteFileW(Wide(aside).c_str())) return ::GetLastError();
            journal_.Done(id);
            return 0;
        }
        if (detail::MoveEntry(Wide(aside), Wide(name))) journal_.Done(id);
        return ERROR_FILE_EXISTS;
    }

    std::string prefix_;
    RunJournal& journal_;
    bool dryRun_;
    RunContext run_;
    std::vector<std::string> tokens_;
    int asides_ = 0;
};

}  // namespace

RenameResult RenameNoReplace(const std::string& oldPath, const std::string& newPath) {
    RunContext run{detail::ProcessToken(), nullptr, -1};
    return RenameWith(oldPath, newPath, run);
}

RenameResult RenameNoReplace(const std::string& oldPath, const std::string& newPath,
                             RunJournal& journal, const JournalStamp* /*seen*/) {
    // The stamp is looked up here (the by-path check on Windows is an
    // opening, whose times are not those the record keeps).
    RunContext run{journal.Token(), journal.IsOpen() ? &journal : nullptr, -1};
    // The journal's look at the file tells a folder; without it, a look of its own.
    if (run.journal == nullptr && IsDirectory(oldPath)) return {RenameStatus::SourceGone, 0};
    return RenameWith(oldPath, newPath, run);
}

std::vector<LeftoverRecovery> RecoverLeftovers(const std::string& folder,
                                               const std::vector<std::string>& leftovers,
                                               RunJournal& journal, bool dryRun) {
    Recovery recovery(folder, journal, dryRun);
    std::vector<LeftoverRecovery> done;
    for (const std::string& name : leftovers) {
        LeftoverRecovery one = recovery.One(name);
        if (!one.alive) done.push_back(std::move(one));
    }
    return done;
}

}  // namespace quillow::platform
