#pragma once
// quillow-cli undo: the renames a --log file records, or the last run the
// journal records for a folder, taken back.
#include <optional>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "cli/TerminalView.h"
#include "platform/FileStamp.h"
#include "platform/JournalFormat.h"

namespace quillow::cli {

// One rename to take back: the file goes from `newName` to `oldName`.
struct UndoRename {
    std::string folder;
    std::string oldName;
    std::string newName;
    // Its completed record was read; a pending one alone means the process
    // ended during the rename, which may or may not have happened.
    bool complete = false;
    // Dropped: its completed record says it failed.
    bool failed = false;
    std::optional<platform::FileStamp> stamp;
};

// The renames an undo takes back, oldest first.
struct UndoPlan {
    std::vector<UndoRename> renames;
    // A file found back at its old name already is reported as unchanged
    // (a log tells renames that happened; the journal's completed steps
    // include renames taken back by the run itself).
    bool reportBackAlready = true;
    // Each folder the renames are in, once, sorted.
    std::vector<std::string> Folders() const;
};

// Reads the log `options.undoLog`. Returns false, with the message in
// `error`, when the log cannot be read, holds a line that is not one of its
// records (a cut last line is only told in `notes`), or names a file
// outside its folder.
bool ReadUndoLog(const Options& options, UndoPlan& plan, std::vector<std::string>& notes,
                 std::string& error);

// The renames of the newest run the journal in `stateFolder` records for
// `folder` (an absolute path with its links resolved); false when it records
// none. Only what the run itself renamed is taken: not its putting right of
// an earlier run's leftovers. The run files that could not be used on the
// way go to `problems`, to be reported.
bool ReadLastJournalRun(const std::string& folder, const std::string& stateFolder,
                        UndoPlan& plan, std::vector<platform::JournalProblem>* problems = nullptr);

// Renames each file back to its old name, newest first, never replacing an
// entry (a dry run only pretends, as a run's does). A rename whose completed
// record is missing is taken back when its file is found at the new name.
// A file is moved only while its size and modification time (and inode,
// where recorded) are those recorded. Each file's outcome goes to `view`, as
// a run's does, and is logged when the view logs. Returns how many files it
// moved or failed to move (those already back not counted).
int TakeBack(const Options& options, TerminalView& view, const UndoPlan& plan);

}  // namespace quillow::cli
