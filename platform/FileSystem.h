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
    Other,  // see systemCode
};

struct RenameResult {
    RenameStatus status = RenameStatus::Other;
    int systemCode =
        0;  // the errno (POSIX) or GetLastError() (Windows) value behind the status; 0 when none
    bool ok() const { return status == RenameStatus::Renamed; }
};

class RunJournal;
struct JournalStamp;

// Renames `oldPath` to `newPath` without ever replacing an existing entry.
// Equal paths succeed without change while the old file exists. A path
// holding a zero byte is refused (NameNotAllowed). Everything about a
// failure is in the result (errno is not part of it). With a journal, the
// rename is recorded there before each step and completed after it, and the
// names it makes for a moment carry the journal's run token; without one,
// they carry a token of the process and nothing is recorded. The run's
// form (with a journal, open or not) renames files only: a folder at
// `oldPath` is SourceGone.
RenameResult RenameNoReplace(const std::string& oldPath, const std::string& newPath);
// `seen`: the file's size and modification time from a look at `oldPath`
// itself made just now, which the journal records without a look of its own.
RenameResult RenameNoReplace(const std::string& oldPath, const std::string& newPath,
                             RunJournal& journal, const JournalStamp* seen = nullptr);

// Where a rename has no atomic no-replace call (FUSE exFAT and NTFS), or a
// change of letter case only must go through another name, the file passes
// through its recovery name: the new name, kRecoveryMark and the run's token
// ("Песня.mp3.quillow-rename-3f9a2c71"; the new name's stem cut at a
// character boundary when the whole would exceed 255 bytes, its extension
// kept). A run killed at any instant leaves each file under its old name,
// its new name or its recovery name; a name held for it meanwhile is a
// placeholder file holding PlaceholderContent(token) (or, when killed while
// creating it, nothing).
std::string PlaceholderContent(std::string_view token);

// The recovery name for a rename to `newName` (a bare name) by the run of `token`.
std::string RecoveryName(const std::string& newName, std::string_view token,
                         std::size_t maxBytes = 255);

// What the next run did with one leftover of an interrupted one.
struct LeftoverRecovery {
    std::string leftover;  // the leftover's bare name
    std::string newName;   // where its file went; "" when nothing needed to move
    RenameResult result;   // Renamed when done; else why the file stays under `leftover`
    // A name with a run token that this machine's journal does not know (a
    // stick interrupted on another machine, or a journal lost): left alone.
    bool unknown = false;
    // Of a run that is still going (another process's): not a leftover;
    // never returned.
    bool alive = false;
};

// Puts right what the earlier runs recorded in `journal` (opened on
// `folder`) left there: `leftovers` are the names with a run token that the
// folder's scan found. A file goes on, never replacing, to the name it was
// going to (or back to its old name when that is taken), a placeholder of
// ours holding that name is removed first; a placeholder or a second link of
// a file already at its new name is removed. Only what the journal lists
// and finds as recorded (names, token, size, modification time) is touched;
// nothing is removed by its name after a check: it is first moved to a name
// of this run's own and checked there, and put back when it is not ours.
// With `dryRun`, only what it would do: nothing changes, nothing is written.
std::vector<LeftoverRecovery> RecoverLeftovers(const std::string& folder,
                                               const std::vector<std::string>& leftovers,
                                               RunJournal& journal, bool dryRun = false);

// True when `path` names an existing directory (links followed).
bool IsDirectory(const std::string& path);

// The folder's own permissions let this process make and remove names in it.
// On Windows: its volume is not read-only and its security lets this user
// add a name to it; true when the system cannot tell.
bool FolderWritable(const std::string& folder);

}  // namespace quillow::platform
