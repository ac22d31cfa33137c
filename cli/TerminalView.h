#pragma once
// The run as a terminal shows it: a progress line on standard error when it
// is a terminal, one line per failed file, the tag question on the terminal,
// the per-file report (-v or --json) on standard output, the log, and the
// summary at the end.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "cli/Options.h"
#include "engine/RunView.h"
#include "platform/FileStamp.h"

namespace quillow::cli {

struct Streams {
    std::FILE* in = stdin;
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    // Where the tag question is shown: standard error, or the terminal
    // itself when standard error goes elsewhere while the answer comes from
    // the terminal (so that the question is seen).
    std::FILE* question = stderr;
    std::FILE* log = nullptr;  // --log, when given
    bool inIsTerminal = false;
    bool outIsTerminal = false;
    bool errIsTerminal = false;
    bool questionIsTerminal = false;
};

// Why a rename failed, in words, from its cause.
std::string FailureReason(const platform::RenameResult& result, const std::string& newName);

// Why the engine made no new name, in words.
std::string RefusalReason(NameRefusal refusal);

enum class FileStatus { Renamed, Unchanged, Failed };

// What became of one file, as it is reported.
struct FileReport {
    std::string oldName;
    std::optional<std::string> newName;  // none when no name could be made
    FileStatus status = FileStatus::Failed;
    std::string error;  // the reason, for a failure
    std::optional<TagKind> tag;  // from tags: the tag that named the file
};

class TerminalView final : public RunView {
public:
    // `tagVersion` is Ask, Always1 or Always2 (the default already decided).
    // `folder`: the folder's absolute path, written to each log record so
    // that an undo finds the files again.
    TerminalView(const Options& options, TagVersionChoice tagVersion, Streams streams,
                 std::string folder = {});

    // One processed file: its line on standard error (a failure), standard
    // output (-v, --json) and in the log.
    void Report(const FileReport& report);
    // A line of its own on standard error, such as a note about the log.
    void Note(const std::string& text);
    // The folder the next log records name (an undo works on the folders
    // its log names).
    void SetFolder(std::string folder) { folder_ = std::move(folder); }
    // After the run: ends the progress line and writes the summary. `interrupted`: the run was
    // stopped by a signal.
    void Finish(bool interrupted = false);
    int Failures() const { return failed_; }

    // Asked between files; true stops the run after the file in hand.
    void SetStopCheck(std::function<bool()> stopRequested) {
        stopRequested_ = std::move(stopRequested);
    }
    bool StopRequested() const override { return stopRequested_ && stopRequested_(); }
    // An undo reports "NEW -> OLD" lines and counts files put back.
    void SetUndo(bool undo) { undo_ = undo; }
    // A dry run that could not tell the folder's file system says, after its
    // summary, that it judged names by the strictest rules.
    void SetRulesAssumed(bool assumed) { rulesAssumed_ = assumed; }

    void SetStatusText(const std::string& text) override;
    void SetProgress(int percent) override;
    void SetStatusVisible(bool visible) override;
    // The error box is left out: each file is reported from its outcome.
    void ShowError(const std::string& /*text*/, const std::string& /*caption*/) override {}
    // Writes the log's "pending" record of the rename, with the file's size
    // and modification time, and flushes it: a process killed during the
    // rename leaves a log that still tells where the file went.
    void RenameStarting(const std::string& oldPath, const std::string& newPath) override;
    void FileDone(const FileOutcome& outcome) override;
    int AskTagVersion(const std::string& fileName, const std::string& artist1,
                      const std::string& title1, const std::string& artist2,
                      const std::string& title2, const TagRoles& roles) override;
    void LeftoverRecovered(const platform::LeftoverRecovery& recovery) override;
    void UnknownLeftovers(const std::vector<std::string>& names) override;

private:
    // `forTerminal`: what a terminal would hide is written as "\uXXXX".
    std::string JsonRecord(const FileReport& report, bool withFolder,
                           bool forTerminal = false) const;
    void WriteLog(const std::string& record);
    void WriteLine(std::FILE* stream, const std::string& line);
    void DrawProgress();
    void ClearProgress();
    bool ReadAnswer(std::string& answer);

    bool verbose_;
    bool json_;
    bool dryRun_;
    bool fromTags_;  // a run from tags: each record says which tag named the file
    bool undo_ = false;
    bool rulesAssumed_ = false;
    TagVersionChoice tagVersion_;
    Streams streams_;
    std::string folder_;
    // The stamp of the file whose rename started, for its completed record.
    std::optional<platform::FileStamp> startedStamp_;
    std::function<bool()> stopRequested_;
    int renamed_ = 0;
    int unchanged_ = 0;
    int failed_ = 0;
    std::string statusText_;
    int percent_ = 0;
    bool statusVisible_ = false;
    bool progressDrawn_ = false;
};

}  // namespace quillow::cli
