#pragma once
// Passes every operation on to another FolderAccess and tells a listener of
// each rename: the paths, the result and, on failure, its cause.
#include <functional>
#include <string>
#include <vector>

#include "engine/FolderAccess.h"

namespace quillow::cli {

struct RenameRecord {
    std::string oldPath;
    std::string newPath;
    bool ok = false;
    int error = 0;  // an errno value; 0 when unknown or on success
};

class RecordingFolder final : public FolderAccess {
public:
    // `lastError` is asked right after a failed rename of `inner`.
    RecordingFolder(FolderAccess& inner, std::function<int()> lastError,
                    std::function<void(const RenameRecord&)> listener);

    int CountFolderFiles(const std::string& folder, const std::string& extension) override;
    std::vector<std::string> ListFolderFiles(const std::string& folder,
                                             const std::string& mask) override;
    platform::RenameResult RenameNoReplace(const std::string& oldPath,
                                           const std::string& newPath) override;

private:
    FolderAccess& inner_;
    std::function<int()> lastError_;
    std::function<void(const RenameRecord&)> listener_;
};

}  // namespace quillow::cli
