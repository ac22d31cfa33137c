// The naming rules of a POSIX folder's file system: its type from statfs
// and /proc/self/mountinfo, letter case from one lookup.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <cstdio>
#include <optional>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/NamingRules.h"

namespace quillow::platform {

namespace detail {

NamingRules RulesOfType(const std::string& type, const std::string& options,
                        const std::string& bootSectorId, bool& caseKnown) {
    const auto hasOption = [&options](const char* name) {
        std::istringstream in(options);
        for (std::string option; std::getline(in, option, ',');) {
            if (option == name) return true;
        }
        return false;
    };
    caseKnown = true;
    NamingRules windows{true, true, true};
    if (type == "vfat" || type == "msdos") {
        // Linux's FAT drivers fold ASCII letters only, whatever the charset.
        windows.foldsAsciiOnly = true;
        return windows;
    }
    if (type == "exfat") return windows;
    if (type == "cifs" || type == "smb3") {
        // mapposix and mapchars carry the reserved characters in private
        // code points, so the server takes them.
        windows.windowsCharacters = !hasOption("mapposix") && !hasOption("mapchars");
        return windows;
    }
    if (type == "ntfs3" || type == "ntfs") {
        // The POSIX namespace of NTFS: any character but "/"; letter case
        // folded only with nocase.
        return NamingRules{hasOption("nocase"), false, true};
    }
    if (type == "fuseblk" || type == "fuse" || type.rfind("fuse.", 0) == 0 ||
        type.rfind("fuseblk.", 0) == 0) {
        const auto dot = type.find('.');
        const std::string driver = dot == std::string::npos ? "" : type.substr(dot + 1);
        if (bootSectorId == "EXFAT   " || bootSectorId.rfind("MSDOS", 0) == 0 ||
            bootSectorId.rfind("mkfs.fat", 0) == 0 || driver == "exfat" || driver == "vfat") {
            return windows;  // exfat-fuse and the FAT drivers: Windows rules throughout
        }
        caseKnown = false;  // ntfs-3g folds case only with ignore_case
        // ntfs-3g refuses a name of more than 255 bytes before it counts
        // UTF-16 units (which UTF-8 bytes never undercount): bytes it is.
        if (bootSectorId == "NTFS    " || driver == "ntfs" || driver == "ntfs-3g" ||
            driver == "lowntfs-3g")
            return NamingRules{false, false, false};
        if (!driver.empty() || !bootSectorId.empty()) return NamingRules{};
        // Nothing tells which file system this is: a dry run that assumed
        // POSIX rules would promise names that FAT or exFAT then refuse.
        caseKnown = true;
        windows.assumed = true;
        return windows;
    }
    caseKnown = false;  // ext4 and others may fold case per folder (casefold)
    return NamingRules{};
}

}  // namespace detail

namespace {

struct Mount {
    std::string type;
    std::string source;
    std::string options;
};

// The mountinfo line of the file system with device number `device`.
bool FindMount(dev_t device, Mount& mount) {
    std::ifstream in("/proc/self/mountinfo");
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id, parent, number;
        fields >> id >> parent >> number;
        if (number != wanted) continue;
        const auto dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream tail(line.substr(dash + 3));
        tail >> mount.type >> mount.source >> mount.options;
        return true;
    }
    return false;
}

// The 8 bytes that name the file system in its boot sector, when the source
// can be read; empty otherwise.
std::string BootSectorId(const std::string& source) {
    if (source.empty() || source[0] != '/') return {};
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    char id[8];
    const ssize_t got = ::pread(fd, id, sizeof id, 3);
    ::close(fd);
    return got == static_cast<ssize_t>(sizeof id) ? std::string(id, sizeof id) : std::string();
}

// What udev's probe of the block device `source` found, in the form of its
// boot sector's identifier; empty when udev has no record (readable by any
// user, unlike the device).
std::string UdevFileSystemId(const std::string& source) {
    struct stat st {};
    if (source.empty() || ::stat(source.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return {};
    std::ifstream in("/run/udev/data/b" + std::to_string(major(st.st_rdev)) + ":" +
                     std::to_string(minor(st.st_rdev)));
    for (std::string line; std::getline(in, line);) {
        if (line == "E:ID_FS_TYPE=exfat") return "EXFAT   ";
        if (line == "E:ID_FS_TYPE=vfat") return "MSDOS5.0";
        if (line == "E:ID_FS_TYPE=ntfs") return "NTFS    ";
        if (line.rfind("E:ID_FS_TYPE=", 0) == 0) return line.substr(13);
    }
    return {};
}

char ToggledCase(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return c;
}

// Whether the folder finds an entry under its name in the other letter
// case; unknown (no entry with a Latin letter whose other case is free).
std::optional<bool> LooksUpInOtherCase(const std::string& folder,
                                       const std::vector<std::string>& entries) {
    // A few candidates are enough (the first one with a free other case
    // decides); their other spellings are looked for among the entries in
    // one pass, not in a copy of a folder that may hold a million names.
    constexpr std::size_t kCandidates = 64;
    std::vector<std::string> candidates;  // the names in their other letter case
    for (const std::string& name : entries) {
        std::string other = name;
        for (char& c : other) c = ToggledCase(c);
        if (other == name) continue;
        candidates.push_back(std::move(other));
        if (candidates.size() == kCandidates) break;
    }
    if (candidates.empty()) return std::nullopt;
    const std::set<std::string_view> wanted(candidates.begin(), candidates.end());
    std::set<std::string_view> present;
    for (const std::string& name : entries) {
        if (wanted.count(name) != 0) present.insert(name);
    }
    const std::string folderPath = folder.empty() ? "/" : folder;
    for (const std::string& other : candidates) {
        if (present.count(other) != 0) continue;
        struct stat st {};
        if (::lstat((folderPath + "/" + other).c_str(), &st) == 0) return true;
        if (errno == ENOENT) return false;
    }
    return std::nullopt;
}

}  // namespace

namespace {

// The folder's mount, its type from statfs where /proc tells none.
Mount MountOfFolder(const std::string& path) {
    struct stat st {};
    Mount mount;
    if (::stat(path.c_str(), &st) == 0) FindMount(st.st_dev, mount);
#ifdef __linux__
    if (mount.type.empty()) {
        // No /proc: the common types by their magic numbers.
        struct statfs fs {};
        if (::statfs(path.c_str(), &fs) == 0) {
            switch (static_cast<unsigned long>(fs.f_type)) {
                case 0x4d44:
                    mount.type = "vfat";
                    break;
                case 0x2011BAB0:
                    mount.type = "exfat";
                    break;
                case 0x7366746e:
                    mount.type = "ntfs3";
                    break;
                case 0xFF534D42:
                    mount.type = "cifs";
                    break;
                case 0xFE534D42:
                    mount.type = "smb3";
                    break;
                case 0x65735546:
                    mount.type = "fuse";
                    break;
                default:
                    break;
            }
        }
    }
#endif
    return mount;
}

}  // namespace

bool RenamesInOneStep(const std::string& folder) {
    const Mount mount = MountOfFolder(folder.empty() ? "/" : folder);
    // The file systems whose Linux drivers take RENAME_NOREPLACE; FUSE
    // (exfat-fuse, ntfs-3g), NFS and SMB do not.
    static constexpr std::string_view kOneStep[] = {
        "ext2", "ext3", "ext4", "xfs", "btrfs", "tmpfs", "f2fs", "vfat", "msdos", "exfat",
        "ntfs3", "hfsplus", "bcachefs", "ubifs", "shmem", "ramfs", "jfs", "reiserfs", "nilfs2"};
    for (const std::string_view type : kOneStep) {
        if (mount.type == type) return true;
    }
    return false;
}

NamingRules FolderNamingRules(const std::string& folder, const std::vector<std::string>& entries) {
    const std::string path = folder.empty() ? "/" : folder;
    const Mount mount = MountOfFolder(path);
    const bool fuse = mount.type.rfind("fuse", 0) == 0;
    bool caseKnown = false;
    std::string bootSectorId;
    if (fuse) {
        bootSectorId = BootSectorId(mount.source);
        if (bootSectorId.empty()) bootSectorId = UdevFileSystemId(mount.source);
    }
    NamingRules rules = detail::RulesOfType(mount.type, mount.options, bootSectorId, caseKnown);
    if (!caseKnown) {
        if (const auto folds = LooksUpInOtherCase(folder, entries)) rules.foldsCase = *folds;
    }
    return rules;
}

}  // namespace quillow::platform
