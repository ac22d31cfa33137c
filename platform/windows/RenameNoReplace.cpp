// Renaming that never replaces an existing entry, on Windows.
//
// MoveFileW without MOVEFILE_REPLACE_EXISTING fails when the new name is
// taken, in one call of the file system. A new name that differs from the
// old one only in letter case names the file itself on a case-insensitive
// volume: NTFS and FAT change the spelling in place, but some file systems
// answer success and keep the old spelling (Wine on a Linux folder does);
// there the change goes through a temporary name, each step again never
// replacing. On failure errno tells why, as the POSIX calls leave it, for
// callers that report the reason.
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/FileSystem.h"
#include "platform/NameFolding.h"
#include "platform/windows/WideText.h"

namespace quillow::platform {

namespace {

int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            return EEXIST;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
            return EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EBUSY;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
            return EINVAL;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        default:
            return EIO;
    }
}

bool Fail(int error) {
    errno = error;
    return false;
}

bool FailWithLastError() { return Fail(ErrnoOf(::GetLastError())); }

std::wstring::size_type NameStart(const std::wstring& path) {
    const auto end = path.find_last_of(L"\\/:");
    return end == std::wstring::npos ? 0 : end + 1;
}

// Same folder text, names differing in letter case only.
bool IsCaseOnlyChange(const std::wstring& from, const std::wstring& to) {
    const auto fromName = NameStart(from);
    const auto toName = NameStart(to);
    if (fromName != toName || from.compare(0, fromName, to, 0, toName) != 0) return false;
    return detail::SameNameIgnoringCase(detail::FromWide(from.substr(fromName)),
                                        detail::FromWide(to.substr(toName)));
}

// The name the directory holds for `path`, spelled as stored.
bool StoredName(const std::wstring& path, std::wstring& name) {
    WIN32_FIND_DATAW data{};
    const HANDLE find = ::FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    ::FindClose(find);
    name = data.cFileName;
    return true;
}

bool RespellThroughTemporary(const std::wstring& from, const std::wstring& to) {
    static std::atomic<unsigned> serial{0};
    const std::wstring folder = from.substr(0, NameStart(from));
    std::wstring temporary;
    bool moved = false;
    for (int attempt = 0; attempt < 100 && !moved; ++attempt) {
        temporary = folder + L".quillow-rename-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                    std::to_wstring(serial.fetch_add(1));
        if (::MoveFileW(from.c_str(), temporary.c_str())) {
            moved = true;
        } else if (::GetLastError() != ERROR_ALREADY_EXISTS && ::GetLastError() != ERROR_FILE_EXISTS) {
            return FailWithLastError();
        }
    }
    if (!moved) return Fail(EEXIST);
    if (::MoveFileW(temporary.c_str(), to.c_str())) return true;
    const DWORD error = ::GetLastError();
    ::MoveFileW(temporary.c_str(), from.c_str());
    return Fail(ErrnoOf(error));
}

}  // namespace

bool RenameNoReplace(const std::string& oldPath, const std::string& newPath) {
    if (oldPath.empty() || newPath.empty()) return Fail(ENOENT);
    // A zero byte, or bytes that are no UTF-8, would address another file.
    std::wstring from;
    std::wstring to;
    if (!detail::ToWide(oldPath, from) || !detail::ToWide(newPath, to)) return Fail(EINVAL);
    if (from == to) {
        return ::GetFileAttributesW(from.c_str()) != INVALID_FILE_ATTRIBUTES || FailWithLastError();
    }
    if (!::MoveFileW(from.c_str(), to.c_str())) return FailWithLastError();
    if (!IsCaseOnlyChange(from, to)) return true;
    std::wstring stored;
    const std::wstring wanted = to.substr(NameStart(to));
    if (!StoredName(to, stored) || stored == wanted) return true;
    return RespellThroughTemporary(to.substr(0, NameStart(to)) + stored, to);
}

}  // namespace quillow::platform
