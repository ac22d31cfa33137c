#pragma once
// Paths of the command line as the standard library takes them, and a
// folder's entries.
#include <filesystem>
#include <string>
#include <vector>

namespace quillow::cli {

// The path of UTF-8 bytes (Windows) or of raw bytes (POSIX).
std::filesystem::path PathFromBytes(const std::string& bytes);

// Names of every entry of the folder, of any kind; false when the folder
// cannot be read.
bool ReadFolderEntries(const std::string& folder, std::vector<std::string>& names);

// The folder can be opened and its first entry read.
bool CanReadFolder(const std::string& folder);

// The absolute form of `folder` without its trailing separator, in bytes.
std::string AbsoluteFolder(const std::string& folder);

}  // namespace quillow::cli
