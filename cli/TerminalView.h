#pragma once
// The run as a terminal shows it: a progress line on standard error when it
// is a terminal, one line per failed file, the tag question on the terminal,
// the per-file report (-v or --json) on standard output, the log, and the
// summary at the end.
#include <cstdio>
#include <functional>
#include <string>

#include <optional>

#include "cli/Options.h"
#include "engine/RunView.h"
#include "frontend/OutcomeText.h"
#include "platform/FileStamp.h"
#include "platform/JournalFormat.h"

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
    // The terminal of standard error obeys escape sequences (a Windows
    // console without virtual-terminal processing does not: the progress
    // line is then cleared with spaces).
    bool errTakesEscapes = true;
};

class TerminalView final : public RunView {
public:
    // `tagVersion` is Ask, Always1 or Always2 (the default already decided).
    // `folder`: the folder's absolute path, written to each log record so
    // that an undo finds the files again.
    TerminalView(const Options& options, TagVersionChoice tagVersion, Streams streams,
                 std::string folder = {});

    // A line of its own on standard error, such as a note about the log.
    void Note(const std::string& text);
    // The folder the next log records name (an undo works on the folders
    // its log names).
    void SetFolder(std::string folder) { folder_ = std::move(folder); }
    // After the run: ends the progress line, says when no file matched, and
    // writes the summary. `interrupted`: the run was stopped by a signal.
    void Finish(bool interrupted = false);
    int Failures() const { return failed_; }

    // Asked between files; true stops the run after the file in hand.
    void SetStopCheck(std::function<bool()> stopRequested) {
        stopRequested_ = std::move(stopRequested);
    }
    bool StopRequested() const override { return stopRequested_ && stopRequested_(); }
    // The run stopped at, or before, a failure of the whole folder.
    bool FolderFailed() const { return folderFailed_ || refused_; }
    // An undo reports "NEW -> OLD" lines and counts files put back.
    void SetUndo(bool undo) { undo_ = undo; }
    // A dry run that could not tell the folder's file system says, after its
    // summary, that it judged names by the strictest rules.
    void SetRulesAssumed(bool assumed) { rulesAssumed_ = assumed; }

    // The undo's questions can be asked: the answer comes from a terminal,
    // where the question is seen.
    bool CanAsk() const { return streams_.inIsTerminal && streams_.questionIsTerminal; }
    // Shows `text` (a line, may be empty) and `question` where questions go
    // and reads the answer: true for yes ("д", "да", "y", "yes"), false for
    // anything else, an empty answer or no more input.
    bool Confirm(const std::string& text, const std::string& question);

    void ShowProgress(int done, int total) override;
    void SetStatusVisible(bool visible) override;
    // A step the run's journal announces, right before it is taken: for a
    // rename of the run's own, the log's "pending" record with the file's
    // stamp as the journal records it, flushed, so that a process killed
    // during the rename leaves a log that still tells where the file went.
    void Announced(const platform::JournalStep& step);
    // The run does not start: one line for the folder.
    void RunRefused(const FolderFailure& failure) override;
    void JournalProblems(const std::vector<platform::JournalProblem>& problems) override;
    void RunNotRecorded(const std::string& reason) override;
    // One processed file: its line on standard error (a failure), standard
    // output (-v, --json) and in the log; a leftover put right, its line on
    // standard error.
    void FileDone(const FileOutcome& outcome) override;
    int AskTagVersion(const std::string& fileName, const std::string& artist1,
                      const std::string& title1, const std::string& artist2,
                      const std::string& title2, const TagRoles& roles) override;
    void UnknownLeftovers(const std::vector<std::string>& names) override;

private:
    // `forTerminal`: what a terminal would hide is written as "\uXXXX".
    std::string JsonRecord(const FileOutcome& outcome, bool withFolder,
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
    std::string extension_;
    bool audio_ = false;
    // The file whose rename was announced last and its stamp, for its
    // completed record.
    std::string startedName_;
    std::optional<platform::FileStamp> startedStamp_;
    std::function<bool()> stopRequested_;
    int renamed_ = 0;
    int unchanged_ = 0;
    int failed_ = 0;
    int done_ = 0;  // files processed, as the progress counts them
    int total_ = 0;
    bool statusVisible_ = false;
    bool progressDrawn_ = false;
    std::size_t progressColumns_ = 0;  // of the progress line drawn last
    bool folderFailed_ = false;  // the run ended at a failure of the whole folder
    bool refused_ = false;       // the run did not start
};

}  // namespace quillow::cli
