#pragma once
// What a run shows and asks: provided by the main window and the tag
// version dialog, or by any other front end.
#include <optional>
#include <string>
#include <vector>

#include "engine/NameRefusal.h"
#include "platform/FileSystem.h"
#include "tags/FileTags.h"

namespace quillow {

// What became of one processed file.
struct FileOutcome {
    enum class Result { Renamed, Unchanged, Failed };
    std::string oldName;
    // The name asked for; none when the engine refused to make one.
    std::optional<std::string> newName;
    Result result = Result::Failed;
    // The rename's cause and system code, when a rename was asked for.
    platform::RenameResult rename;
    // Why no rename was asked for; set only then.
    std::optional<NameRefusal> refusal;
    // From tags: the tag the new name came from; none when no tag named the
    // file (and in a transliteration).
    std::optional<TagKind> tag;
};

// The two tags a question is between: the kinds in the version-1 and
// version-2 roles, and whether the file is an MP3 with its two ID3 tags
// (whose question keeps its own wording).
struct TagRoles {
    TagKind version1 = TagKind::Id3v1;
    TagKind version2 = TagKind::Id3v2;
    bool mp3 = true;
};

class RunView {
public:
    virtual ~RunView() = default;
    virtual void SetStatusText(const std::string& text) = 0;
    // Values below 0 show as 0, above 100 as 100.
    virtual void SetProgress(int percent) = 0;
    virtual void SetStatusVisible(bool visible) = 0;
    // Modal; returns when the user has dismissed it.
    virtual void ShowError(const std::string& text, const std::string& caption) = 0;
    // A new name that was not attempted. By default the error box of a
    // failed rename; a front end may tell the reason instead.
    virtual void RefuseName(const std::string& fileName, NameRefusal reason);
    // 1: name from the tag in the version-1 role (ID3v1 for an MP3), 2: from
    // the one in the version-2 role (ID3v2); `roles` says which tags they are.
    virtual int AskTagVersion(const std::string& fileName, const std::string& artist1,
                              const std::string& title1, const std::string& artist2,
                              const std::string& title2, const TagRoles& roles) = 0;
    // Right before the file at `oldPath` is renamed to `newPath`, so that a
    // record of the rename can be written before it happens.
    virtual void RenameStarting(const std::string& oldPath, const std::string& newPath) {
        (void)oldPath;
        (void)newPath;
    }
    // Each processed file's outcome, once, after its error box if any. The
    // windows show the boxes and ignore it; a terminal reports from it.
    virtual void FileDone(const FileOutcome& /*outcome*/) {}
    // Asked after each file (and after the tag question): true ends the run
    // there, the file in hand finished. A window never stops a run.
    virtual bool StopRequested() const { return false; }
    // A leftover of an interrupted run, put right (or not) before the run
    // counted; a failed one is shown by ShowError too. Nothing by default.
    virtual void LeftoverRecovered(const platform::LeftoverRecovery& recovery) { (void)recovery; }
    // Names carrying a run token that this machine's journal does not know
    // (a run interrupted elsewhere): left alone, told once, after the run. By
    // default one error box listing them.
    virtual void UnknownLeftovers(const std::vector<std::string>& names);
};

}  // namespace quillow
