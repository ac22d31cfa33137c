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
// included) that ends with a run token's mark (see TokenOfName): what an
// interrupted rename may have left.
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
    // The rename needs a name with the run's token, which only a journal
    // that records it may make, and the journal cannot be written: `detail`
    // names the journal and the system's reason.
    JournalUnavailable,
    Other,  // see systemCode
};

struct RenameResult {
    RenameStatus status = RenameStatus::Other;
    int systemCode =
        0;  // the errno (POSIX) or GetLastError() (Windows) value behind the status; 0 when none
    std::string detail{};  // JournalUnavailable: the journal and why
    // The file could go neither on nor back: it waits under this name (its
    // recovery name), which the next run puts right. Empty otherwise.
    std::string leftUnder{};
    bool ok() const { return status == RenameStatus::Renamed; }
};

class RunJournal;
struct FileStamp;

// Renames `oldPath` to `newPath` without ever replacing an existing entry.
// Equal paths succeed without change while the old file exists. A path
// holding a zero byte is refused (NameNotAllowed). Everything about a
// failure is in the result (errno is not part of it). With a journal, the
// rename is recorded there before each step and completed after it, and the
// names it makes for a moment carry the journal's run token; a rename that
// would need such a name while the journal cannot record it fails
// (JournalUnavailable). Without a journal, such names carry a token of the
// process and nothing is recorded. The run's form (with a journal, open or
// not) renames files only: a folder at `oldPath` is SourceGone.
// See platform/Recovery.h for the steps and what a killed run leaves.
RenameResult RenameNoReplace(const std::string& oldPath, const std::string& newPath);
// `seen`: the file's stamp from a look at `oldPath` itself made just now,
// which the journal records without a look of its own.
RenameResult RenameNoReplace(const std::string& oldPath, const std::string& newPath,
                             RunJournal& journal, const FileStamp* seen = nullptr);

// True when `path` names an existing directory (links followed).
bool IsDirectory(const std::string& path);

// The folder's own permissions let this process make and remove names in it.
// On Windows: its volume is not read-only and its security lets this user
// add a name to it; true when the system cannot tell.
bool FolderWritable(const std::string& folder);
// The folder's permissions let this process look its names up (POSIX: the
// search permission; always true on Windows).
bool FolderSearchable(const std::string& folder);
// The folder is still there, a folder; false with the system's reason when
// not (a stick pulled, a file system's driver ended, the folder removed).
bool FolderReachable(const std::string& folder, std::string& reason);
// What the folder's file system and permissions say of renames in it,
// learned without changing anything, so that a dry run refuses what a real
// run would meet first.
struct FolderRenameFacts {
    bool readOnly = false;  // the file system is mounted read-only
    bool writable = true;   // names may be made and removed (FolderWritable)
    // A sticky folder of another user: only this process's own files may be
    // renamed in it.
    bool ownFilesOnly = false;
};
FolderRenameFacts RenameFactsOf(const std::string& folder);
// In a folder whose facts say ownFilesOnly: the file at `path` belongs to
// another user, and so may not be renamed.
bool OwnedByAnother(const std::string& path);

// The tag readers could not open `path` because this process may not read
// it (asked only after such a failure).
bool ReadRefused(const std::string& path);

}  // namespace quillow::platform
