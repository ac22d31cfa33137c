#include "engine/FolderAccess.h"

#include "engine/Paths.h"
#include "platform/NameFolding.h"

namespace quillow {

std::optional<FolderFailure> FolderAccess::FolderWideFailure(const std::string& folder,
                                                             const FileOutcome& outcome) {
    using platform::RenameStatus;
    if (outcome.status != FileOutcome::Status::Failed || outcome.refusal ||
        outcome.recovery != FileOutcome::Recovery::None) {
        return std::nullopt;
    }
    using Cause = FolderFailure::Cause;
    std::string reason;
    switch (outcome.rename.status) {
        case RenameStatus::ReadOnlyFileSystem:
            return FolderFailure{Cause::ReadOnly, {}};
        case RenameStatus::NoPermission:
            // A file of its own (a read-only file, an ACL, another user's
            // file in a sticky folder) fails alone; a folder that cannot be
            // searched or written fails them all, and so does a read-only
            // volume that answers a rename with "access denied" (Windows).
            if (platform::RenameFactsOf(folder).readOnly) return FolderFailure{Cause::ReadOnly, {}};
            if (!platform::FolderSearchable(folder)) return FolderFailure{Cause::NotSearchable, {}};
            if (!platform::FolderWritable(folder)) return FolderFailure{Cause::NotWritable, {}};
            return std::nullopt;
        case RenameStatus::JournalUnavailable:
            // A change of letter case alone may need the journal where the
            // folder's other renames do not.
            if (outcome.newName && platform::SameNameIgnoringCase(outcome.oldName, *outcome.newName)) {
                return std::nullopt;
            }
            return FolderFailure{Cause::JournalUnavailable, outcome.rename.detail};
        case RenameStatus::SourceGone:
        case RenameStatus::Other:
            if (!platform::FolderReachable(folder, reason)) {
                return FolderFailure{Cause::Vanished, reason};
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace quillow
