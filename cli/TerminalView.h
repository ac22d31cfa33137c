#pragma once
// The run as a terminal shows it: a progress line on standard error when it
// is a terminal, one line per failed file, the tag question on the terminal,
// and the per-file report (-v or --json) on standard output.
#include <cstdio>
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
    bool inIsTerminal = false;
    bool errIsTerminal = false;
};

// Why a rename failed, in words, from the errno value it left.
std::string FailureReason(int error, const std::string& newName);

class TerminalView final : public RunView {
public:
    // `tagVersion` is Ask, Always1 or Always2 (the default already decided).
    TerminalView(const Options& options, TagVersionChoice tagVersion, Streams streams);

    // Every rename the engine asks for, in order, with its outcome.
    void OnRename(const RenameRecord& record);
    // After the run: reports what is still pending and ends the progress line.
    void Finish();
    int Failures() const { return failures_; }

    void SetStatusText(const std::string& text) override;
    void SetProgress(int percent) override;
    void SetStatusVisible(bool visible) override;
    void ShowError(const std::string& text, const std::string& caption) override;
    void RefuseName(const std::string& fileName, NameRefusal reason) override;
    int AskTagVersion(const std::string& fileName, const std::string& artist1,
                      const std::string& title1, const std::string& artist2,
                      const std::string& title2) override;

private:
    enum class Status { Renamed, Unchanged, Failed };
    void Report(const std::string& oldName, const std::optional<std::string>& newName,
                Status status, const std::string& error);
    void ReportPendingFailure();
    void WriteLine(std::FILE* stream, const std::string& line);
    void DrawProgress();
    void ClearProgress();
    bool ReadAnswer(std::string& answer);

    bool verbose_;
    bool json_;
    TagVersionChoice tagVersion_;
    Streams streams_;
    std::optional<RenameRecord> pendingFailure_;
    int failures_ = 0;
    std::string statusText_;
    int percent_ = 0;
    bool statusVisible_ = false;
    bool progressDrawn_ = false;
};

}  // namespace quillow::cli
