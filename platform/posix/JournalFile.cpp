// The journal's files on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/JournalFile.h"

namespace quillow::platform::detail {

namespace {

constexpr std::uint64_t kWindowBytes = 256 * 1024;

// Opens an existing run file without following a link and without waiting
// (a FIFO named like one opens at once and is then refused).
int OpenExisting(const std::string& path, int flags) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool IsRegular(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string LastErrorText() { return std::strerror(errno); }

std::string JournalFolderOf(const std::string& stateFolder) { return stateFolder + "/journal"; }

bool MakeJournalFolder(const std::string& folder, std::string& reason) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        reason = error ? error.message() : LastErrorText();
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        reason = std::strerror(ENOTDIR);
        return false;
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        reason = LastErrorText();
        return false;
    }
    return true;
}

bool JournalFolderUsable(const std::string& folder, std::string& reason) {
    // The folder, or the nearest folder above it that is there and would
    // hold the ones to be made.
    std::string at = folder;
    struct stat st {};
    while (::stat(at.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            reason = LastErrorText();
            return false;
        }
        const std::size_t slash = at.rfind('/');
        if (slash == std::string::npos || slash == 0) {
            at = "/";
            if (::stat(at.c_str(), &st) != 0) return false;
            break;
        }
        at.resize(slash);
    }
    if (!S_ISDIR(st.st_mode)) {
        reason = std::strerror(ENOTDIR);
        return false;
    }
    if (::access(at.c_str(), W_OK | X_OK) != 0) {
        reason = LastErrorText();
        return false;
    }
    struct statvfs fs {};
    if (::statvfs(at.c_str(), &fs) == 0) {
        if ((fs.f_flag & ST_RDONLY) != 0) {
            reason = std::strerror(EROFS);
            return false;
        }
        if (fs.f_bavail == 0 && ::geteuid() != 0) {
            reason = std::strerror(ENOSPC);
            return false;
        }
    }
    return true;
}

bool ListJournalFolder(const std::string& folder, std::vector<std::string>& names,
                       std::string& reason) {
    names.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        reason = LastErrorText();
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) {
        reason = std::strerror(error);
        return false;
    }
    return true;
}

std::uint64_t RunFileSize(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)
               ? static_cast<std::uint64_t>(st.st_size)
               : 0;
}

bool RemoveRunFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool RunFileAlive(const std::string& path) {
    const int fd = OpenExisting(path, O_RDONLY);
    if (fd < 0) return false;
    const bool alive = IsRegular(fd) && ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return alive;
}

bool RunFileEndsSettled(const std::string& path) {
    const int fd = OpenExisting(path, O_RDONLY);
    if (fd < 0) return false;
    struct stat st {};
    char tail[3] = {};
    const bool settled = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 3 &&
                         ::pread(fd, tail, 3, st.st_size - 3) == 3 &&
                         std::string_view(tail, 3) == "\nE\n";
    ::close(fd);
    return settled;
}

JournalReader::~JournalReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool JournalReader::Open(const std::string& path, std::string& reason) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = OpenExisting(path, O_RDONLY);
    if (fd_ < 0) {
        reason = errno == ELOOP ? std::string("ссылка, а не файл журнала") : LastErrorText();
        return false;
    }
    if (!IsRegular(fd_)) {
        ::close(fd_);
        fd_ = -1;
        reason = "не обычный файл";
        return false;
    }
    return true;
}

