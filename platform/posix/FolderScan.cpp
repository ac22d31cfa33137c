// Folder listing and directory test on POSIX systems.
#include <cerrno>
#include <climits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/NameFolding.h"
#include "platform/posix/PosixInternals.h"

namespace quillow::platform {

namespace detail {

bool IsListedEntry(int dirFd, const char* name, unsigned char type) {
#ifdef DT_UNKNOWN
    switch (type) {
        case DT_REG:
            return true;
        case DT_LNK:
        case DT_UNKNOWN:
            break;
        default:
            return false;  // directory, FIFO, socket, device
    }
#else
    (void)type;
#endif
    // Follows a link to its target; a dangling link fails here. fstatat
    // never opens the entry, so a FIFO cannot block.
    struct stat st {};
    return ::fstatat(dirFd, name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

}  // namespace detail

namespace {

// Calls onEntry for every listed name of `folder` that matches `mask`, in
// one pass over the directory. False when the folder cannot be read.
template <class OnEntry>
bool ScanFolder(const std::string& folder, std::string_view mask, OnEntry onEntry) {
    if (folder.find('\0') != std::string::npos) return false;
    const std::string path = folder.empty() ? std::string("/") : folder;
    // O_DIRECTORY refuses anything else before opening it: a FIFO named like
    // the folder cannot block.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return false;
    }
    const std::u32string foldedMask = detail::FoldedUnits(mask);
    bool ok = true;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            ok = errno == 0;
            break;
        }
        // Dot-files stand for hidden entries; "." and ".." go with them.
        if (entry->d_name[0] == '.') continue;
        const std::string_view name(entry->d_name);
        if (!detail::MatchesFoldedMask(detail::FoldedUnits(name), foldedMask)) continue;
#ifdef DT_UNKNOWN
        const unsigned char type = entry->d_type;
#else
        const unsigned char type = 0;
#endif
        if (!detail::IsListedEntry(fd, entry->d_name, type)) continue;
        onEntry(name);
    }
    ::closedir(dir);
    return ok;
}

}  // namespace

int CountFolderFiles(const std::string& folder, const std::string& extension) {
    int count = 0;
    const bool ok = ScanFolder(folder, "*." + extension, [&count](std::string_view) {
        if (count < INT_MAX) ++count;
    });
    return ok ? count : 0;
}

std::vector<std::string> ListFolderFiles(const std::string& folder, const std::string& mask) {
    std::vector<std::string> names;
    if (!ScanFolder(folder, mask, [&names](std::string_view name) { names.emplace_back(name); })) {
        return {};
    }
    SortFolderNames(names);
    return names;
}

bool IsDirectory(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace quillow::platform
