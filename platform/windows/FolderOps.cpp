// The calls a rename and its recovery are made of, on Windows.
//
// MoveFileExW without MOVEFILE_REPLACE_EXISTING fails when the new name is
// taken, in one call of the file system (see kMoveFlags): the no-replace
// move every Windows volume has. Hard links (NTFS) and exclusive creates
// serve only tests that drive the later methods.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/FolderOps.h"
#include "platform/TestHooks.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WindowsInternals.h"

namespace quillow::platform {

int (*test_hooks::folderChangeHook)() = nullptr;
void (*test_hooks::beforeReplacingMove)(const std::string&, const std::string&) = nullptr;

namespace detail {

namespace {
int MoveFileExCall(const wchar_t* from, const wchar_t* to, unsigned long flags) {
    return ::MoveFileExW(from, to, flags) ? 1 : 0;
}
}  // namespace

int (*moveFileCall)(const wchar_t*, const wchar_t*, unsigned long) = MoveFileExCall;

bool MoveEntry(const std::wstring& from, const std::wstring& to) {
    return moveFileCall(from.c_str(), to.c_str(), kMoveFlags) != 0;
}

std::size_t NameStart(const std::string& path) {
    const auto end = path.find_last_of("\\/:");
    return end == std::string::npos ? 0 : end + 1;
}

namespace {

// Before every call that changes a folder: 0, or the error a test makes
// the call fail with instead.
DWORD Changing() {
    return test_hooks::folderChangeHook != nullptr
               ? static_cast<DWORD>(test_hooks::folderChangeHook())
               : 0;
}

std::uint64_t Join(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

class WindowsFolderOps final : public FolderOps {
public:
    explicit WindowsFolderOps(RenameMethod first) { method = first; }

    Entry Look(const std::string& path, RenameResult* cause) override {
        Entry entry;
        std::wstring wide;
        if (!ToWidePath(path, wide)) {
            if (cause != nullptr) *cause = {RenameStatus::NameNotAllowed, ERROR_INVALID_NAME};
            return entry;
        }
        // Opened for its attributes only, sharing everything, never through
        // a link: no other program is kept from anything meanwhile.
        const HANDLE handle = ::CreateFileW(
            wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (cause != nullptr && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
                *cause = CauseOf(static_cast<int>(error), path, path);
            }
            return entry;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
        ::CloseHandle(handle);
        if (!known) return entry;
        const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.kind = folder ? Entry::Kind::Folder : Entry::Kind::File;
        entry.regular = !folder && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        entry.links = info.nNumberOfLinks;
        entry.stamp.size = Join(info.nFileSizeHigh, info.nFileSizeLow);
        entry.stamp.modifiedNs = NsFromFiletime(static_cast<std::int64_t>(
            Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)));
        entry.stamp.device = info.dwVolumeSerialNumber;
        entry.stamp.inode = Join(info.nFileIndexHigh, info.nFileIndexLow);
        // FAT and exFAT file IDs change when the volume is mounted again.
        entry.stamp.inodeKept = false;
        return entry;
    }

    CallResult MoveNoReplace(const std::string& from, const std::string& to) override {
        if (method != RenameMethod::NoReplaceCall) return Unsupported();
        std::wstring a;
        std::wstring b;
        if (!Wide(from, to, a, b)) return Invalid(from);
        if (const DWORD injected = Changing()) return Result(injected, from, to);
        return Result(MoveEntry(a, b) ? 0 : ::GetLastError(), from, to);
    }

    CallResult Link(const std::string& from, const std::string& to) override {
        if (method > RenameMethod::LinkUnlink) return Unsupported();
        std::wstring a;
        std::wstring b;
        if (!Wide(from, to, a, b)) return Invalid(from);
        if (const DWORD injected = Changing()) return Result(injected, from, to);
        if (::CreateHardLinkW(b.c_str(), a.c_str(), nullptr)) return {};
        const DWORD error = ::GetLastError();
        if (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED) {
            method = RenameMethod::ExchangePlaceholder;
            return Unsupported();
        }
        return Result(error, from, to);
    }

    CallResult Unlink(const std::string& path) override {
        std::wstring wide;
        if (!ToWidePath(path, wide)) return Invalid(path);
        if (const DWORD injected = Changing()) return Result(injected, path, path);
        return Result(::DeleteFileW(wide.c_str()) ? 0 : ::GetLastError(), path, path);
    }

    CallResult MoveReplacing(const std::string& from, const std::string& to) override {
        std::wstring a;
        std::wstring b;
        if (!Wide(from, to, a, b)) return Invalid(from);
        if (test_hooks::beforeReplacingMove != nullptr) test_hooks::beforeReplacingMove(from, to);
        if (const DWORD injected = Changing()) return Result(injected, from, to);
        return Result(moveFileCall(a.c_str(), b.c_str(), kMoveFlags | MOVEFILE_REPLACE_EXISTING)
                          ? 0
                          : ::GetLastError(),
                      from, to);
    }

    // Windows has no call that swaps two names.
    CallResult Exchange(const std::string&, const std::string&) override {
        if (method == RenameMethod::ExchangePlaceholder) method = RenameMethod::Placeholder;
        return Unsupported();
    }

    CallResult CreatePlaceholder(const std::string& path, const std::string& content,
                                 Entry& made) override {
        std::wstring wide;
        if (!ToWidePath(path, wide)) return Invalid(path);
        if (const DWORD injected = Changing()) return Result(injected, path, path);
        const HANDLE file =
            ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return Result(::GetLastError(), path, path);
        DWORD error = Changing();
        DWORD written = 0;
        if (error == 0 && (!::WriteFile(file, content.data(), static_cast<DWORD>(content.size()),
                                        &written, nullptr) ||
                           written != content.size())) {
            error = written != content.size() && ::GetLastError() == 0 ? ERROR_DISK_FULL
                                                                       : ::GetLastError();
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (::GetFileInformationByHandle(file, &info)) {
            made.kind = Entry::Kind::File;
            made.regular = true;
            made.stamp.device = info.dwVolumeSerialNumber;
            made.stamp.inode = Join(info.nFileIndexHigh, info.nFileIndexLow);
            made.stamp.size = Join(info.nFileSizeHigh, info.nFileSizeLow);
        } else if (error == 0) {
            error = ::GetLastError();
        }
        ::CloseHandle(file);
        return Result(error, path, path);
    }

    bool HoldsPlaceholder(const std::string& path, const std::vector<std::string>& tokens) override {
        return HoldsPlaceholderOf(path, tokens);
    }

    std::string StoredName(const std::string& path) override {
        std::wstring wide;
        WIN32_FIND_DATAW data{};
        if (!ToWidePath(path, wide)) return path.substr(NameStart(path));
        const HANDLE find = ::FindFirstFileW(wide.c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return path.substr(NameStart(path));
        ::FindClose(find);
        return FromUtf16(data.cFileName);
    }

    RenameResult CauseOf(int code, const std::string& from, const std::string&) override {
        const auto error = static_cast<DWORD>(code);
        RenameStatus status = RenameStatus::Other;
        switch (error) {
            case 0:
                status = RenameStatus::Renamed;
                break;
            case ERROR_ALREADY_EXISTS:
            case ERROR_FILE_EXISTS:
                status = RenameStatus::Taken;
                break;
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND: {
                // Not found may also be the new name's folder.
                std::wstring wide;
                status = !ToWidePath(from, wide) ||
                                 ::GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES
                             ? RenameStatus::SourceGone
                             : RenameStatus::Other;
                break;
            }
            case ERROR_ACCESS_DENIED:
                status = RenameStatus::NoPermission;
                break;
            case ERROR_WRITE_PROTECT:
                status = RenameStatus::ReadOnlyFileSystem;
                break;
            case ERROR_FILENAME_EXCED_RANGE:
                status = RenameStatus::NameTooLong;
                break;
            case ERROR_INVALID_NAME:
            case ERROR_BAD_PATHNAME:
            case ERROR_DIRECTORY:
                status = RenameStatus::NameNotAllowed;
                break;
            default:
                break;
        }
        return {status, code};
    }

private:
    static CallResult Unsupported() {
        return {CallResult::Is::Unsupported, {RenameStatus::Other, ERROR_NOT_SUPPORTED}};
    }
    // A zero byte, or bytes that are no UTF-8, would address another file.
    static CallResult Invalid(const std::string&) {
        return {CallResult::Is::Failed, {RenameStatus::NameNotAllowed, ERROR_INVALID_NAME}};
    }
    static bool Wide(const std::string& from, const std::string& to, std::wstring& a,
                     std::wstring& b) {
        return ToWidePath(from, a) && ToWidePath(to, b);
    }
    CallResult Result(DWORD error, const std::string& from, const std::string& to) {
        if (error == 0) return {};
        CallResult result;
        result.is = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS
                        ? CallResult::Is::Exists
                    : error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                        ? CallResult::Is::Missing
                        : CallResult::Is::Failed;
        result.cause = CauseOf(static_cast<int>(error), from, to);
        return result;
    }
};

}  // namespace

std::unique_ptr<FolderOps> SystemFolderOps(const FolderBase*, RenameMethod first) {
    return std::make_unique<WindowsFolderOps>(first);
}

}  // namespace detail

}  // namespace quillow::platform
