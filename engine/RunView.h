#pragma once
// What a run reports and asks: each processed file once, as a value, and its
// progress as numbers. A front end turns both into what it shows (the
// windows' status line, gauge and error boxes; quillow-cli's lines).
#include <optional>
#include <string>
#include <vector>

#include "engine/NameOptions.h"
#include "engine/NameRefusal.h"
#include "platform/FileSystem.h"
#include "platform/JournalFormat.h"
#include "tags/FileTags.h"

namespace quillow {

// A failure that every file of the folder would meet: said once, for the
// folder, and the run ends there.
struct FolderFailure {
    enum class Cause {
        ReadOnly,            // the file system is read-only
        NotWritable,         // the folder's permissions forbid making and removing names
        NotSearchable,       // the folder's permissions forbid looking its names up
        Vanished,            // the folder is gone (a stick pulled, a file system's driver ended)
        JournalUnavailable,  // every rename here needs the journal, which cannot be written
    };
    Cause cause = Cause::NotWritable;
    // JournalUnavailable: the journal and the system's reason; Vanished:
    // the system's reason.
    std::string detail;
};

// What became of one file.
struct FileOutcome {
    enum class Status { Renamed, Unchanged, Failed };
    // A file an interrupted run left under its recovery name, put right (or
    // tried) by this run before it counted.
    enum class Recovery {
        None,
        Finished,  // the file went on to the name it was going to
        Back,      // the file went back to the name it had
        Removed,   // nothing needed to move: the leftover was removed
    };

    std::string oldName;
    // The name asked for; none when the engine refused to make one (or a
    // recovery had nothing to move).
    std::optional<std::string> newName;
    Status status = Status::Failed;
    // The rename's cause and system code, when a rename was asked for.
    platform::RenameResult rename{};
    // Why no rename was asked for; set only then.
    std::optional<NameRefusal> refusal{};
    // From tags: the tag the new name came from; none when no tag named the
    // file (and in a transliteration).
    std::optional<tags::TagKind> tag{};
    Recovery recovery = Recovery::None;
    // Set on the file whose failure every file of the folder would meet:
    // the run ends after it, and the views say the folder's cause instead.
    std::optional<FolderFailure> folderFailure{};
    // What the run's name options changed in the new name.
    NameChanges changes{};
};

// The two tags a question is between: the kinds in the version-1 and
// version-2 roles, and whether the file is an MP3 with its two ID3 tags
// (whose question keeps its own wording).
struct TagRoles {
    tags::TagKind version1 = tags::TagKind::Id3v1;
    tags::TagKind version2 = tags::TagKind::Id3v2;
    bool mp3 = true;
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
    // 1: name from the tag in the version-1 role (ID3v1 for an MP3), 2: from
    // the one in the version-2 role (ID3v2); `roles` says which tags they are.
    virtual int AskTagVersion(const std::string& fileName, const std::string& artist1,
                              const std::string& title1, const std::string& artist2,
                              const std::string& title2, const TagRoles& roles) = 0;
    // Asked after each file (and after the tag question, and now and then
    // while a run over every audio file picks them out): true ends the run
    // there, the file in hand finished.
    virtual bool StopRequested() const { return false; }
    // The run does not start: every rename in the folder would fail so
    // (a journal that cannot be written where each rename needs it).
    virtual void RunRefused(const FolderFailure& failure) { (void)failure; }
    // The run goes on unrecorded (told once, before the files): the journal
    // cannot be written, so nothing of it can be undone, and a rename that
    // needs a name of the run's own fails. `reason` names the journal and why.
    virtual void RunNotRecorded(const std::string& reason) { (void)reason; }
    // Run files of the journal that could not be used (told once, before
    // the files): nothing they say was acted on.
    virtual void JournalProblems(const std::vector<platform::JournalProblem>& problems) {
        (void)problems;
    }
    // Names carrying a run token that this machine's journal does not know
    // (a run interrupted elsewhere): left alone, nothing tried on them, so
    // they are no file's outcome; told once, after the run.
    virtual void UnknownLeftovers(const std::vector<std::string>& names) = 0;
};

}  // namespace quillow
