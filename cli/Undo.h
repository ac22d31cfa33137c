#pragma once
// quillow-cli undo LOG: every rename a --log file records, taken back.
#include <string>

#include "cli/Options.h"
#include "cli/TerminalView.h"

namespace quillow::cli {

// Renames each file the log says was renamed back to its old name, newest
// first, never replacing an entry (a dry run only pretends, as a run's does).
// Each file's outcome goes to `view`, as a run's does. Returns false, with the message in
// `error`, when the log cannot be read or holds a line that is not one of
// its records; nothing is renamed then.
bool UndoFromLog(const Options& options, TerminalView& view, std::string& error);

}  // namespace quillow::cli
