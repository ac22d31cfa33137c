#pragma once
// What tells one file from another between a rename and its undo, and the
// one spelling of a folder's path.
#include <cstdint>
#include <optional>
#include <string>

namespace quillow::platform {

// A rename keeps all of these; a file written or replaced since changes at
// least one.
struct FileStamp {
    std::uint64_t size = 0;
    // POSIX: nanoseconds since 1970; Windows: the last-write FILETIME.
    std::int64_t modified = 0;
    // The inode number, only where the file system keeps it across mounts
    // (not FAT, exFAT or FUSE, whose numbers are made at each mount).
    std::optional<std::uint64_t> inode;

    // Equal, the inode compared only when both carry one.
    bool Matches(const FileStamp& other) const {
        return size == other.size && modified == other.modified &&
               (!inode || !other.inode || *inode == *other.inode);
    }
};

// The stamp of the entry at `path` itself (a link is not followed); nothing
// when there is none or it is a directory.
std::optional<FileStamp> StampOf(const std::string& path);

// The absolute path of `folder` with every link resolved (realpath,
// GetFinalPathNameByHandle) and no trailing separator; empty when the
// folder cannot be reached.
std::string CanonicalFolder(const std::string& folder);

}  // namespace quillow::platform
