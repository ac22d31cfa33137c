// Folder listing and directory test on POSIX systems.
#include <cerrno>
#include <climits>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/TokenNames.h"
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

// The usual mask "*." + extension with an extension of ASCII characters and
// no wildcard: then a name whose last bytes are ASCII matches exactly when
// they equal ".extension" but for ASCII letter case, since ASCII characters
// fold only among themselves. Names that end in other bytes take the full
// comparison (a Kelvin sign folds to "k").
class SuffixMask {
public:
    explicit SuffixMask(std::string_view mask) {
        if (mask.size() < 2 || mask[0] != '*' || mask[1] != '.') return;
        for (const char c : mask.substr(1)) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x80 || c == '*' || c == '?') return;
        }
        suffix_ = Lower(mask.substr(1));
        usable_ = true;
    }

    // 1 match, 0 no match, -1 undecided (take the full comparison).
    int Match(std::string_view name) const {
        if (!usable_) return -1;
        if (name.size() < suffix_.size()) return 0;  // fewer code points than the suffix
        const std::string_view tail = name.substr(name.size() - suffix_.size());
        for (std::size_t i = 0; i < tail.size(); ++i) {
            const auto byte = static_cast<unsigned char>(tail[i]);
            if (byte >= 0x80) return -1;
            if (LowerAscii(tail[i]) != suffix_[i]) return 0;
        }
        return 1;
    }

private:
    static char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
    static std::string Lower(std::string_view text) {
        std::string out(text);
        for (char& c : out) c = LowerAscii(c);
        return out;
    }

    bool usable_ = false;
    std::string suffix_;
};

// Calls onEntry for every listed name of `folder` that matches `mask`, in
// one pass over the directory. False when the folder cannot be read.
template <class OnEntry, class OnLeftover>
bool ScanFolder(const std::string& folder, std::string_view mask, OnEntry onEntry,
                OnLeftover onLeftover) {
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
    const std::u32string foldedMask = FoldedUnits(mask);
    const SuffixMask suffixMask(mask);
    bool ok = true;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            ok = errno == 0;
            break;
        }
        const std::string_view name(entry->d_name);
        // A name with a run token is what an interrupted rename left, never
        // a file of a run, whatever the mask: the recovery deals with it.
        if (!TokenOfName(name).empty()) {
#ifdef DT_DIR
            if (entry->d_type != DT_DIR) onLeftover(name);
#else
            onLeftover(name);
#endif
            continue;
        }
        // Dot-files stand for hidden entries; "." and ".." go with them.
        if (entry->d_name[0] == '.') continue;
        const int quick = suffixMask.Match(name);
        if (quick == 0) continue;
        if (quick < 0 && !detail::MatchesFoldedMask(FoldedUnits(name), foldedMask))
            continue;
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

bool ScanFolderFiles(const std::string& folder, const std::string& mask,
                     std::vector<std::string>& names) {
    std::vector<std::string> leftovers;
    return ScanFolderFiles(folder, mask, names, leftovers);
}

bool ScanFolderFiles(const std::string& folder, const std::string& mask,
                     std::vector<std::string>& names, std::vector<std::string>& leftovers) {
    names.clear();
    leftovers.clear();
    if (!ScanFolder(
            folder, mask, [&names](std::string_view name) { names.emplace_back(name); },
            [&leftovers](std::string_view name) { leftovers.emplace_back(name); })) {
        names.clear();
        leftovers.clear();
        return false;
    }
    return true;
}

bool IsDirectory(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FolderWritable(const std::string& folder) {
    if (folder.find('\0') != std::string::npos) return false;
    return ::access(folder.empty() ? "/" : folder.c_str(), W_OK | X_OK) == 0;
}

bool FolderSearchable(const std::string& folder) {
    if (folder.find('\0') != std::string::npos) return false;
    return ::access(folder.empty() ? "/" : folder.c_str(), X_OK) == 0;
}

bool FolderReachable(const std::string& folder, std::string& reason) {
    struct stat st {};
    if (folder.find('\0') != std::string::npos) {
        reason = std::strerror(EINVAL);
        return false;
    }
    if (::stat(folder.empty() ? "/" : folder.c_str(), &st) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        reason = std::strerror(ENOTDIR);
        return false;
    }
    return true;
}

FolderRenameFacts RenameFactsOf(const std::string& folder) {
    FolderRenameFacts facts;
    const std::string path = folder.empty() ? "/" : folder;
    if (folder.find('\0') != std::string::npos) return facts;
    struct statvfs fs {};
    facts.readOnly = ::statvfs(path.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0;
    facts.writable = FolderWritable(folder);
    struct stat st {};
    // Root may rename anything; the folder's owner anything in it.
    facts.ownFilesOnly = ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_ISVTX) != 0 &&
                         ::geteuid() != 0 && st.st_uid != ::geteuid();
    return facts;
}

bool OwnedByAnother(const std::string& path) {
    struct stat st {};
    return path.find('\0') == std::string::npos && ::lstat(path.c_str(), &st) == 0 &&
           st.st_uid != ::geteuid();
}

bool ReadRefused(const std::string& path) {
    if (path.find('\0') != std::string::npos) return false;
    return ::access(path.c_str(), R_OK) != 0 && errno == EACCES;
}

}  // namespace quillow::platform
