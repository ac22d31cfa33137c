// Renaming that never replaces an existing entry, on Windows.
//
// MoveFileW without MOVEFILE_REPLACE_EXISTING fails when the new name is
// taken, in one call of the file system. A new name that differs from the
// old one only in letter case names the file itself on a case-insensitive
// volume: NTFS and FAT change the spelling in place, but some file systems
// answer success and keep the old spelling (Wine on a Linux folder does);
// there the change goes through a temporary name, each step again never
// replacing. On failure the result tells why, from GetLastError().
#include <windows.h>

#include <string>

#include "platform/FileSystem.h"
#include "platform/Leftovers.h"
#include "platform/NameFolding.h"
#include "platform/windows/WideText.h"

namespace quillow::platform {

namespace {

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

// The cause of a failed call on `from`.
RenameResult Failed(DWORD error, const std::wstring& from) {
    return {StatusOf(error, from), static_cast<int>(error)};
}

RenameResult FailedWithLastError(const std::wstring& from) {
    return Failed(::GetLastError(), from);
}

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

// Through the file's visible recovery name: killed between the two moves,
// the file is found there by the next run.
RenameResult RespellThroughTemporary(const std::wstring& from, const std::wstring& to) {
    std::wstring recovery;
    const std::string recoveryName = RecoveryName(detail::FromWide(to.substr(NameStart(to))), 255);
    if (!detail::ToWide(recoveryName, recovery)) return Failed(ERROR_INVALID_NAME, from);
    recovery = to.substr(0, NameStart(to)) + recovery;
    if (!::MoveFileW(from.c_str(), recovery.c_str())) {
        RenameResult result = FailedWithLastError(from);
        // The recovery name held by a leftover is no fault of the new name.
        if (result.status == RenameStatus::Taken) result.status = RenameStatus::Other;
        return result;
    }
    if (::MoveFileW(recovery.c_str(), to.c_str())) return {RenameStatus::Renamed, 0};
    const RenameResult result = FailedWithLastError(recovery);
    ::MoveFileW(recovery.c_str(), from.c_str());
    return result;
}

}  // namespace

RenameResult RenameNoReplace(const std::string& oldPath, const std::string& newPath) {
    constexpr RenameResult renamed{RenameStatus::Renamed, 0};
    if (oldPath.empty() || newPath.empty()) {
        return {oldPath.empty() ? RenameStatus::SourceGone : RenameStatus::NameNotAllowed, 0};
    }
    // A zero byte, or bytes that are no UTF-8, would address another file.
    std::wstring from;
    std::wstring to;
    if (!detail::ToWide(oldPath, from) || !detail::ToWide(newPath, to)) {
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

LeftoverRecovery RecoverLeftover(const std::string& folder, const std::string& name) {
    LeftoverRecovery done{name, {}, {RenameStatus::Renamed, 0}};
    if (!detail::IsRecoveryName(name) || name.find_first_of("\\/:") != std::string::npos) {
        done.result = {RenameStatus::NameNotAllowed, 0};
        return done;
    }
    const std::string leftoverPath = folder + "\\" + name;
    const std::string targetName = name.substr(0, name.size() - kRecoverySuffix.size());
    std::wstring leftover;
    std::wstring target;
    if (!detail::ToWide(leftoverPath, leftover) ||
        !detail::ToWide(folder + "\\" + targetName, target)) {
        done.result = {RenameStatus::NameNotAllowed, 0};
        return done;
    }
    const DWORD attributes = ::GetFileAttributesW(leftover.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        done.result = FailedWithLastError(leftover);
        return done;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        done.result = {RenameStatus::Other, ERROR_DIRECTORY};
        return done;
    }
    // A placeholder a POSIX run left on the same disk.
    if (detail::PlaceholderKindOf(leftoverPath) == detail::PlaceholderKind::Marked) {
        if (!::DeleteFileW(leftover.c_str())) done.result = FailedWithLastError(leftover);
        return done;
    }
    done.newName = targetName;
    const DWORD held = ::GetFileAttributesW(target.c_str());
    if (held != INVALID_FILE_ATTRIBUTES) {
        if ((held & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
            detail::PlaceholderKindOf(folder + "\\" + targetName) ==
                detail::PlaceholderKind::NotOne) {
            done.result = Failed(ERROR_FILE_EXISTS, leftover);
            return done;
        }
        if (!::DeleteFileW(target.c_str())) {
            done.result = FailedWithLastError(leftover);
            return done;
        }
    }
    if (!::MoveFileW(leftover.c_str(), target.c_str())) done.result = FailedWithLastError(leftover);
    return done;
}

}  // namespace quillow::platform
