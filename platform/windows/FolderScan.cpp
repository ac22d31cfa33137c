// Folder listing and directory test on Windows.
#include <windows.h>

#include <aclapi.h>

#include <climits>

#include "platform/FileSystem.h"
#include "platform/TokenNames.h"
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
        // A name with a run token is what an interrupted rename left, never
        // a file of a run, whatever the mask: the recovery deals with it.
        if (!TokenOfName(name).empty()) {
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) onLeftover(name);
            continue;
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

namespace {

// Whether the security of the object behind `handle` grants this user
// `access`; true when the system cannot tell (a file system without
// security, a call that fails), since the rename's own answer then decides.
bool SecurityGrants(HANDLE handle, DWORD access) {
    PSECURITY_DESCRIPTOR security = nullptr;
    if (::GetSecurityInfo(handle, SE_FILE_OBJECT,
                          OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                              DACL_SECURITY_INFORMATION,
                          nullptr, nullptr, nullptr, nullptr, &security) != ERROR_SUCCESS) {
        return true;
    }
    // The user as the thread acts, else as the process does; AccessCheck
    // wants an impersonation token.
    HANDLE token = nullptr;
    if (!::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY | TOKEN_DUPLICATE, TRUE, &token) &&
        !::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &token)) {
        ::LocalFree(security);
        return true;
    }
    HANDLE impersonation = nullptr;
    bool granted = true;
    if (::DuplicateToken(token, SecurityImpersonation, &impersonation)) {
        GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                                   FILE_ALL_ACCESS};
        PRIVILEGE_SET privileges{};
        DWORD privilegesSize = sizeof(privileges);
        DWORD grantedAccess = 0;
        BOOL status = FALSE;
        if (::AccessCheck(security, impersonation, access, &mapping, &privileges, &privilegesSize,
                          &grantedAccess, &status)) {
            granted = status != FALSE;
        }
        ::CloseHandle(impersonation);
    }
    ::CloseHandle(token);
    ::LocalFree(security);
    return granted;
}

}  // namespace

// Asks the system rather than trying a name in the folder: the program
// writes nothing there but its renames. A rename in a folder needs the right
// to add a name to it (FILE_ADD_FILE), whatever the file's own rights.
namespace {

// The folder opened to read its security and its volume's flags; none when
// it cannot be.
HANDLE OpenFolderForFacts(const std::string& folder) {
    // "D:" stands for "D:\", and "" for the root of the current drive, as a
    // run's paths read them.
    const bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    std::wstring wide;
    if (folder.find('\0') != std::string::npos ||
        !detail::ToWidePath(separated ? folder : folder + "\\", wide)) {
        return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileW(wide.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool OnReadOnlyVolume(HANDLE folder) {
    DWORD volumeFlags = 0;
    return ::GetVolumeInformationByHandleW(folder, nullptr, 0, nullptr, nullptr, &volumeFlags,
                                           nullptr, 0) &&
           (volumeFlags & FILE_READ_ONLY_VOLUME) != 0;
}

}  // namespace

bool FolderWritable(const std::string& folder) {
    if (folder.find('\0') != std::string::npos) return false;
    const HANDLE handle = OpenFolderForFacts(folder);
    if (handle == INVALID_HANDLE_VALUE) return true;
    const bool writable = !OnReadOnlyVolume(handle) && SecurityGrants(handle, FILE_ADD_FILE);
    ::CloseHandle(handle);
    return writable;
}

bool FolderSearchable(const std::string& /*folder*/) { return true; }

bool FolderReachable(const std::string& folder, std::string& reason) {
    std::wstring wide;
    if (!detail::ToWidePath(folder.empty() ? std::string("\\") : folder + "\\", wide)) {
        reason = "недопустимый путь";
        return false;
    }
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        const DWORD error = attributes == INVALID_FILE_ATTRIBUTES ? ::GetLastError() : ERROR_DIRECTORY;
        reason = "код ошибки Windows " + std::to_string(error);
        return false;
    }
    return true;
}

FolderRenameFacts RenameFactsOf(const std::string& folder) {
    FolderRenameFacts facts;
    const HANDLE handle = OpenFolderForFacts(folder);
    if (handle != INVALID_HANDLE_VALUE) {
        facts.readOnly = OnReadOnlyVolume(handle);
        ::CloseHandle(handle);
    }
    facts.writable = FolderWritable(folder);
    return facts;
}

bool OwnedByAnother(const std::string&) { return false; }

bool ReadRefused(const std::string& path) {
    std::wstring wide;
    if (!detail::ToWidePath(path, wide)) return false;
    const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        ::CloseHandle(file);
        return false;
    }
    return ::GetLastError() == ERROR_ACCESS_DENIED;
}

}  // namespace quillow::platform
