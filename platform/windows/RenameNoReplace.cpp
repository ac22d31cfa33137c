// Renaming that never replaces an existing entry, on Windows.
//
// MoveFileW without MOVEFILE_REPLACE_EXISTING fails when the new name is
// taken, in one call of the file system; a new name that differs from the
// old one only in letter case names the file itself on a case-insensitive
// volume, and the system changes the spelling in place.
#include <windows.h>

#include "platform/FileSystem.h"
#include "platform/windows/WideText.h"

namespace quillow::platform {

bool RenameNoReplace(const std::string& oldPath, const std::string& newPath) {
    if (oldPath.empty() || newPath.empty()) return false;
    // A zero byte, or bytes that are no UTF-8, would address another file.
    std::wstring from;
    std::wstring to;
    if (!detail::ToWide(oldPath, from) || !detail::ToWide(newPath, to)) return false;
    if (from == to) return ::GetFileAttributesW(from.c_str()) != INVALID_FILE_ATTRIBUTES;
    return ::MoveFileW(from.c_str(), to.c_str()) != 0;
}

}  // namespace quillow::platform
