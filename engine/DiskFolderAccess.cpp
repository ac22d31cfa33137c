#include <algorithm>
#include <climits>

#include "engine/FolderAccess.h"
#include "platform/FileSystem.h"
#include "platform/ReadAhead.h"

namespace quillow {

std::vector<platform::LeftoverRecovery> DiskFolderAccess::RecoverLeftovers(
    const std::string& folder, const std::string& extension) {
    lastCount_.reset();
    // A run without a journal (no state folder) still renames; every leftover
    // is then unknown to it and left alone.
    (void)journal_.Open(folder);
    CountedScan scan{folder, "*." + extension, {}};
    std::vector<std::string> leftovers;
    if (!platform::ScanFolderFiles(scan.folder, scan.mask, scan.names, leftovers)) return {};
    std::vector<platform::LeftoverRecovery> recovered =
        platform::RecoverLeftovers(folder, leftovers, journal_);
    // Nothing moved: the pass's names still hold for the count.
    if (std::all_of(recovered.begin(), recovered.end(),
                    [](const platform::LeftoverRecovery& r) { return r.unknown; })) {
        recoveryScan_ = std::move(scan);
    }
    return recovered;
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
    const std::optional<platform::JournalStamp> seen = platform::LeaveBeforeRename(oldPath);
    // The list holds files only: a listed name that has become a folder since
    // the listing is left alone (SourceGone).
    return platform::RenameNoReplace(oldPath, newPath, journal_, seen ? &*seen : nullptr);
}

}  // namespace quillow
