#pragma once
// An in-memory folder: names in list order, renames that never replace,
// and a log of every rename asked for.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/FolderAccess.h"
#include "engine/Paths.h"

namespace quillow::test {

class FakeFolder : public FolderAccess {
public:
    std::vector<std::string> names;  // listed in this order
    int countOverride = -1;          // a count that disagrees with the list
    std::vector<std::string> renames;
    std::vector<std::string> refused;  // new names whose rename fails
    // Renames that fail with a cause of their own, by new name.
    std::vector<std::pair<std::string, platform::RenameResult>> failures;
    std::vector<platform::LeftoverRecovery> leftovers;  // put right before the count

    int CountFolderFiles(const std::string&, const std::string&) override {
        return countOverride >= 0 ? countOverride : static_cast<int>(names.size());
    }
    std::vector<std::string> ListFolderFiles(const std::string&, const std::string& mask) override {
        lastMask = mask;
        return names;
    }
    platform::RenameResult RenameNoReplace(const std::string& oldPath,
                                           const std::string& newPath) override {
        using platform::RenameStatus;
        renames.push_back(NamePart(oldPath) + " -> " + NamePart(newPath));
        const auto old = std::find(names.begin(), names.end(), NamePart(oldPath));
        if (old == names.end()) return {RenameStatus::SourceGone, 0};
        if (oldPath == newPath) return {RenameStatus::Renamed, 0};
        if (std::find(refused.begin(), refused.end(), NamePart(newPath)) != refused.end()) {
            return {RenameStatus::NameNotAllowed, 0};
        }
        for (const auto& [name, result] : failures) {
            if (name == NamePart(newPath)) return result;
        }
        if (std::find(names.begin(), names.end(), NamePart(newPath)) != names.end()) {
            return {RenameStatus::Taken, 0};
        }
        *old = NamePart(newPath);
        return {RenameStatus::Renamed, 0};
    }
    bool NameTaken(const std::string& oldPath, const std::string& newPath) override {
        return NamePart(oldPath) != NamePart(newPath) &&
               std::find(names.begin(), names.end(), NamePart(newPath)) != names.end();
    }
    std::vector<platform::LeftoverRecovery> RecoverLeftovers(const std::string&,
                                                             const std::string&,
                                                             RunMode) override {
        return leftovers;
    }
    std::string lastMask;
};

}  // namespace quillow::test
