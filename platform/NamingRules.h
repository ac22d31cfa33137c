#pragma once
// The naming rules of the file system that holds a folder, learned without
// changing anything, so that a simulated run refuses what a real one would.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

namespace quillow::platform {

struct NamingRules {
    // Names that differ only in letter case are one name.
    bool foldsCase = false;
    // Control characters U+0001..U+001F and " * / : < > ? \ | are refused.
    bool windowsCharacters = false;
    // The 255 limit counts UTF-16 units (FAT, exFAT, NTFS, SMB), not bytes.
    bool utf16Length = false;
    // The file system could not be told (a FUSE mount whose device a user
    // cannot read and that names no subtype): the strictest rules, those of
    // FAT and exFAT, stand in.
    bool assumed = false;
    // Letter case is folded for ASCII letters only (Linux's vfat driver:
    // "Ария" and "ария" are two names there).
    bool foldsAsciiOnly = false;
};

// The rules of the file system that holds `folder`, whose entries are
// `entries` (their names, to look one up in another letter case). Windows:
// the rules of Windows volumes. POSIX: from the file system's type (statfs,
// and /proc/self/mountinfo for its options and source; for a FUSE file
// system the source's boot sector when it can be read), and letter case
// from looking up an entry's name in the other case. Nothing is written.
NamingRules FolderNamingRules(const std::string& folder, const std::vector<std::string>& entries);

// Whether the file system of `folder` renames without replacing in one
// call (POSIX: renameat2's RENAME_NOREPLACE, known by the file system's
// type; Windows: always). Elsewhere every rename takes two steps through a
// name of the run's own, which only a journal that records it may make.
bool RenamesInOneStep(const std::string& folder);

// The characters FAT, exFAT, NTFS and Windows refuse in a name besides the
// control characters U+0001..U+001F: one table for the checks and for the
// replacements that avoid them.
inline constexpr std::string_view kWindowsRefusedCharacters = "\"*:<>?\\|";

// The longest name the file systems we serve take, in the units of
// NameLength.
inline constexpr std::size_t kMaxNameLength = 255;

// The length of `name` as the file system counts it: UTF-16 units where
// `rules` say so, else bytes.
std::size_t NameLength(const NamingRules& rules, std::string_view name);

// What `name` breaks of `rules`: NameTooLong, NameNotAllowed, or Renamed
// when the file system takes it. An empty name, "." and ".." are not allowed.
RenameStatus CheckName(const NamingRules& rules, std::string_view name);

// A key under which names that `rules` count as one name are equal.
std::u32string NameKey(const NamingRules& rules, std::string_view name);

namespace detail {

// The rules of a file system given its type and mount facts, before letter
// case is looked up (POSIX; exposed for tests). `type` is the mountinfo
// type ("vfat", "fuseblk"), `options` its super options, `bootSectorId`
// the 8 bytes at offset 3 of the FUSE source ("EXFAT   ", "NTFS    "), or
// what udev found there, or empty. A FUSE type names its driver after a
// dot ("fuseblk.exfat") when the driver gives one. `caseKnown` is set when the type decides letter case by itself.
NamingRules RulesOfType(const std::string& type, const std::string& options,
                        const std::string& bootSectorId, bool& caseKnown);

}  // namespace detail

}  // namespace quillow::platform
