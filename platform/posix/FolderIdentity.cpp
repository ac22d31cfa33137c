// A folder's identity on POSIX systems: its path resolved, the volume that
// holds it (from /proc/self/mountinfo and the volume's own serial) and its
// path inside the volume, spelled as the volume stores it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "platform/FolderIdentity.h"
#include "platform/NameFolding.h"
#include "platform/NamingRules.h"

namespace quillow::platform {

namespace {

// mountinfo escapes space, tab, newline and "\" as \ooo.
std::string Unescaped(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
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

struct MountOf {
    std::string root;
    std::string mountPoint;
    std::string source;
    std::string type;
    std::string options;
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
        const bool holds = point == "/" || path == point ||
                           (path.size() > point.size() && path.compare(0, point.size(), point) == 0 &&
                            path[point.size()] == '/');
        if (!holds || (found && point.size() <= mount.mountPoint.size())) continue;
        const auto dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream tail(line.substr(dash + 3));
        std::string type, source, options;
        tail >> type >> source >> options;
        mount = {root, point, Unescaped(source), type, options};
        found = true;
    }
    return found;
}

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
    const ssize_t got = ::pread(fd, sector, sizeof sector, 0);
    ::close(fd);
    if (got < 512) return {};
    const std::string id(reinterpret_cast<const char*>(sector) + 3, 8);
    if (id == "EXFAT   ") return "serial:exfat:" + Hex(sector + 100, 4);
    if (id == "NTFS    ") return "serial:ntfs:" + Hex(sector + 72, 8);
    if (std::string(reinterpret_cast<const char*>(sector) + 82, 5) == "FAT32") {
        return "serial:fat:" + Hex(sector + 67, 4);
    }
    if (std::string(reinterpret_cast<const char*>(sector) + 54, 3) == "FAT") {
        return "serial:fat:" + Hex(sector + 39, 4);
    }
    if (got >= 1024 + 120 && sector[1024 + 56] == 0x53 && sector[1024 + 57] == 0xEF) {
        std::string uuid;
        char two[3];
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
        if (::realpath(link.c_str(), target) != nullptr && std::string(target) == resolved) {
            uuid = std::string("uuid:") + entry->d_name;
            break;
        }
    }
    ::closedir(links);
    return uuid;
}


// Whether names on the mount may be one name in two letter cases: by its
// type where that tells, else by looking the folder's own name up in the
// other case (ext4 folds case only in folders made so).
bool MayFoldCase(const MountOf& mount, const std::string& path) {
    bool caseKnown = false;
    const NamingRules rules = detail::RulesOfType(mount.type, mount.options, {}, caseKnown);
    if (caseKnown) return rules.foldsCase;
    const auto slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 >= path.size()) return false;
    std::string other = path;
    bool toggled = false;
    for (std::size_t i = slash + 1; i < other.size(); ++i) {
        char& c = other[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
            toggled = true;
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
            toggled = true;
        }
    }
    if (!toggled) return false;
    struct stat a {};
    struct stat b {};
    return ::stat(path.c_str(), &a) == 0 && ::stat(other.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The entry of `folder` that `name` reaches: `name` itself when the folder
// lists it so, else the one entry that differs from it in letter case only.
std::string StoredSpelling(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
    if (dir == nullptr) return name;
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view listed(entry->d_name);
        if (listed == name) {
            found = name;
            break;
        }
        if (found.empty() && SameNameIgnoringCase(listed, name)) found = listed;
    }
    ::closedir(dir);
    return found.empty() ? name : found;
}

// The volume of the last folder identified: a run asks for its folder's
// identity for the lock, the journal and its report within a few
// milliseconds, and finding the volume means reading /proc/self/mountinfo,
// udev's links and perhaps the device. Kept for two seconds, for the same
// path of the same device: a stick plugged in later may get the device
// number of one taken out.
struct VolumeOf {
    bool mounted = false;  // the mount was found
    MountOf mount;
    std::string volume;
};
struct KnownVolume {
    std::string resolved;
    dev_t device = 0;
    std::chrono::steady_clock::time_point when;
    VolumeOf volume;
};
std::mutex knownLock;
std::optional<KnownVolume> known;

VolumeOf FindVolume(dev_t device, const std::string& resolved) {
    const auto now = std::chrono::steady_clock::now();
    {
        const std::lock_guard<std::mutex> held(knownLock);
        if (known && known->resolved == resolved && known->device == device &&
            now - known->when < std::chrono::seconds(2)) {
            return known->volume;
        }
    }
    VolumeOf found;
    found.mounted = FindMountOf(device, resolved, found.mount);
    if (found.mounted) {
        found.volume = UuidByLink(found.mount.source);
        if (found.volume.empty()) found.volume = SerialOnDevice(found.mount.source);
    }
    const std::lock_guard<std::mutex> held(knownLock);
    known = KnownVolume{resolved, device, now, found};
    return found;
}

}  // namespace

bool IdentifyFolder(const std::string& folder, FolderIdentity& identity) {
    identity = FolderIdentity{};
    char resolved[PATH_MAX];
    if (folder.find('\0') != std::string::npos ||
        ::realpath(folder.empty() ? "/" : folder.c_str(), resolved) == nullptr) {
        return false;
    }
    struct stat st {};
    if (::stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    identity.canonicalPath = resolved;
    const auto deviceNumber = [&st] {
        return "dev:" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    };
    const VolumeOf volume = FindVolume(st.st_dev, identity.canonicalPath);
    if (!volume.mounted) {
        identity.volume = deviceNumber();
        identity.pathInVolume = identity.canonicalPath;
        return true;
    }
    const MountOf& mount = volume.mount;
    const std::size_t insideAt = mount.mountPoint == "/" ? 0 : mount.mountPoint.size();
    std::string inside = identity.canonicalPath.substr(insideAt);
    identity.volume = volume.volume.empty() ? deviceNumber() : volume.volume;
    const auto inVolume = [&mount](const std::string& path) {
        const std::string joined = mount.root != "/" ? mount.root + path : path;
        return joined.empty() ? std::string("/") : joined;
    };
    const std::string asTyped = inVolume(inside);
    if (!inside.empty() && MayFoldCase(mount, identity.canonicalPath)) {
        // realpath keeps the letter case it was given: each step of the path
        // inside the volume takes the spelling its folder lists.
        std::string spelled = identity.canonicalPath.substr(0, insideAt);
        std::size_t at = 1;
        while (at <= inside.size()) {
            const std::size_t slash = std::min(inside.find('/', at), inside.size());
            const std::string name = inside.substr(at, slash - at);
            spelled += "/" + StoredSpelling(spelled.empty() ? "/" : spelled, name);
            at = slash + 1;
        }
        identity.canonicalPath = spelled;
        inside = spelled.substr(insideAt);
    }
    identity.pathInVolume = inVolume(inside);
    if (asTyped != identity.pathInVolume) {
        identity.legacyKey = FolderKeyOf(identity.volume, asTyped);
    }
    return true;
}

std::string CanonicalFolder(const std::string& folder) {
    FolderIdentity identity;
    return IdentifyFolder(folder, identity) ? identity.canonicalPath : std::string();
}

}  // namespace quillow::platform
