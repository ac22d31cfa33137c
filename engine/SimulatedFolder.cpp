#include "engine/SimulatedFolder.h"

#include <cerrno>

#include "engine/Paths.h"
#include "platform/FileSystem.h"

namespace quillow {

SimulatedFolder::SimulatedFolder(std::vector<std::string> otherEntries)
    : names_(std::make_move_iterator(otherEntries.begin()),
             std::make_move_iterator(otherEntries.end())) {}

int SimulatedFolder::CountFolderFiles(const std::string& folder, const std::string& extension) {
    return platform::CountFolderFiles(folder, extension);
}

std::vector<std::string> SimulatedFolder::ListFolderFiles(const std::string& folder,
                                                          const std::string& mask) {
    std::vector<std::string> listed = platform::ListFolderFiles(folder, mask);
    if (!listed_) {
        folderPart_ = JoinFolderAndName(folder, "");
        names_.insert(listed.begin(), listed.end());
        listed_ = true;
    }
    return listed;
}

platform::RenameResult SimulatedFolder::RenameNoReplace(const std::string& oldPath,
                                                        const std::string& newPath) {
    using platform::RenameStatus;
    lastError_ = 0;
    const auto fail = [this](RenameStatus status, int error) {
        lastError_ = error;
        return platform::RenameResult{status, error};
    };
    if (oldPath.find('\0') != std::string::npos || newPath.find('\0') != std::string::npos) {
        return fail(RenameStatus::NameNotAllowed, EINVAL);
    }
    // A run renames within its own folder only; anything else is not
    // simulated and is refused rather than guessed.
    if (!listed_ || FolderPart(oldPath) != folderPart_ || FolderPart(newPath) != folderPart_) {
        return fail(RenameStatus::Other, ENOENT);
    }
    const std::string oldName = NamePart(oldPath);
    const std::string newName = NamePart(newPath);
    const auto old = names_.find(oldName);
    if (old == names_.end()) return fail(RenameStatus::SourceGone, ENOENT);
    if (oldName == newName) return {RenameStatus::Renamed, 0};
    if (newName.empty()) return fail(RenameStatus::NameNotAllowed, ENOENT);
    if (newName.size() > kMaxNameBytes) return fail(RenameStatus::NameTooLong, ENAMETOOLONG);
    if (names_.count(newName) != 0) return fail(RenameStatus::Taken, EEXIST);
    names_.erase(old);
    names_.insert(newName);
    return {RenameStatus::Renamed, 0};
}

}  // namespace quillow
