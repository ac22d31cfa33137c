#include <algorithm>
#include <climits>

#include "engine/FolderAccess.h"
#include "platform/FileSystem.h"
#include "platform/NamingRules.h"
#include "platform/ReadAhead.h"

namespace quillow {

platform::RunAction ActionOf(RunMode mode) {
    return mode == RunMode::Transliterate ? platform::RunAction::Transliterate
                                          : platform::RunAction::FromTags;
}

std::vector<platform::LeftoverRecovery> DiskFolderAccess::RecoverLeftovers(
    const std::string& folder, const std::string& extension, RunMode mode) {
    return Recover(folder, "*." + extension, ActionOf(mode));
}

std::vector<platform::LeftoverRecovery> DiskFolderAccess::RecoverBeforeUndo(
    const std::string& folder, const std::vector<std::string>& keep) {
    journal_.KeepRuns(keep);
    // A mask no name matches ("/" is in none): the pass notes leftovers only.
    return Recover(folder, "*./", platform::RunAction::Undo);
}

std::vector<platform::LeftoverRecovery> DiskFolderAccess::Recover(const std::string& folder,
                                                                  const std::string& mask,
                                                                  platform::RunAction action) {
    lastCount_.reset();
    // A run whose journal cannot be written still renames where a rename
    // makes no name of its own (see FailureBeforeRun); its leftovers stay.
    (void)journal_.Open(folder, action);
    CountedScan scan{folder, mask, {}};
    std::vector<std::string> leftovers;
    if (!platform::ScanFolderFiles(scan.folder, scan.mask, scan.names, leftovers)) return {};
    std::vector<platform::LeftoverRecovery> recovered =
        platform::RecoverLeftovers(folder, leftovers, journal_);
    // Nothing moved: the pass's names still hold for the count.
    if (std::all_of(recovered.begin(), recovered.end(), [](const platform::LeftoverRecovery& r) {
            return r.unknown || r.changed || !r.result.ok();
        })) {
        recoveryScan_ = std::move(scan);
    }
    return recovered;
}

std::optional<FolderFailure> DiskFolderAccess::FailureBeforeRun(const std::string& folder) {
    if (journal_.IsOpen() || journal_.Unavailable().empty()) return std::nullopt;
    // Without a journal a rename may make no name of its own: where every
    // rename takes two steps through such a name, none can be made.
    if (platform::RenamesInOneStep(folder)) return std::nullopt;
    return FolderFailure{FolderFailure::Cause::JournalUnavailable, journal_.Unavailable()};
}

int DiskFolderAccess::CountFolderFiles(const std::string& folder, const std::string& extension) {
    lastCount_.reset();
    std::optional<CountedScan> recoveryScan = std::move(recoveryScan_);
    recoveryScan_.reset();
    CountedScan scan{folder, "*." + extension, {}};
    if (recoveryScan && recoveryScan->folder == scan.folder && recoveryScan->mask == scan.mask) {
        scan = std::move(*recoveryScan);
    } else if (!platform::ScanFolderFiles(scan.folder, scan.mask, scan.names)) {
        return 0;
    }
    const int count = scan.names.size() > static_cast<std::size_t>(INT_MAX)
                          ? INT_MAX
                          : static_cast<int>(scan.names.size());
    lastCount_ = std::move(scan);
    return count;
}

std::vector<std::string> DiskFolderAccess::ListFolderFiles(const std::string& folder,
                                                           const std::string& mask) {
    std::optional<CountedScan> scan = std::move(lastCount_);
    lastCount_.reset();
    recoveryScan_.reset();
    if (scan && scan->folder == folder && scan->mask == mask) {
        platform::SortFolderNames(scan->names);
        return std::move(scan->names);
    }
    return platform::ListFolderFiles(folder, mask);
}

platform::RenameResult DiskFolderAccess::RenameNoReplace(const std::string& oldPath,
                                                         const std::string& newPath) {
    lastCount_.reset();
    recoveryScan_.reset();
    // The readers' opening of the file ends before its rename (Windows does
    // not rename a file held open).
    const std::optional<platform::FileStamp> seen = platform::LeaveBeforeRename(oldPath);
    // The list holds files only: a listed name that has become a folder since
    // the listing is left alone (SourceGone).
    return platform::RenameNoReplace(oldPath, newPath, journal_, seen ? &*seen : nullptr);
}

}  // namespace quillow
