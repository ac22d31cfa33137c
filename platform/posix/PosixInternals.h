#pragma once
// Pieces of the POSIX implementation that the tests drive directly; not part
// of the platform interface.
#include <string>

#include "platform/FileSystem.h"
#include "platform/TestHooks.h"

namespace quillow::platform::detail {

// Whether the directory entry `name` of the open directory `dirFd`, with the
// d_type `type` that readdir reported, is listed: a regular file, a symbolic
// link by its target. DT_UNKNOWN and links are resolved with fstatat.
bool IsListedEntry(int dirFd, const char* name, unsigned char type);

// The ways of renaming without replacing, in the order they are tried: each
// is used when the file system refuses the one before it.
enum class RenameMethod {
    NoReplaceCall,  // renameat2(RENAME_NOREPLACE) or the system's equivalent
    LinkUnlink,     // link to the new name, then unlink the old one
    Placeholder,    // exclusive create of the new name, rename over only that
};

// RenameNoReplace starting at `first`, as if the file system had refused the
// methods before it.
RenameResult RenameNoReplaceFrom(const std::string& oldPath, const std::string& newPath,
                                 RenameMethod first);
RenameResult RenameNoReplaceFrom(const std::string& oldPath, const std::string& newPath,
                                 RenameMethod first, RunJournal& journal,
                                 const JournalStamp* seen = nullptr);

}  // namespace quillow::platform::detail
