// Folder listing and directory test on Windows.
#include <windows.h>

#include <climits>

#include "platform/FileSystem.h"
#include "platform/Journal.h"
#include "platform/NameFolding.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WindowsInternals.h"

namespace quillow::platform {

namespace detail {

bool IsListedAttributes(unsigned long attributes) {
    // 0x8 is the volume-label bit of the old directory entry; Windows no
    // longer sets it, but an entry carrying it is no file.
    constexpr unsigned long kVolumeLabel = 0x8;
    constexpr unsigned long kLeftOut =
        FILE_ATTRIBUTE_DIRECTORY | kVolumeLabel | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    return (attributes & kLeftOut) == 0;
}

}  // namespace detail

namespace {

// Calls onEntry for every listed name of `folder` that matches `mask`, in
// one pass over the directory. False when the folder cannot be searched.
//
// The search asks for every entry and the mask is matched against the long
// name here: the system's own pattern search also matches the generated
// short (8.3) names, so "*.aif" would bring in "song.aiff" through its
// short name "SONG~1.AIF", and a run from tags would then cut its extension.
template <class OnEntry, class OnLeftover>
bool ScanFolder(const std::string& folder, std::string_view mask, OnEntry onEntry,
                OnLeftover onLeftover) {
    if (folder.find('\0') != std::string::npos) return false;
    std::wstring pattern;
    // The folder text without its separator: "D:" stands for "D:\", and ""
    // for the root of the current drive, as the run's paths read them.
    if (!detail::ToWidePath(folder + "\\*", pattern)) return false;

    WIN32_FIND_DATAW data{};
    const HANDLE find = ::FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        // A drive root without entries has not even "." to find.
        return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    const std::u32string foldedMask = FoldedUnits(mask);
    bool ok = true;
    do {
        const std::string name = FromUtf16(data.cFileName);
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            !TokenOfName(name).empty()) {
            onLeftover(name);
        }
        if (!detail::IsListedAttributes(data.dwFileAttributes)) continue;
        if (!detail::MatchesFoldedMask(FoldedUnits(name), foldedMask)) continue;
        onEntry(name);
    } while (::FindNextFileW(find, &data));
    if (::GetLastError() != ERROR_NO_MORE_FILES) ok = false;
    ::FindClose(find);
    return ok;
}

}  // namespace

bool ScanFolderFiles(const std::string& folder, const std::string& mask,
                     std::vector<std::string>& names) {
    std::vector<std::string> leftovers;
    return ScanFolderFiles(folder, mask, names, leftovers);
}

bool ScanFolderFiles(const std::string& folder, const std::string& mask,
                     std::vector<std::string>& names, std::vector<std::string>& leftovers) {
    names.clear();
    leftovers.clear();
    if (!ScanFolder(
            folder, mask, [&names](const std::string& name) { names.push_back(name); },
            [&leftovers](const std::string& name) { leftovers.push_back(name); })) {
        names.clear();
        leftovers.clear();
        return false;
    }
    return true;
}

bool IsDirectory(const std::string& path) {
    std::wstring wide;
    if (path.empty() || !detail::ToWidePath(path, wide)) return false;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace quillow::platform
