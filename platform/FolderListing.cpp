// Count and sorted list over the system's folder scan.
#include <climits>

#include "platform/FileSystem.h"

namespace quillow::platform {

// An unreadable folder counts as 0, just like an empty one.
int CountFolderFiles(const std::string& folder, const std::string& extension) {
    std::vector<std::string> names;
    if (!ScanFolderFiles(folder, "*." + extension, names)) return 0;
    // Clamped, since a larger count would not fit the int returned.
    return names.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX
                                                            : static_cast<int>(names.size());
}

// The scan gives the directory's own order, so the names are sorted before they are returned.
std::vector<std::string> ListFolderFiles(const std::string& folder, const std::string& mask) {
    std::vector<std::string> names;
    if (!ScanFolderFiles(folder, mask, names)) return {};
    SortFolderNames(names);
    return names;
}

}  // namespace quillow::platform
