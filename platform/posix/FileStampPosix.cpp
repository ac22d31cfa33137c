#include <sys/stat.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

#include <climits>
#include <cstdlib>

#include "platform/FileStamp.h"

namespace quillow::platform {

namespace {

// Whether the file system of `path` gives the same inode number to a file
// after it is mounted again: FAT, exFAT and FUSE make them up at each mount.
bool KeepsInodes(const std::string& path) {
#ifdef __linux__
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0x4d44:      // vfat, msdos
        case 0x2011BAB0:  // exfat
        case 0x65735546:  // fuse
            return false;
        default:
            return true;
    }
#else
    (void)path;
    return false;
#endif
}

}  // namespace

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
    FileStamp stamp;
    stamp.size = static_cast<std::uint64_t>(st.st_size);
#ifdef __APPLE__
    stamp.modified = static_cast<std::int64_t>(st.st_mtimespec.tv_sec) * 1000000000 +
                     st.st_mtimespec.tv_nsec;
#else
    stamp.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#endif
    if (KeepsInodes(path)) stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    return stamp;
}

std::string CanonicalFolder(const std::string& folder) {
    char* resolved = ::realpath(folder.empty() ? "/" : folder.c_str(), nullptr);
    if (resolved == nullptr) return {};
    std::string path = resolved;
    std::free(resolved);
    return path;
}

}  // namespace quillow::platform
