// The journal's files on Windows.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/FileStamp.h"
#include "platform/JournalFile.h"
#include "platform/windows/WideText.h"

namespace quillow::platform::detail {

namespace {

std::wstring Wide(const std::string& path) {
    std::wstring wide;
    ToUtf16(path, wide);
    return wide;
}

std::string SystemText(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string words = length > 0 ? FromUtf16(std::wstring(text, length)) : std::string();
    if (text != nullptr) ::LocalFree(text);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) {
        words.pop_back();
    }
    if (words.empty()) words = "код ошибки Windows " + std::to_string(error);
    return words;
}

}  // namespace

std::string LastErrorText() { return SystemText(::GetLastError()); }

std::string JournalFolderOf(const std::string& stateFolder) { return stateFolder + "\\journal"; }

bool MakeJournalFolder(const std::string& folder, std::string& reason) {
    const std::size_t slash = folder.rfind('\\');
    if (slash != std::string::npos) ::CreateDirectoryW(Wide(folder.substr(0, slash)).c_str(), nullptr);
    if (!::CreateDirectoryW(Wide(folder).c_str(), nullptr) &&
        ::GetLastError() != ERROR_ALREADY_EXISTS) {
        reason = LastErrorText();
        return false;
    }
    const DWORD attributes = ::GetFileAttributesW(Wide(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        reason = LastErrorText();
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        reason = SystemText(ERROR_DIRECTORY);
        return false;
    }
    return true;
}

bool JournalFolderUsable(const std::string& folder, std::string& reason) {
    const DWORD attributes = ::GetFileAttributesW(Wide(folder).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        reason = SystemText(ERROR_DIRECTORY);
        return false;
    }
    return true;
}

bool ListJournalFolder(const std::string& folder, std::vector<std::string>& names,
                       std::string& reason) {
    names.clear();
    WIN32_FIND_DATAW data{};
    const HANDLE find = ::FindFirstFileW(Wide(folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        if (::GetLastError() == ERROR_FILE_NOT_FOUND) return true;
        reason = LastErrorText();
        return false;
    }
    do {
        if (data.cFileName[0] != L'.') names.push_back(FromUtf16(data.cFileName));
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return true;
}

std::uint64_t RunFileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return 0;
    }
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool RemoveRunFile(const std::string& path) { return ::DeleteFileW(Wide(path).c_str()) != 0; }

bool RunFileAlive(const std::string& path) {
    // A living run denies others the right to write.
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_SHARING_VIOLATION;
    ::CloseHandle(handle);
    return false;
}

bool RunFileEndsSettled(const std::string& path) {
    JournalReader reader;
    std::string reason;
    const std::uint64_t size = RunFileSize(path);
    char tail[3] = {};
    return size >= 3 && reader.Open(path, reason) && reader.ReadAt(size - 3, tail, 3) == 3 &&
           std::string_view(tail, 3) == "\nE\n";
}

JournalReader::~JournalReader() {
    if (handle_ != nullptr) ::CloseHandle(static_cast<HANDLE>(handle_));
}

bool JournalReader::Open(const std::string& path, std::string& reason) {
    if (handle_ != nullptr) ::CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
    // Not through a link or junction; a living run keeps writing meanwhile.
    const HANDLE handle = ::CreateFileW(
        Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        reason = LastErrorText();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        ::CloseHandle(handle);
        reason = "не обычный файл";
        return false;
    }
    handle_ = handle;
    return true;
}

std::int64_t JournalReader::ReadAt(std::uint64_t offset, char* buffer, std::size_t count) const {
    if (handle_ == nullptr) return -1;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const DWORD asked = count > 0x10000000 ? 0x10000000 : static_cast<DWORD>(count);
    if (!::ReadFile(static_cast<HANDLE>(handle_), buffer, asked, &got, &at)) {
        return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    }
    return static_cast<std::int64_t>(got);
}

std::int64_t JournalReader::ModifiedNs() const {
    FILETIME written{};
    if (handle_ == nullptr || !::GetFileTime(static_cast<HANDLE>(handle_), nullptr, nullptr, &written)) {
        return 0;
    }
    return NsFromFiletime(static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime));
}

JournalWriter::~JournalWriter() { Close(); }

bool JournalWriter::IsOpen() const { return fd_ >= 0; }

bool JournalWriter::Create(const std::string& path, std::string& reason) {
    Close();
    std::wstring wide;
    if (!ToUtf16(path, wide)) {
        reason = SystemText(ERROR_INVALID_NAME);
        return false;
    }
    // Others may read it, not write: that tells them the run lives.
    fd_ = ::_wsopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_APPEND | _O_BINARY,
                    _SH_DENYWR, _S_IREAD | _S_IWRITE);
    if (fd_ < 0) {
        reason = std::strerror(errno);
        return false;
    }
    length_ = 0;
    return true;
}

bool JournalWriter::Append(std::string_view lines, std::string& reason) {
    std::size_t written = 0;
    while (written < lines.size()) {
        const int got = ::_write(fd_, lines.data() + written,
                                 static_cast<unsigned>(lines.size() - written));
        if (got <= 0) {
            reason = std::strerror(got < 0 ? errno : ENOSPC);
            (void)::_chsize_s(fd_, static_cast<long long>(length_));
            return false;
        }
        written += static_cast<std::size_t>(got);
    }
    length_ += lines.size();
    return true;
}

bool JournalWriter::Sync(std::string& reason) {
    if (fd_ < 0) return false;
    if (::_commit(fd_) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

void JournalWriter::Touch() {}

void JournalWriter::Close() {
    if (fd_ >= 0) ::_close(fd_);
    fd_ = -1;
}

}  // namespace quillow::platform::detail
