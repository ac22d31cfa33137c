#pragma once
// What tells one file, and one version of it, from another: the one stamp
// of a file that the read-ahead, the journal, the log and the undo share.
#include <cstdint>
#include <optional>
#include <string>

namespace quillow::platform {

struct FileStamp {
    std::uint64_t size = 0;
    // Nanoseconds since 1970 (UTC) on every system.
    std::int64_t modifiedNs = 0;
    // The file's number on its volume (inode; Windows: the file ID) and the
    // volume's (device; Windows: the volume serial), as the system gives
    // them now; 0 when not known.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // Whether the inode number is the file's for good: FAT, exFAT and FUSE
    // make numbers up at each mount, so there it tells nothing between two
    // runs.
    bool inodeKept = false;
    // The status change time (Windows: the change time): moves with every
    // write and attribute change, even one that sets the modification time
    // back (as many tag editors do). 0 when not known.
    std::int64_t changedNs = 0;

    // The same file as recorded: a rename keeps all of this, a file written
    // or replaced since changes at least one. The inode is compared only
    // when both stamps keep one.
    bool Matches(const FileStamp& other) const {
        return size == other.size && modifiedNs == other.modifiedNs &&
               (!inodeKept || !other.inodeKept || inode == other.inode);
    }
    // The same version of the same file, to the last detail the system
    // gives: bytes read while it was this one are the file's bytes.
    bool SameVersion(const FileStamp& other) const {
        return size == other.size && modifiedNs == other.modifiedNs && device == other.device &&
               inode == other.inode && changedNs == other.changedNs;
    }
};

// The stamp of the entry at `path` itself (a link is not followed); nothing
// when there is none or it is a directory.
std::optional<FileStamp> StampOf(const std::string& path);

// Windows keeps times as 100 ns since 1601; the log written there keeps
// that form.
inline constexpr std::int64_t kFiletimeOf1970 = 116444736000000000LL;
inline std::int64_t FiletimeFromNs(std::int64_t ns) { return ns / 100 + kFiletimeOf1970; }
inline std::int64_t NsFromFiletime(std::int64_t filetime) {
    return (filetime - kFiletimeOf1970) * 100;
}

}  // namespace quillow::platform
