#pragma once
// What the next run does with what an interrupted run (or undo) left in a
// folder: the names with a run token its journal explains. The decision and
// the rename's own steps are written once, in platform/Recovery.cpp, over
// the system's few calls (platform/FolderOps.h); the invariants they keep
// stand at the top of that file.
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace quillow::platform {

class RunJournal;

// What the next run did with one leftover of an interrupted one.
struct LeftoverRecovery {
    std::string leftover;  // the leftover's bare name
    std::string newName;   // where its file went; "" when nothing needed to move
    RenameResult result;   // Renamed when done; else why the file stays under `leftover`
    // The file went back to the old name it had (its rename was not
    // finished); otherwise a file that moved went on to its new name.
    bool back = false;
    // A name with a run token that this machine's journal does not know (a
    // stick interrupted on another machine, or a journal lost): left alone.
    bool unknown = false;
    // The journal knows the name, but the file under it is not the one
    // recorded (written or replaced since): left alone.
    bool changed = false;
    // Of a run that is still going (another process's): not a leftover;
    // never returned.
    bool alive = false;
};

// Puts right what the earlier runs recorded in `journal` (opened on
// `folder`) left there: `leftovers` are the names with a run token that the
// folder's scan found. A file goes on, never replacing, to the name it was
// going to (or back to its old name when that is taken), a placeholder of
// ours holding that name is removed first; a placeholder or a second link of
// a file already at one of its names is removed; placeholders the journal
// says may still stand are removed. Only what the journal lists and finds
// as recorded (names, token, size, modification time) is touched; nothing
// is removed by its name after a check: it is first moved to a name of this
// run's own and checked there, and put back when it is not ours. With
// `dryRun`, only what it would do: nothing changes, nothing is written, and
// each answer is the one the real run would get after the steps before it.
std::vector<LeftoverRecovery> RecoverLeftovers(const std::string& folder,
                                               const std::vector<std::string>& leftovers,
                                               RunJournal& journal, bool dryRun = false);

}  // namespace quillow::platform
