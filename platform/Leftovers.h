#pragma once
// Pieces shared by the systems' renames and recoveries; not part of the
// platform interface.
#include <string>
#include <string_view>

namespace quillow::platform::detail {

// A name ending with kRecoverySuffix (and holding more than it).
bool IsRecoveryName(std::string_view name);

enum class PlaceholderKind {
    Marked,  // exactly kPlaceholderContent
    Empty,   // a placeholder killed before its mark was written, or any empty file
    NotOne,  // anything else, or unreadable
};
// What the regular file at `path` is as a placeholder.
PlaceholderKind PlaceholderKindOf(const std::string& path);

}  // namespace quillow::platform::detail
