#pragma once
// The three file-system operations a run uses, behind an interface so that a
// run can also be made against a simulated folder.
#include <string>
#include <vector>

namespace quillow {

class FolderAccess {
public:
    virtual ~FolderAccess() = default;
    virtual int CountFolderFiles(const std::string& folder, const std::string& extension) = 0;
    virtual std::vector<std::string> ListFolderFiles(const std::string& folder,
                                                     const std::string& mask) = 0;
    virtual bool RenameNoReplace(const std::string& oldPath, const std::string& newPath) = 0;
};

// The real file system, through the platform layer.
class DiskFolderAccess : public FolderAccess {
public:
    int CountFolderFiles(const std::string& folder, const std::string& extension) override;
    std::vector<std::string> ListFolderFiles(const std::string& folder,
                                             const std::string& mask) override;
    bool RenameNoReplace(const std::string& oldPath, const std::string& newPath) override;
};

}  // namespace quillow