std::int64_t JournalReader::ReadAt(std::uint64_t offset, char* buffer, std::size_t count) const {
    if (fd_ < 0) return -1;
    ssize_t got = 0;
    do {
        got = ::pread(fd_, buffer, count, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    return got;
}

std::int64_t JournalReader::ModifiedNs() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

JournalWriter::~JournalWriter() { Close(); }

bool JournalWriter::IsOpen() const { return fd_ >= 0; }

bool JournalWriter::Create(const std::string& path, std::string& reason) {
    Close();
    // Read and write: a mapping the lines are stored into needs both.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        reason = LastErrorText();
        return false;
    }
    // Held while the run lives, and gone with the process however it ends:
    // on an opening of its own, never the mapped one. A killed process's
    // mapping may outlive it for a while (the system tears a threaded
    // process's memory down later), and a lock on the opening it maps would
    // then tell the next run that the killed one still works. Opened for
    // writing too: where flock is made of byte-range locks (NFS), an
    // exclusive one needs that.
    lockFd_ = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (lockFd_ >= 0) (void)::flock(lockFd_, LOCK_EX | LOCK_NB);
    const std::size_t slash = path.rfind('/');
    folder_ = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    length_ = 0;
    mapping_ = true;
    entrySynced_ = false;
    return true;
}

bool JournalWriter::MapWindow() {
    UnmapWindow();
    static const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t start = length_ / page * page;
    // Reserved first: a store into a hole the disk has no room for would
    // kill the process.
    if (::posix_fallocate(fd_, static_cast<off_t>(start), static_cast<off_t>(kWindowBytes)) != 0) {
        return false;
    }
    void* window = ::mmap(nullptr, kWindowBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd_,
                          static_cast<off_t>(start));
    if (window == MAP_FAILED) return false;
    window_ = static_cast<char*>(window);
    windowStart_ = start;
    return true;
}

void JournalWriter::UnmapWindow() {
    if (window_ != nullptr) ::munmap(window_, kWindowBytes);
    window_ = nullptr;
}

bool JournalWriter::Store(std::string_view line, std::string& reason) {
    if (mapping_ && (window_ == nullptr || length_ + line.size() > windowStart_ + kWindowBytes)) {
        // A file system that cannot reserve or map (or a line longer than a
        // window) is written to plainly, from here on.
        mapping_ = MapWindow() && length_ + line.size() <= windowStart_ + kWindowBytes;
        if (!mapping_) UnmapWindow();
    }
    if (!mapping_) {
        std::size_t written = 0;
        while (written < line.size()) {
            const ssize_t got = ::pwrite(fd_, line.data() + written, line.size() - written,
                                         static_cast<off_t>(length_ + written));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                reason = got < 0 ? LastErrorText() : std::strerror(ENOSPC);
                // What was stored of the line is cut off again: a later line
                // must not follow half of this one.
                (void)::ftruncate(fd_, static_cast<off_t>(length_));
                return false;
            }
            written += static_cast<std::size_t>(got);
        }
        length_ += line.size();
        return true;
    }
    char* at = window_ + (length_ - windowStart_);
    if (line.size() > 1) std::memcpy(at, line.data(), line.size() - 1);
    // The compiler keeps the last byte's store after the others; a process
    // stops between two instructions, so what was stored before stays.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    at[line.size() - 1] = line.back();
    length_ += line.size();
    return true;
}

bool JournalWriter::Append(std::string_view lines, std::string& reason) {
    if (fd_ < 0) {
        reason = std::strerror(EBADF);
        return false;
    }
    while (!lines.empty()) {
        const std::size_t end = lines.find('\n');
        const std::size_t size = end == std::string_view::npos ? lines.size() : end + 1;
        if (!Store(lines.substr(0, size), reason)) return false;
        lines.remove_prefix(size);
    }
    return true;
}

bool JournalWriter::Sync(std::string& reason) {
    if (fd_ < 0) return false;
    const bool synced = (window_ == nullptr || ::msync(window_, kWindowBytes, MS_SYNC) == 0) &&
                        ::fdatasync(fd_) == 0;
    if (!synced) {
        reason = LastErrorText();
        return false;
    }
    if (!entrySynced_) {
        // The file's own entry in its folder, too.
        const int folder = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            entrySynced_ = ::fsync(folder) == 0;
            ::close(folder);
        }
    }
    return true;
}

void JournalWriter::Touch() {
    if (fd_ >= 0 && mapping_) (void)::futimens(fd_, nullptr);
}

void JournalWriter::Close() {
    if (fd_ >= 0) {
        UnmapWindow();
        // The space reserved beyond the lines goes; a run killed before this
        // leaves zeros there, which no line ends in.
        (void)::ftruncate(fd_, static_cast<off_t>(length_));
        ::close(fd_);
    }
    if (lockFd_ >= 0) ::close(lockFd_);
    fd_ = -1;
    lockFd_ = -1;
    window_ = nullptr;
}

}  // namespace quillow::platform::detail
