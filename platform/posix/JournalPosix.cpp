// The state folder, a folder's identity and the folder lock on POSIX.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>

#include "platform/FolderLock.h"
#include "platform/Journal.h"

namespace quillow::platform {

// Works out the per-user state folder, names a folder by its volume and its path inside that
// volume, and holds an exclusive lock on a folder. IdentifyFolder resolves the path, finds its
// mount through FindMountOf and asks UuidByLink, then SerialOnDevice, for a volume id, falling
// back to the device number. FolderLock keeps one descriptor, and the lock lasts while that stays
// open. StateFolder creates nothing and returns an empty string when it finds no absolute home.
std::string StateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative or empty value is passed over, so the result never depends on the working
    // directory.
    if (state != nullptr && state[0] == '/') return std::string(state) + "/quillow";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const struct passwd* user = ::getpwuid(::getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') return {};
    return std::string(home) + "/.local/state/quillow";
}

namespace {

// mountinfo escapes space, tab, newline and "\" as \ooo.
std::string Unescaped(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // In "a\040b" the backslash is at 1 and 1 + 3 < 6 leaves room for three digits; 040
        // becomes a space and the loop goes on at "b".
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// root is the folder of the file system that shows at mountPoint: "/" for a whole volume,
// something deeper for a bind mount.
struct MountOf {
    std::string root;
    std::string mountPoint;
    std::string source;
};

// The mount of device `device` whose mount point holds `path` (the longest).
bool FindMountOf(dev_t device, const std::string& path, MountOf& mount) {
    std::ifstream in("/proc/self/mountinfo");
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    bool found = false;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id, parent, number, root, point;
        fields >> id >> parent >> number >> root >> point;
        if (number != wanted) continue;
        root = Unescaped(root);
        point = Unescaped(point);
        // The slash test keeps "/mnt/usb" from holding "/mnt/usb2", where path[8] is "2".
        const bool holds = point == "/" || path == point ||
                           (path.size() > point.size() && path.compare(0, point.size(), point) == 0 &&
                            path[point.size()] == '/');
        if (!holds || (found && point.size() <= mount.mountPoint.size())) continue;
        // The number of optional fields before the dash varies, so type and source are found from
        // the dash, not by counting.
        const auto dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream tail(line.substr(dash + 3));
        std::string type, source;
        tail >> type >> source;
        mount = {root, point, Unescaped(source)};
        found = true;
    }
    return found;
}

// Bytes 78 56 34 12 come out as "12345678"; leading zeros stay, so the length is always twice the
// count.
std::string Hex(const unsigned char* bytes, std::size_t count) {
    std::string text;
    char two[3];
    // Little-endian on disk: printed as the number it is.
    for (std::size_t i = count; i-- > 0;) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        text += two;
    }
    return text;
}

// The serial a FAT, exFAT or NTFS boot sector carries, or an ext2/3/4
// superblock's UUID; empty when the device cannot be read.
std::string SerialOnDevice(const std::string& device) {
    if (device.empty() || device[0] != '/') return {};
    const int fd = ::open(device.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    unsigned char sector[2048] = {};
    // One read covers both the boot sector and the ext superblock, which starts at byte 1024.
    const ssize_t got = ::pread(fd, sector, sizeof sector, 0);
    ::close(fd);
    if (got < 512) return {};
    const std::string id(reinterpret_cast<const char*>(sector) + 3, 8);
    if (id == "EXFAT   ") return "serial:exfat:" + Hex(sector + 100, 4);
    if (id == "NTFS    ") return "serial:ntfs:" + Hex(sector + 72, 8);
    // FAT32 keeps its label and serial further on than FAT12 and FAT16 do, hence two tests with
    // different offsets.
    if (std::string(reinterpret_cast<const char*>(sector) + 82, 5) == "FAT32") {
        return "serial:fat:" + Hex(sector + 67, 4);
    }
    if (std::string(reinterpret_cast<const char*>(sector) + 54, 3) == "FAT") {
        return "serial:fat:" + Hex(sector + 39, 4);
    }
    // The magic 0xEF53 is stored low byte first. The UUID ends at 104 + 16 = 120 within the
    // superblock, hence the length asked for.
    if (got >= 1024 + 120 && sector[1024 + 56] == 0x53 && sector[1024 + 57] == 0xEF) {
        std::string uuid;
        char two[3];
        // Unlike Hex, this keeps the stored byte order, which is how a UUID is written.
        for (int i = 0; i < 16; ++i) {
            std::snprintf(two, sizeof two, "%02x", sector[1024 + 104 + i]);
            uuid += two;
        }
        return "uuid:" + uuid;
    }
    return {};
}

// The UUID udev gives the device, when it does.
std::string UuidByLink(const std::string& device) {
    char resolved[PATH_MAX];
    if (device.empty() || ::realpath(device.c_str(), resolved) == nullptr) return {};
    DIR* links = ::opendir("/dev/disk/by-uuid");
    if (links == nullptr) return {};
    std::string uuid;
    while (const dirent* entry = ::readdir(links)) {
        if (entry->d_name[0] == '.') continue;
        char target[PATH_MAX];
        const std::string link = std::string("/dev/disk/by-uuid/") + entry->d_name;
        // Both sides are fully resolved, so a source that is itself a link still matches.
        if (::realpath(link.c_str(), target) != nullptr && std::string(target) == resolved) {
            uuid = std::string("uuid:") + entry->d_name;
            break;
        }
    }
    ::closedir(links);
    return uuid;
}

}  // namespace

bool IdentifyFolder(const std::string& folder, FolderIdentity& identity) {
    char resolved[PATH_MAX];
    // Both failing returns come before identity is first written, so the caller's value stays as
    // it was.
    if (::realpath(folder.empty() ? "/" : folder.c_str(), resolved) == nullptr) return false;
    struct stat st {};
    if (::stat(resolved, &st) != 0) return false;
    identity.canonicalPath = resolved;
    MountOf mount;
    if (!FindMountOf(st.st_dev, identity.canonicalPath, mount)) {
        identity.volume = "dev:" + std::to_string(major(st.st_dev)) + ":" +
                          std::to_string(minor(st.st_dev));
        identity.pathInVolume = identity.canonicalPath;
        return true;
    }
    // With mount point "/media/usb", "/media/usb/Music" loses 10 characters and leaves "/Music";
    // under "/" nothing is cut, which keeps the leading slash.
    std::string inside = identity.canonicalPath.substr(mount.mountPoint == "/" ? 0
                                                                               : mount.mountPoint.size());
    // A bind mount of "/data" at "/mnt" turns "/mnt/a" into "/data/a", the same path the volume
    // gives when mounted whole.
    if (mount.root != "/") inside = mount.root + inside;
    identity.pathInVolume = inside.empty() ? "/" : inside;
    // The link comes first because it needs no right to read the device.
    identity.volume = UuidByLink(mount.source);
    if (identity.volume.empty()) identity.volume = SerialOnDevice(mount.source);
    if (identity.volume.empty()) {
        identity.volume = "dev:" + std::to_string(major(st.st_dev)) + ":" +
                          std::to_string(minor(st.st_dev));
    }
    return true;
}

FolderLock::~FolderLock() { Release(); }

FolderLock::Result FolderLock::TryLock(const std::string& folder) {
    Release();
    // The folder itself is locked, so no lock file appears in it. Without O_CLOEXEC a program
    // started meanwhile would inherit the descriptor and could keep the lock alive.
    fd_ = ::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return Result::Failed;
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return Result::Held;
    }
    // Saved first, since close may overwrite errno.
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    return error == EWOULDBLOCK ? Result::Busy : Result::Failed;
}

void FolderLock::Release() {
    // Closing drops the lock; the reset to -1 lets TryLock and the destructor call this with
    // nothing held.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    held_ = false;
}

}  // namespace quillow::platform
