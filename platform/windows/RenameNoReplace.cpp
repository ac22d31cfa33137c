// Renaming that never replaces an existing entry, on Windows.
//
// MoveFileW without MOVEFILE_REPLACE_EXISTING fails when the new name is
// taken, in one call of the file system. A new name that differs from the
// old one only in letter case names the file itself on a case-insensitive
// volume: NTFS and FAT change the spelling in place, but some file systems
// answer success and keep the old spelling (Wine on a Linux folder does);
// there the change goes through a temporary name, each step again never
// replacing. On failure the result tells why, from GetLastError(); errno
// tells it too, as the POSIX calls leave it.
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

RenameStatus StatusOf(DWORD error, const std::wstring& from) {
    switch (error) {
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            return RenameStatus::Taken;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            // Not found may also be the new name's folder.
            return ::GetFileAttributesW(from.c_str()) == INVALID_FILE_ATTRIBUTES
                       ? RenameStatus::SourceGone
                       : RenameStatus::Other;
        case ERROR_ACCESS_DENIED:
            return RenameStatus::NoPermission;
        case ERROR_WRITE_PROTECT:
            return RenameStatus::ReadOnlyFileSystem;
        case ERROR_FILENAME_EXCED_RANGE:
            return RenameStatus::NameTooLong;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
            return RenameStatus::NameNotAllowed;
        default:
            return RenameStatus::Other;
    }
}

// The cause of a failed call on `from`; errno tells it too.
RenameResult Failed(DWORD error, const std::wstring& from) {
    const RenameResult result{StatusOf(error, from), static_cast<int>(error)};
    errno = ErrnoOf(error);
    return result;
}

RenameResult FailedWithLastError(const std::wstring& from) { return Failed(::GetLastError(), from); }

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

RenameResult RespellThroughTemporary(const std::wstring& from, const std::wstring& to) {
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
            return FailedWithLastError(from);
        }
    }
    if (!moved) return Failed(ERROR_FILE_EXISTS, from);
    if (::MoveFileW(temporary.c_str(), to.c_str())) return {RenameStatus::Renamed, 0};
    const RenameResult result = FailedWithLastError(temporary);
    ::MoveFileW(temporary.c_str(), from.c_str());
    errno = ErrnoOf(static_cast<DWORD>(result.systemCode));
    return result;
}

}  // namespace

RenameResult RenameNoReplace(const std::string& oldPath, const std::string& newPath) {
    constexpr RenameResult renamed{RenameStatus::Renamed, 0};
    if (oldPath.empty() || newPath.empty()) {
        errno = ENOENT;
        return {oldPath.empty() ? RenameStatus::SourceGone : RenameStatus::NameNotAllowed, 0};
    }
    // A zero byte, or bytes that are no UTF-8, would address another file.
    std::wstring from;
    std::wstring to;
    if (!detail::ToWide(oldPath, from) || !detail::ToWide(newPath, to)) {
        errno = EINVAL;
        return {RenameStatus::NameNotAllowed, 0};
    }
    if (from == to) {
        if (::GetFileAttributesW(from.c_str()) != INVALID_FILE_ATTRIBUTES) return renamed;
        return FailedWithLastError(from);
    }
    if (!::MoveFileW(from.c_str(), to.c_str())) return FailedWithLastError(from);
    if (!IsCaseOnlyChange(from, to)) return renamed;
    std::wstring stored;
    const std::wstring wanted = to.substr(NameStart(to));
    if (!StoredName(to, stored) || stored == wanted) return renamed;
    return RespellThroughTemporary(to.substr(0, NameStart(to)) + stored, to);
}

}  // namespace quillow::platform
