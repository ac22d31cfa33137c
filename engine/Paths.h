#pragma once
// Name part and folder part of a path, and the folder text rule of the start
// button. On Linux "/" is the separator; on Windows "\", "/" and ":" end the
// folder part.
#include <string>
#include <string_view>

namespace quillow {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// True for the characters that end the folder part of a path.
bool IsFolderPartEnd(char c);

// Everything after the last separator (the whole path when there is none).
std::string NamePart(std::string_view path);
// Everything up to and including the last separator ("" when there is none).
std::string FolderPart(std::string_view path);

// The start button's rule: one trailing separator is removed, so "/music/"
// becomes "/music" and the root "/" becomes "" (paths then read "/name").
// Returns true when the text was changed.
bool StripTrailingSeparator(std::string& folderText);

// Full path of a listed name: folder text, separator, name.
std::string JoinFolderAndName(std::string_view folderText, std::string_view name);

}  // namespace quillow
