/*
 * Turns what lstat reports of a file into a FileStamp and judges by file system type whether its
 * inode number lasts beyond one mount. StampOf does both for a path, while StampOfStat takes that
 * judgement from its caller.
 */
#include <sys/stat.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

#include <climits>
#include <cstdlib>

#include "platform/FileStamp.h"
#include "platform/posix/PosixInternals.h"

namespace quillow::platform {

namespace detail {

FileStamp StampOfStat(const struct stat& st, bool inodeKept) {
    FileStamp stamp;
    // A negative size becomes 0, since the unsigned cast would make it huge.
    stamp.size = static_cast<std::uint64_t>(st.st_size < 0 ? 0 : st.st_size);
#ifdef __APPLE__
    stamp.modifiedNs = static_cast<std::int64_t>(st.st_mtimespec.tv_sec) * 1000000000 +
                       st.st_mtimespec.tv_nsec;
    stamp.changedNs = static_cast<std::int64_t>(st.st_ctimespec.tv_sec) * 1000000000 +
                      st.st_ctimespec.tv_nsec;
#else
    // Seconds are widened before multiplying, so a 32-bit time_t cannot overflow: 2 s and 5 ns
    // give 2000000005.
    stamp.modifiedNs =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
#endif
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.inodeKept = inodeKept;
    return stamp;
}

}  // namespace detail

namespace detail {

namespace {

// FAT, exFAT and FUSE make inode numbers up at each mount.
bool KeepsInodesOfType(unsigned long type) {
    switch (type) {
        case 0x4d44:      // vfat, msdos
        case 0x2011BAB0:  // exfat
        case 0x65735546:  // fuse
            return false;
        // A type not listed counts as keeping its inode numbers.
        default:
            return true;
    }
}

}  // namespace

bool KeepsInodes(const std::string& path) {
#ifdef __linux__
    struct statfs fs {};
    // A failed call also answers false, so an unknown file system never vouches for its inodes.
    return ::statfs(path.c_str(), &fs) == 0 &&
           KeepsInodesOfType(static_cast<unsigned long>(fs.f_type));
#else
    (void)path;
    return false;
#endif
}

bool KeepsInodesOfFolder(int dirFd) {
#ifdef __linux__
    struct statfs fs {};
    return ::fstatfs(dirFd, &fs) == 0 && KeepsInodesOfType(static_cast<unsigned long>(fs.f_type));
#else
    (void)dirFd;
    return false;
#endif
}

}  // namespace detail

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat st {};
    // lstat stamps a symbolic link itself, not its target; a folder or a failed call gives no
    // stamp.
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
    return detail::StampOfStat(st, detail::KeepsInodes(path));
}

}  // namespace quillow::platform
