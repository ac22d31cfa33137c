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
#include "cli/RecordingFolder.h"
#include "engine/RunView.h"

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

// Why a rename failed, in words, from the errno value it left.
std::string FailureReason(int error, const std::string& newName);

enum class FileStatus { Renamed, Unchanged, Failed };

// What became of one file, as it is reported.
struct FileReport {
    std::string oldName;
    std::optional<std::string> newName;  // none when no name could be made
    FileStatus status = FileStatus::Failed;
    std::string error;  // the reason, for a failure
};

class TerminalView final : public RunView {
public:
    // `tagVersion` is Ask, Always1 or Always2 (the default already decided).
    // `folder`: the folder's absolute path, written to each log record so
    // that an undo finds the files again.
    TerminalView(const Options& options, TagVersionChoice tagVersion, Streams streams,
                 std::string folder = {});

    // Every rename the engine asks for, in order, with its outcome.
    void OnRename(const RenameRecord& record);
    // One processed file: its line on standard error (a failure), standard
    // output (-v, --json) and in the log.
    void Report(const FileReport& report);
    // After the run: reports what is still pending, ends the progress line
    // and writes the summary. `interrupted`: the run was stopped by a signal.
    void Finish(bool interrupted = false);
    int Failures() const { return failed_; }

    // Asked between files; true stops the run after the file in hand.
    void SetStopCheck(std::function<bool()> stopRequested) { stopRequested_ = std::move(stopRequested); }
    bool StopRequested() const override { return stopRequested_ && stopRequested_(); }
    // An undo reports "NEW -> OLD" lines and counts files put back.
    void SetUndo(bool undo) { undo_ = undo; }

    void SetStatusText(const std::string& text) override;
    void SetProgress(int percent) override;
    void SetStatusVisible(bool visible) override;
    void ShowError(const std::string& text, const std::string& caption) override;
    void RefuseName(const std::string& fileName, NameRefusal reason) override;
    int AskTagVersion(const std::string& fileName, const std::string& artist1,
                      const std::string& title1, const std::string& artist2,
                      const std::string& title2) override;

private:
    void ReportPendingFailure();
    std::string JsonRecord(const FileReport& report, bool withFolder) const;
    void WriteLine(std::FILE* stream, const std::string& line);
    void DrawProgress();
    void ClearProgress();
    bool ReadAnswer(std::string& answer);

    bool verbose_;
    bool json_;
    bool dryRun_;
    bool undo_ = false;
    TagVersionChoice tagVersion_;
    Streams streams_;
    std::string folder_;
    std::function<bool()> stopRequested_;
    std::optional<RenameRecord> pendingFailure_;
    int renamed_ = 0;
    int unchanged_ = 0;
    int failed_ = 0;
    std::string statusText_;
    int percent_ = 0;
    bool statusVisible_ = false;
    bool progressDrawn_ = false;
};

}  // namespace quillow::cli
