#pragma once
// What a run reports and asks: each processed file once, as a value, and its
// progress as numbers. A front end turns both into what it shows (the
// windows' status line, gauge and error boxes; quillow-cli's lines).
#include <optional>
#include <string>

#include "engine/NameRefusal.h"
#include "platform/FileSystem.h"

namespace quillow {

// What became of one file.
struct FileOutcome {
    enum class Status { Renamed, Unchanged, Failed };
    // A file an interrupted run left under its recovery name, put right (or
    // tried) by this run before it counted.
    enum class Recovery {
        None,
        Finished,  // the file went on to the name it was going to
        Removed,   // nothing needed to move: the leftover was removed
    };

    std::string oldName;
    // The name asked for; none when the engine refused to make one (or a
    // recovery had nothing to move).
    std::optional<std::string> newName;
    Status status = Status::Failed;
    // The rename's cause and system code, when a rename was asked for.
    platform::RenameResult rename;
    // Why no rename was asked for; set only then.
    std::optional<NameRefusal> refusal;
    Recovery recovery = Recovery::None;
};

class RunView {
public:
    virtual ~RunView() = default;
    // `done` files of `total` counted processed so far.
    virtual void ShowProgress(int done, int total) = 0;
    // Shows or hides the progress.
    virtual void SetStatusVisible(bool visible) = 0;
    // Each processed file (and each leftover put right) once.
    virtual void FileDone(const FileOutcome& outcome) = 0;
    // 1: name from the ID3v1 tag, 2: from the ID3v2 tag.
    virtual int AskTagVersion(const std::string& fileName, const std::string& artist1,
                              const std::string& title1, const std::string& artist2,
                              const std::string& title2) = 0;
    // Asked after each file (and after the tag question): true ends the run
    // there, the file in hand finished. A window never stops a run.
    virtual bool StopRequested() const { return false; }
};

}  // namespace quillow
