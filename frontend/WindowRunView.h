#pragma once
// A run as a window shows it: the status line and the gauge from the
// progress, and an error box for every file that kept its name, with its
// cause. The window provides the three operations; they stay its own.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frontend/Percent.h"
#include "engine/RunView.h"
#include "frontend/OutcomeText.h"

namespace quillow::frontend {

class WindowRunView : public RunView {
public:
    // Before each run: the folder it works on. A failure that every file of
    // it would meet gets one box and ends the run.
    void BeginRun(std::string folder) {
        runFolder_ = std::move(folder);
        folderFailed_ = false;
    }

    void ShowProgress(int done, int total) override {
        SetStatusText(StatusText(done, total));
        SetProgress(RunPercent(done, total));
    }
    void FileDone(const FileOutcome& outcome) override {
        if (folderFailed_) return;
        const std::optional<Said> folderFailure = FolderWideFailure(outcome, runFolder_);
        folderFailed_ = folderFailure.has_value();
        if (const auto box = OutcomeBox(outcome, folderFailure)) ShowError(box->text, box->caption);
    }
    // One box after the run for all the names another machine's run left.
    void UnknownLeftovers(const std::vector<std::string>& names) override {
        const ErrorBoxTexts box = UnknownLeftoversBox(names);
        ShowError(box.text, box.caption);
    }
    // The window's own stop (Esc, closing), asked after every file, or the
    // end a failure of the whole folder makes.
    bool StopRequested() const final {
        const bool asked = StopAsked();
        return asked || folderFailed_;
    }

    virtual void SetStatusText(const std::string& text) = 0;
    // Values below 0 show as 0, above 100 as 100.
    virtual void SetProgress(int percent) = 0;
    // Modal; returns when the user has dismissed it.
    virtual void ShowError(const std::string& text, const std::string& caption) = 0;
    // Asked after every file: the window paints, takes its stop keys, and
    // says whether the user asked to stop.
    virtual bool StopAsked() const { return false; }

private:
    std::string runFolder_;
    bool folderFailed_ = false;
};

}  // namespace quillow::frontend
