// A folder's identity on Windows: its final path (links resolved, spelled
// as the volume stores it), the volume's serial and the path inside it.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/FolderIdentity.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WindowsInternals.h"

namespace quillow::platform {

namespace {

// The folder opened for its attributes only (no sharing taken away).
HANDLE OpenFolder(const std::string& folder) {
    std::wstring wide;
    // The added backslash makes "C:" name the drive's root, not the current directory on that
    // drive; an empty folder becomes the root of the current drive.
    if (!ToUtf16(folder.empty() ? std::string("\\") : folder + "\\", wide)) {
        return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::string Hex(unsigned long long value, int digits) {
    char text[24];
    // Zero-padded to a fixed width: 0x1a2b with 8 digits gives "00001a2b".
    std::snprintf(text, sizeof text, "%0*llx", digits, value);
    return text;
}

}  // namespace

bool IdentifyFolder(const std::string& folder, FolderIdentity& identity) {
    // Cleared first, so a failed call leaves an empty identity, not the caller's old one.
    identity = FolderIdentity{};
    const HANDLE handle = OpenFolder(folder);
    if (handle == INVALID_HANDLE_VALUE) return false;
    wchar_t path[32768];
    const DWORD length =
        ::GetFinalPathNameByHandleW(handle, path, 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    // On success the length leaves out the terminator; a length of 32768 or more is the size
    // needed, and path then holds no usable text.
    if (length == 0 || length >= 32768 || !known) return false;
    std::wstring canonical(path, length);
    // The UNC form is tested first because it also starts with the shorter prefix.
    if (canonical.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        canonical = L"\\\\" + canonical.substr(8);
    } else if (canonical.rfind(L"\\\\?\\", 0) == 0) {
        canonical = canonical.substr(4);
    }
    identity.canonicalPath = FromUtf16(canonical);
    wchar_t root[MAX_PATH + 1];
    // With root "C:\", "C:\a\b" leaves "a\b", stored below as "\a\b". If the volume root can't be
    // found, the whole canonical path stays in its place.
    std::wstring inside = canonical;
    if (::GetVolumePathNameW(canonical.c_str(), root, MAX_PATH + 1)) {
        const std::wstring rootText(root);
        if (inside.size() >= rootText.size()) inside = inside.substr(rootText.size());
    }
    identity.pathInVolume = "\\" + FromUtf16(inside);
    identity.volume = "serial:" + Hex(info.dwVolumeSerialNumber, 8);
    return true;
}

// Returns the final path with links resolved, or an empty string on failure. Trailing backslashes
// are trimmed only while more than three characters remain, so "C:\" keeps its own.
std::string CanonicalFolder(const std::string& folder) {
    std::wstring wide;
    if (!detail::ToWidePath(folder, wide)) return {};
    // Access 0 is enough to query the path, and a directory can't be opened without
    // FILE_FLAG_BACKUP_SEMANTICS.
    const HANDLE handle = ::CreateFileW(wide.c_str(), 0,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    std::wstring final(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(handle, final.data(),
                                               static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    // A short buffer makes the call return the size needed, so a second call follows with room for
    // it.
    if (length >= final.size()) {
        final.resize(length + 1);
        length = ::GetFinalPathNameByHandleW(handle, final.data(),
                                             static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    }
    ::CloseHandle(handle);
    // Still too long here means the path grew between the two calls.
    if (length == 0 || length >= final.size()) return {};
    final.resize(length);
    // The path as a user writes it: "\\?\C:\x" is "C:\x", "\\?\UNC\s\x" is "\\s\x".
    if (final.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        final = L"\\\\" + final.substr(8);
    } else if (final.rfind(L"\\\\?\\", 0) == 0) {
        final = final.substr(4);
    }
    while (final.size() > 3 && final.back() == L'\\') final.pop_back();
    return FromUtf16(final);
}


}  // namespace quillow::platform
