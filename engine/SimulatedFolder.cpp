#include "engine/SimulatedFolder.h"

#include <cerrno>

#include "engine/Paths.h"
#include "platform/FileSystem.h"
#include "platform/Journal.h"
#include "platform/NamingRules.h"
#include "platform/TokenNames.h"

namespace quillow {

SimulatedFolder::SimulatedFolder(std::vector<std::string> otherEntries, platform::NamingRules rules)
    : rules_(rules), names_(rules) {
    std::size_t bytes = 0;
    for (const std::string& name : otherEntries) bytes += name.size();
    // The run's renames add as many names again at most, mostly no longer.
    names_.Reserve(otherEntries.size() + otherEntries.size() / 4, bytes + bytes / 4);
    for (std::string& name : otherEntries) {
        names_.Add(name);
        // Freed as it goes: a folder's names are held once.
        std::string().swap(name);
    }
}

void SimulatedFolder::Add(const std::string& name) { names_.Add(name); }

void SimulatedFolder::LearnFolder(const std::string& folder) {
    facts_ = platform::RenameFactsOf(folder);
    journalForecast_ = platform::JournalForecast(journal_.StateFolderPath());
}

std::optional<FolderFailure> SimulatedFolder::FailureBeforeRun(const std::string& folder) {
    if (journalForecast_.empty() || platform::RenamesInOneStep(folder)) return std::nullopt;
    return FolderFailure{FolderFailure::Cause::JournalUnavailable, journalForecast_};
}

std::vector<platform::LeftoverRecovery> SimulatedFolder::RecoverLeftovers(
    const std::string& folder, const std::string& /*extension*/, RunMode /*mode*/) {
    recovered_.clear();
    LearnFolder(folder);
    std::vector<std::string> leftovers;
    names_.ForEach([&leftovers](std::string_view name) {
        if (!platform::TokenOfName(name).empty()) leftovers.emplace_back(name);
    });
    (void)journal_.OpenToRead(folder);
    std::vector<platform::LeftoverRecovery> plan =
        platform::RecoverLeftovers(folder, leftovers, journal_, true);
    for (const platform::LeftoverRecovery& step : plan) {
        if (step.unknown || step.changed || !step.result.ok()) continue;
        names_.Remove(step.leftover);
        if (!step.newName.empty()) {
            if (!names_.Contains(step.newName)) recovered_.push_back(step.newName);
            Add(step.newName);
        }
    }
    return plan;
}

int SimulatedFolder::CountFolderFiles(const std::string& folder, const std::string& extension) {
    int count = platform::CountFolderFiles(folder, extension);
    for (const std::string& name : recovered_) {
        if (name[0] != '.' && platform::MatchesMask(name, "*." + extension)) ++count;
    }
    return count;
}

std::vector<std::string> SimulatedFolder::ListFolderFiles(const std::string& folder,
                                                          const std::string& mask) {
    std::vector<std::string> listed = platform::ListFolderFiles(folder, mask);
    if (!recovered_.empty()) {
        for (const std::string& name : recovered_) {
            if (name[0] != '.' && platform::MatchesMask(name, mask)) listed.push_back(name);
        }
        platform::SortFolderNames(listed);
    }
    // Later listings leave the names alone: after a pretended a.mp3 to b.mp3, adding the disk's
    // a.mp3 again would make it look taken.
    if (!listed_) {
        folderPart_ = JoinFolderAndName(folder, "");
        for (const std::string& name : listed) Add(name);
        listed_ = true;
    }
    return listed;
}

void SimulatedFolder::Load(const std::string& folder, std::vector<std::string> names) {
    LearnFolder(folder);
    folderPart_ = JoinFolderAndName(folder, "");
    for (const std::string& name : names) Add(name);
    listed_ = true;
}

bool SimulatedFolder::NameTaken(const std::string& oldPath, const std::string& newPath) {
    const std::string newName = NamePart(newPath);
    const std::u32string newKey = platform::NameKey(rules_, newName);
    const bool own = newKey == platform::NameKey(rules_, NamePart(oldPath)) &&
                     names_.Contains(NamePart(oldPath));
    return names_.Holders(newName) > (own ? 1u : 0u);
}

platform::RenameResult SimulatedFolder::RenameNoReplace(const std::string& oldPath,
                                                        const std::string& newPath) {
    using platform::RenameStatus;
    const auto fail = [](RenameStatus status, int error) {
        return platform::RenameResult{status, error};
    };
    if (oldPath.find('\0') != std::string::npos || newPath.find('\0') != std::string::npos) {
        return fail(RenameStatus::NameNotAllowed, EINVAL);
    }
    // A run renames within its own folder only; anything else is not
    // simulated and is refused rather than guessed.
    if (!listed_ || FolderPart(oldPath) != folderPart_) return fail(RenameStatus::Other, ENOENT);
    std::string newName = NamePart(newPath);
    if (FolderPart(newPath) != folderPart_) {
        // On Windows a ":" ends a folder part too; a name holding one without
        // a separator still stays in this folder, and the rules judge it.
        const bool inThisFolder =
            newPath.size() > folderPart_.size() &&
            newPath.compare(0, folderPart_.size(), folderPart_) == 0 &&
            newPath.find_first_of("/\\", folderPart_.size()) == std::string::npos;
        if (!inThisFolder) return fail(RenameStatus::Other, ENOENT);
        newName = newPath.substr(folderPart_.size());
    }
    const std::string oldName = NamePart(oldPath);
    const bool oldThere = names_.Contains(oldName);
    if (oldName == newName && oldThere) return {RenameStatus::Renamed, 0};
    // The file system's refusal comes before any look at the names.
    if (facts_.readOnly) return fail(RenameStatus::ReadOnlyFileSystem, EROFS);
    if (!oldThere) return fail(RenameStatus::SourceGone, ENOENT);
    switch (platform::CheckName(rules_, newName)) {
        case RenameStatus::NameTooLong:
            return fail(RenameStatus::NameTooLong, ENAMETOOLONG);
        case RenameStatus::NameNotAllowed:
            return fail(RenameStatus::NameNotAllowed, newName.empty() ? ENOENT : EINVAL);
        default:
            break;
    }
    // Where letter case is folded, a change of case only is the same entry.
    const std::u32string oldKey = platform::NameKey(rules_, oldName);
    const std::u32string newKey = platform::NameKey(rules_, newName);
    const std::size_t holders = names_.Holders(newName) - (newKey == oldKey ? 1 : 0);
    if (holders != 0) return fail(RenameStatus::Taken, EEXIST);
    // Then the folder's permissions, as the system checks them last.
    if (!facts_.writable) return fail(RenameStatus::NoPermission, EACCES);
    if (facts_.ownFilesOnly && platform::OwnedByAnother(oldPath)) {
        return fail(RenameStatus::NoPermission, EPERM);
    }
#ifndef _WIN32
    // A change of letter case alone goes through a name of the run's own
    // where case is folded (Windows changes it in place), which only a
    // recorded run makes.
    if (newKey == oldKey && !journalForecast_.empty()) {
        return {RenameStatus::JournalUnavailable, 0, journalForecast_};
    }
#endif
    names_.Remove(oldName);
    names_.Add(newName);
    return {RenameStatus::Renamed, 0};
}

}  // namespace quillow
