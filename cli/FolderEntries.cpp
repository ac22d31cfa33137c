/*
 * Lists folders and makes their paths absolute, with names passed as byte strings: UTF-8 on
 * Windows, the native bytes elsewhere. Both conversions go through PathFromBytes and Bytes, which
 * must stay inverse to each other. Errors come back as results, not as filesystem exceptions.
 */
#include "cli/FolderEntries.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <system_error>

namespace quillow::cli {

namespace {

std::string Bytes(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.native();
#endif
}

}  // namespace

std::filesystem::path PathFromBytes(const std::string& bytes) {
#ifdef _WIN32
    return std::filesystem::path(std::u8string(bytes.begin(), bytes.end()));
#else
    return std::filesystem::path(bytes);
#endif
}

// Appends to names without clearing it. If the listing fails midway, it returns false and the
// names already read stay in the vector.
bool ReadFolderEntries(const std::string& folder, std::vector<std::string>& names) {
    std::error_code error;
    std::filesystem::directory_iterator entry(PathFromBytes(folder), error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        names.push_back(Bytes(entry->path().filename()));
    }
    return !error;
}

bool CanReadFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entry(PathFromBytes(folder), error);
    return !error;
}

std::string AbsoluteFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(PathFromBytes(folder), error);
    // Without an absolute form, the folder is still normalised as given.
    if (error) path = PathFromBytes(folder);
    std::string text = Bytes(path.lexically_normal());
    // "/music/" and "/music/." name the folder as "/music" does; the root
    // keeps its separator.
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\') &&
           !(text.size() == 3 && text[1] == ':')) {
        // The loop stops at one character for "/" and at three for a drive root such as "C:\".
        text.pop_back();
    }
    return text;
}

}  // namespace quillow::cli
