#include "engine/FolderAccess.h"
#include "platform/FileSystem.h"

namespace quillow {

int DiskFolderAccess::CountFolderFiles(const std::string& folder, const std::string& extension) {
    return platform::CountFolderFiles(folder, extension);
}

std::vector<std::string> DiskFolderAccess::ListFolderFiles(const std::string& folder,
                                                           const std::string& mask) {
    return platform::ListFolderFiles(folder, mask);
}

bool DiskFolderAccess::RenameNoReplace(const std::string& oldPath, const std::string& newPath) {
    // The list holds files only; a listed name that has become a folder since
    // the listing is no longer the file the run was given, and is left alone.
    if (platform::IsDirectory(oldPath)) return false;
    return platform::RenameNoReplace(oldPath, newPath);
}

}  // namespace quillow
