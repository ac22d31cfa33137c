#pragma once
// A run as a window shows it: the status line and the gauge from the
// progress, and an error box for every file that kept its name. The window
// provides the three operations; they stay its own.
#include <string>
#include <vector>

#include "engine/Percent.h"
#include "engine/RunView.h"
#include "frontend/OutcomeText.h"

namespace quillow::frontend {

class WindowRunView : public RunView {
public:
    void ShowProgress(int done, int total) override {
        SetStatusText(StatusText(done, total));
        SetProgress(RunPercent(done, total));
    }
    void FileDone(const FileOutcome& outcome) override {
        if (const auto box = OutcomeBox(outcome)) ShowError(box->text, box->caption);
    }
    // One box after the run for all the names another machine's run left.
    void UnknownLeftovers(const std::vector<std::string>& names) override {
        const ErrorBoxTexts box = UnknownLeftoversBox(names);
        ShowError(box.text, box.caption);
    }

    virtual void SetStatusText(const std::string& text) = 0;
    // Values below 0 show as 0, above 100 as 100.
    virtual void SetProgress(int percent) = 0;
    // Modal; returns when the user has dismissed it.
    virtual void ShowError(const std::string& text, const std::string& caption) = 0;
};

}  // namespace quillow::frontend
