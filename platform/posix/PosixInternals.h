#pragma once
// Pieces of the POSIX implementation that the tests drive directly; not part
// of the platform interface.
#include <string>

#include <sys/stat.h>

#include "platform/FileStamp.h"
#include "platform/FileSystem.h"
#include "platform/FolderOps.h"
#include "platform/TestHooks.h"

namespace quillow::platform::detail {

// Whether the directory entry `name` of the open directory `dirFd`, with the
// d_type `type` that readdir reported, is listed: a regular file, a symbolic
// link by its target. DT_UNKNOWN and links are resolved with fstatat.
bool IsListedEntry(int dirFd, const char* name, unsigned char type);

// The stamp of what `st` describes; `inodeKept`: its file system keeps
// inode numbers across mounts.
FileStamp StampOfStat(const struct stat& st, bool inodeKept);
// Whether the file system of `path` (of the open folder `dirFd`) keeps
// inode numbers across mounts: FAT, exFAT and FUSE make them up at each.
bool KeepsInodes(const std::string& path);
bool KeepsInodesOfFolder(int dirFd);

}  // namespace quillow::platform::detail
