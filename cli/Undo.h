#pragma once
// quillow-cli undo LOG: every rename a --log file records, taken back.
#include <string>

#include "cli/Options.h"
#include "cli/TerminalView.h"

namespace quillow::cli {

// Renames each file the log says was renamed back to its old name, newest
// first, never replacing an entry (a dry run only pretends, as a run's does).
// A rename whose completed record is missing (the process was killed during
// it) is taken back when its file is found at the new name. A file is moved
// only while its size and modification time (and inode, where logged) are
// those the log recorded; one found back at its old name already is left
// as it is. Each file's outcome goes to `view`, as a run's does, and is logged when the
// view logs.
// Returns false, with the message in `error`, when the log cannot be read,
// holds a line that is not one of its records (a cut last line is only
// noted), or names a file outside its folder; nothing is renamed then.
bool UndoFromLog(const Options& options, TerminalView& view, std::string& error);

}  // namespace quillow::cli
