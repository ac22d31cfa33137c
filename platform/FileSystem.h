#pragma once
// Stand-ins for the operating system's file-system calls that a run needs.
// Paths and names are the file system's own bytes (UTF-8 on the systems we
// serve, but any bytes are carried through unchanged).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillow::platform {

// Number of entries of `folder` whose names match "*." + extension.
// POSIX: regular files (a symbolic link by its target) whose names do not
// begin with "."; directories, hidden entries, FIFOs, sockets, devices and
// dangling links are left out. Windows: entries that are neither
// directories nor volume labels and have neither the hidden nor the system
// attribute (read-only and archive entries count). 0 when the folder cannot
// be read.
int CountFolderFiles(const std::string& folder, const std::string& extension);

// Bare names of the same kind of entries that match `mask`, in ascending
// order under the user's collation with letter case ignored; names the
// collator calls equal are ordered by their bytes. Empty when the folder
// cannot be read. `folder` is the folder text without its trailing
// separator: "" stands for the root.
std::vector<std::string> ListFolderFiles(const std::string& folder, const std::string& mask);

// The names ListFolderFiles lists, in the directory's own order, from one
// pass over the folder; false (and no names) when the folder cannot be
// read. Count and list of one run can share it.
bool ScanFolderFiles(const std::string& folder, const std::string& mask,
                     std::vector<std::string>& names);
// The same pass also notes, in `leftovers`, every entry name (hidden ones
// included) that ends with kRecoverySuffix: what an interrupted rename left.
bool ScanFolderFiles(const std::string& folder, const std::string& mask,
                     std::vector<std::string>& names, std::vector<std::string>& leftovers);

// The file-name pattern match of the platform: "*" any run, "?" any one
// character, letter case ignored (Unicode case folding; on Windows the file
// system's uppercasing). Works on code points; bytes that are not valid
// UTF-8 match only themselves.
bool MatchesMask(std::string_view name, std::string_view mask);

// Sorts names as ListFolderFiles returns them.
void SortFolderNames(std::vector<std::string>& names);

// The locale whose collation orders the names. POSIX: the ICU locale of the
// first set one of LC_ALL, LC_COLLATE and LANG without its ".codeset" and
// "@modifier" ("ru_RU.UTF-8" gives "ru_RU"); "" (ICU's root order) when none
// is set or the setting is "C" or "POSIX". Windows: the user's default
// locale ("ru-RU").
std::string CollationLocaleName();

// Why a rename ended as it did, decided where it happened.
enum class RenameStatus {
    Renamed,
    Taken,           // the new name is held by another entry
    SourceGone,      // the old name leads to nothing (any more)
    NameNotAllowed,  // the file system refuses the new name's characters or form
    NameTooLong,
    NoPermission,
    ReadOnlyFileSystem,
    Other,  // see systemCode
};

struct RenameResult {
    RenameStatus status = RenameStatus::Other;
    int systemCode =
        0;  // the errno (POSIX) or GetLastError() (Windows) value behind the status; 0 when none
    bool ok() const { return status == RenameStatus::Renamed; }
};

// Renames `oldPath` to `newPath` without ever replacing an existing entry.
// Equal paths succeed without change while the old file exists. A path
// holding a zero byte is refused (NameNotAllowed). Everything about a
// failure is in the result (errno is not part of it).
RenameResult RenameNoReplace(const std::string& oldPath, const std::string& newPath);

// Where a rename has no atomic no-replace call (FUSE exFAT and NTFS), or a
// change of letter case only must go through another name, the file passes
// through its recovery name: the new name followed by kRecoverySuffix (the
// new name cut at a character boundary when both exceed 255 bytes). A run
// killed at any instant leaves each file under its old name, its new name or
// its recovery name; a name held for it meanwhile is a placeholder file
// holding kPlaceholderContent (or, when killed while creating it, nothing).
inline constexpr std::string_view kRecoverySuffix = ".quillow-rename";
inline constexpr std::string_view kPlaceholderContent =
    "Quillow placeholder: this file holds a name while a file is renamed to it.\n";

// The recovery name for a rename to `newName` (a bare name).
std::string RecoveryName(const std::string& newName, std::size_t maxBytes = 255);

// What the next run did with one leftover of an interrupted one.
struct LeftoverRecovery {
    std::string leftover;  // the leftover's bare name
    std::string newName;   // where its file went; "" when nothing needed to move
    RenameResult result;   // Renamed when done; else why the file stays under `leftover`
};

// Puts right the leftover `name` (ending with kRecoverySuffix) of `folder`:
// a file moves, never replacing, to the name it was going to, a placeholder
// holding that name is removed first (its content checked); a placeholder or
// a second link of a file already at its new name is removed.
LeftoverRecovery RecoverLeftover(const std::string& folder, const std::string& name);

// True when `path` names an existing directory (links followed).
bool IsDirectory(const std::string& path);

}  // namespace quillow::platform
