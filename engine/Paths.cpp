/*
 * Splits a path at its last folder-ending character and joins folder and name again, as text
 * alone, without asking the file system.
 */
#include "engine/Paths.h"

namespace quillow {

bool IsFolderPartEnd(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/' || c == ':';
#else
    return c == '/';
#endif
}

namespace {
std::string_view::size_type LastFolderPartEnd(std::string_view path) {
    // Counting down from the size keeps the unsigned index from wrapping; an empty path skips the
    // loop.
    for (auto i = path.size(); i > 0; --i) {
        if (IsFolderPartEnd(path[i - 1])) return i - 1;
    }
    return std::string_view::npos;
}
}  // namespace

std::string NamePart(std::string_view path) {
    const auto end = LastFolderPartEnd(path);
    return std::string(end == std::string_view::npos ? path : path.substr(end + 1));
}

std::string FolderPart(std::string_view path) {
    // For "/music/a.mp3" the end is 6: the folder part is "/music/", the name part "a.mp3".
    const auto end = LastFolderPartEnd(path);
    return end == std::string_view::npos ? std::string() : std::string(path.substr(0, end + 1));
}

bool StripTrailingSeparator(std::string& folderText) {
    if (!folderText.empty() && folderText.back() == kPathSeparator) {
        folderText.pop_back();
        return true;
    }
    return false;
}

std::string JoinFolderAndName(std::string_view folderText, std::string_view name) {
    std::string path;
    path.reserve(folderText.size() + 1 + name.size());
    path.append(folderText);
    // Added even after a trailing separator: "/music/" would give "/music//a.mp3".
    path.push_back(kPathSeparator);
    path.append(name);
    return path;
}

}  // namespace quillow
