// Read-only file access on POSIX systems.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64  // 64-bit sizes and offsets on 32-bit systems too
#endif

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "platform/NativeFile.h"

static_assert(sizeof(off_t) >= 8, "files over 4 GiB need a 64-bit off_t");

namespace quillow::platform::detail {

namespace {

std::int64_t Nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

FileStamp IdentityOf(const struct stat& st) {
    FileStamp id;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::uint64_t>(st.st_size < 0 ? 0 : st.st_size);
    id.modifiedNs = Nanoseconds(st.st_mtim);
    id.changedNs = Nanoseconds(st.st_ctim);
    return id;
}

#ifdef O_NOATIME
// Reading a file's tags is no use of it: its access time stays, so the
// system writes no inode for the read. Only the file's owner (or root) may
// ask that; after the first refusal the process stops asking.
std::atomic<bool> gAskNoAccessTime{true};
constexpr int kNoAccessTime = O_NOATIME;
#else
std::atomic<bool> gAskNoAccessTime{false};
constexpr int kNoAccessTime = 0;
#endif

}  // namespace

FolderBase::FolderBase(const std::string& folder) { Open(folder); }

FolderBase::~FolderBase() { Close(); }

void FolderBase::Open(const std::string& folder) { Open(folder, folder); }

void FolderBase::Open(const std::string& folder, const std::string& spelled) {
    Close();
    renameMethod = 0;
    inodesKept = -1;
    // O_PATH would do for the *at calls, but is Linux's alone.
    do {
        fd_ = ::open(spelled.empty() ? "/" : spelled.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ >= 0) folder_ = folder;
}

void FolderBase::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    folder_.clear();
}

FolderBase::At FolderBase::Locate(const std::string& path) const {
    const std::size_t n = folder_.size();
    if (fd_ >= 0 && path.size() > n + 1 && path[n] == '/' && path.compare(0, n, folder_) == 0 &&
        path.find('/', n + 1) == std::string::npos) {
        return {fd_, path.c_str() + n + 1};
    }
    return {AT_FDCWD, path.c_str()};
}

FolderBase::At FolderBase::Locate(const FolderBase* base, const std::string& path) {
    return base != nullptr ? base->Locate(path) : At{AT_FDCWD, path.c_str()};
}

bool OpenForReading(const std::string& path, NativeFile& file, FileStamp& identity,
                    bool* ofTheName, const FolderBase* base) {
    // The system takes a zero-terminated path: one with a zero byte inside
    // would address some other file.
    if (path.empty() || path.find('\0') != std::string::npos) return false;

    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer; O_NOCTTY: a terminal device must not become ours.
    // The name itself first: then the opening is also a look at what a
    // rename of the name moves. A link (ELOOP) is opened through.
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    const FolderBase::At at = FolderBase::Locate(base, path);
    const auto openName = [&](int flags) {
        int fd;
        for (;;) {
            const bool noAccessTime = gAskNoAccessTime.load(std::memory_order_relaxed);
            fd = ::openat(at.dir, at.name, flags | (noAccessTime ? kNoAccessTime : 0));
            if (fd >= 0) return fd;
            if (errno == EINTR) continue;
            if (errno != EPERM || !noAccessTime) return fd;
            gAskNoAccessTime.store(false, std::memory_order_relaxed);
        }
    };
    bool throughLink = false;
    int fd = openName(kFlags | O_NOFOLLOW);
    if (fd < 0 && errno == ELOOP) {
        throughLink = true;
        fd = openName(kFlags);
    }
    if (fd < 0) return false;

    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    file = fd;
    identity = IdentityOf(st);
    if (ofTheName != nullptr) *ofTheName = !throughLink;
    return true;
}

bool IdentityOfPath(const std::string& path, FileStamp& identity, const FolderBase* base) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    const FolderBase::At at = FolderBase::Locate(base, path);
    struct stat st {};
    // The name itself: a link is no regular file here (its turn opens what
    // it points to), so what this finds is what a rename of the name moves.
    if (::fstatat(at.dir, at.name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    identity = IdentityOf(st);
    return true;
}

std::int64_t ReadAt(NativeFile file, std::uint64_t offset, void* buffer, std::size_t count) {
    if (file < 0) return -1;
    constexpr std::uint64_t kMaxOffset = static_cast<std::uint64_t>(INT64_MAX);
    if (offset > kMaxOffset) return -1;
    if (count > static_cast<std::size_t>(SSIZE_MAX)) count = static_cast<std::size_t>(SSIZE_MAX);

    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        if (offset + done > kMaxOffset) break;
        const ssize_t n =
            ::pread(file, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;  // end of file
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t ReadAtTellingCache(NativeFile file, std::uint64_t offset, void* buffer,
                                std::size_t count, CacheAnswer& answer) {
    answer = CacheAnswer::Unknown;
#if defined(__linux__) && defined(RWF_NOWAIT)
    // A read that would have to wait for the device fails at once with
    // EAGAIN (having started the device's read); the bytes the cache holds
    // come back, a short read meaning the end of the file or a page further
    // on that is not cached.
    if (file >= 0 && offset <= static_cast<std::uint64_t>(INT64_MAX) && count > 0 &&
        count <= static_cast<std::size_t>(SSIZE_MAX)) {
        auto* out = static_cast<unsigned char*>(buffer);
        std::size_t done = 0;
        for (;;) {
            iovec part{out + done, count - done};
            const ssize_t n =
                ::preadv2(file, &part, 1, static_cast<off_t>(offset + done), RWF_NOWAIT);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                // EAGAIN: not (all) in the cache; anything else: the system
                // cannot tell, and the ordinary read decides.
                if (errno == EAGAIN) answer = CacheAnswer::NotCached;
                break;
            }
            done += static_cast<std::size_t>(n);
            if (n == 0 || done == count) {
                answer = CacheAnswer::Cached;
                return static_cast<std::int64_t>(done);
            }
        }
        const std::int64_t rest = ReadAt(file, offset + done, out + done, count - done);
        return rest < 0 ? -1 : static_cast<std::int64_t>(done) + rest;
    }
#endif
    return ReadAt(file, offset, buffer, count);
}

CacheAnswer AskWhetherCached(NativeFile file, std::uint64_t offset) {
#if defined(__linux__) && defined(RWF_NOWAIT)
    if (file < 0 || offset > static_cast<std::uint64_t>(INT64_MAX)) return CacheAnswer::Unknown;
    // cachestat (Linux 6.5) counts the cached pages of a range and reads
    // nothing. A read without waiting starts the device's read of a page
    // not cached and, when that ends before the read looks again (a busy
    // machine may not run the thread meanwhile), answers that it was cached.
    static std::atomic<bool> cachestatRefused{false};
    if (!cachestatRefused.load(std::memory_order_relaxed)) {
        struct {
            std::uint64_t offset, length;
        } range{offset, 1};
        struct {
            std::uint64_t cached, dirty, writeback, evicted, recentlyEvicted;
        } pages{};
        constexpr long kCachestat = 451;  // the same number on every architecture
        if (::syscall(kCachestat, file, &range, &pages, 0) == 0) {
            // A page past the end is never counted, and waits for nothing.
            struct stat st {};
            if (pages.cached > 0) return CacheAnswer::Cached;
            if (::fstat(file, &st) != 0) return CacheAnswer::Unknown;
            if (offset >= static_cast<std::uint64_t>(st.st_size)) return CacheAnswer::Cached;
            // The device's read starts all the same (the answer is known).
            unsigned char byte;
            iovec part{&byte, 1};
            (void)::preadv2(file, &part, 1, static_cast<off_t>(offset), RWF_NOWAIT);
            return CacheAnswer::NotCached;
        }
        if (errno == ENOSYS || errno == EPERM) cachestatRefused.store(true, std::memory_order_relaxed);
    }
    unsigned char byte;
    iovec part{&byte, 1};
    for (;;) {
        const ssize_t n = ::preadv2(file, &part, 1, static_cast<off_t>(offset), RWF_NOWAIT);
        if (n >= 0) return CacheAnswer::Cached;  // 0: past the end, nothing to wait for
        if (errno == EINTR) continue;
        return errno == EAGAIN ? CacheAnswer::NotCached : CacheAnswer::Unknown;
    }
#else
    (void)file;
    (void)offset;
    return CacheAnswer::Unknown;
#endif
}

void HintWillRead(NativeFile file, std::uint64_t offset, std::uint64_t count) {
    constexpr auto kMaxOffset = static_cast<std::uint64_t>(INT64_MAX);
    if (file < 0 || count == 0 || offset > kMaxOffset || count > kMaxOffset - offset) return;
#if defined(POSIX_FADV_WILLNEED)
    // Only advice: a system that declines it reads the bytes when asked.
    (void)::posix_fadvise(file, static_cast<off_t>(offset), static_cast<off_t>(count),
                          POSIX_FADV_WILLNEED);
#endif
}

void CloseFile(NativeFile file) {
    // Nothing was written, so a failing close loses nothing; the descriptor
    // is released either way (no retry on EINTR on Linux).
    if (file >= 0) ::close(file);
}

}  // namespace quillow::platform::detail
