#pragma once
// NTFS (lowntfs-3g, ignore_case: hard links, no RENAME_NOREPLACE) and exFAT
// (exfat-fuse: neither) file systems made in an image file and mounted
// through FUSE at a folder of the test's own. Mounting needs root, /dev/fuse
// and the tools; Mount says what is missing.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace quillow::test {

// Runs a shell command; its exit status, with its output in `output`.
inline int Run(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = ::popen(("timeout 60 " + command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[512];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, got);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Under CI (CI=true) a test that needs FUSE fails when it cannot mount, so
// that a machine without FUSE cannot pass it by skipping.
inline bool FuseRequired() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

#define QUILLOW_FUSE_MISSING(what)                          \
    do {                                                    \
        if (::quillow::test::FuseRequired()) {              \
            FAIL() << what << " (needed under CI=true)";    \
        }                                                   \
        GTEST_SKIP() << what;                               \
    } while (false)

inline std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// What mounting needs in common; empty when all is there.
inline std::string MissingForFuse(const std::vector<std::string>& tools) {
    if (::geteuid() != 0) return "mounting a FUSE file system here needs root";
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return "no usable /dev/fuse";
    std::string output;
    for (const std::string& tool : tools) {
        if (Run("sh -c " + Quoted("command -v " + tool), output) != 0) {
            return tool + " is not installed";
        }
    }
    return {};
}

inline bool MakeImage(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = ::ftruncate(fd, 16 * 1024 * 1024) == 0;
    ::close(fd);
    return ok;
}

struct Ntfs {
    static constexpr const char* kName = "NTFS (lowntfs-3g, ignore_case)";
    // Makes and mounts the file system; empty on success, else the reason.
    static std::string Mount(const std::string& image, const std::string& mountPoint,
                             std::string&) {
        if (std::string missing = MissingForFuse({"mkntfs", "lowntfs-3g", "fusermount"});
            !missing.empty()) {
            return missing;
        }
        std::string output;
        if (!MakeImage(image)) return "cannot create the image file";
        if (Run("mkntfs -F -Q -q " + Quoted(image), output) != 0) return "mkntfs failed: " + output;
        if (Run("lowntfs-3g -o ignore_case " + Quoted(image) + " " + Quoted(mountPoint), output) !=
            0) {
            return "lowntfs-3g could not mount: " + output;
        }
        return {};
    }
    static void Unmount(const std::string& mountPoint, const std::string&) {
        std::string output;
        if (Run("fusermount -u " + Quoted(mountPoint), output) != 0)
            Run("umount -l " + Quoted(mountPoint), output);
    }
    // With ignore_case every name is displayed in lower case; mounted again
    // without it, the names show as they are stored.
    static std::string ShowStoredCase(const std::string& image, const std::string& mountPoint,
                                      const std::string& device) {
        Unmount(mountPoint, device);
        std::string output;
        if (Run("lowntfs-3g " + Quoted(image) + " " + Quoted(mountPoint), output) != 0) {
            return "lowntfs-3g could not mount again: " + output;
        }
        return {};
    }
};

struct Exfat {
    static constexpr const char* kName = "exFAT (exfat-fuse)";
    static std::string Mount(const std::string& image, const std::string& mountPoint,
                             std::string& device) {
        if (std::string missing =
                MissingForFuse({"mkfs.exfat", "mount.exfat-fuse", "losetup", "fusermount"});
            !missing.empty()) {
            return missing;
        }
        std::string output;
        if (!MakeImage(image)) return "cannot create the image file";
        if (Run("mkfs.exfat " + Quoted(image), output) != 0) return "mkfs.exfat failed: " + output;
        // exfat-fuse wants a block device.
        if (Run("losetup -f --show " + Quoted(image), output) != 0)
            return "no loop device: " + output;
        device = output.substr(0, output.find('\n'));
        if (Run("mount.exfat-fuse " + Quoted(device) + " " + Quoted(mountPoint), output) != 0) {
            return "exfat-fuse could not mount: " + output;
        }
        return {};
    }
    static void Unmount(const std::string& mountPoint, const std::string& device) {
        std::string output;
        if (Run("fusermount -u " + Quoted(mountPoint), output) != 0)
            Run("umount -l " + Quoted(mountPoint), output);
        if (!device.empty()) Run("losetup -d " + Quoted(device), output);
    }
    // The image attached and mounted again (a stick plugged back in: new
    // device, new inode numbers), at `mountPoint`.
    static std::string MountAgain(const std::string& image, const std::string& mountPoint,
                                  std::string& device) {
        std::string output;
        if (Run("losetup -f --show " + Quoted(image), output) != 0) {
            return "no loop device: " + output;
        }
        device = output.substr(0, output.find('\n'));
        if (Run("mount.exfat-fuse " + Quoted(device) + " " + Quoted(mountPoint), output) != 0) {
            return "exfat-fuse could not mount again: " + output;
        }
        return {};
    }
    // exFAT keeps and displays the case of each name.
    static std::string ShowStoredCase(const std::string&, const std::string&, const std::string&) {
        return {};
    }
};

// Makes an image of `FileSystem` in `folder`, mounts it at folder/mnt, calls
// `body(mountPoint)` and unmounts it; a file system that cannot be mounted
// skips the test (fails it under CI=true).
template <class FileSystem, class Body>
void OnMountedImage(const std::string& folder, Body body) {
    const std::string mountPoint = folder + "/mnt";
    ASSERT_EQ(::mkdir(mountPoint.c_str(), 0755), 0);
    std::string device;
    const std::string reason = FileSystem::Mount(folder + "/image", mountPoint, device);
    if (!reason.empty()) {
        FileSystem::Unmount(mountPoint, device);
        QUILLOW_FUSE_MISSING(FileSystem::kName << " not available: " << reason);
    }
    body(mountPoint);
    FileSystem::Unmount(mountPoint, device);
}

}  // namespace quillow::test
