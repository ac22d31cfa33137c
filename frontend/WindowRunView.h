#pragma once
// A run as a window shows it: the status line and the gauge from the
// progress, and an error box for every file that kept its name, with its
// cause. The window provides the operations that show; the run itself,
// from the start button on, is the same for every window and lives here.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/FolderAccess.h"
#include "engine/RunView.h"
#include "frontend/OutcomeText.h"
#include "frontend/Percent.h"
#include "frontend/WindowRules.h"

namespace quillow::frontend {

class WindowRunView : public RunView {
public:
    // The run the start button starts, over `folder` as FolderForRun gives
    // it: the engine over `access`, the folder held against every other run
    // (another run on it gets the busy box instead), and a counter that
    // stays showing "Файлов:  0/0" when no file matched. The answer "apply
    // to all files" holds for this run alone. An error escaping the run
    // reaches the caller, the run then over. A run that matched no file
    // says so in the status note.
    void StartRun(FolderAccess& access, const std::string& folder, const FileSelection& files,
                  RunMode mode);
    // True from StartRun's start to its return.
    bool Running() const { return running_; }
    // The folder box's text changed: the status line of the last run shows
    // while the text names that run's folder (after the trailing separator
    // rule; letter case ignored on Windows), and hides otherwise.
    void FollowFolderText(const std::string& folderText);

    // Before each run: the folder it works on. A failure that every file of
    // it would meet gets one box and ends the run.
    void BeginRun(std::string folder) {
        runFolder_ = std::move(folder);
        folderFailed_ = false;
        refused_ = false;
    }

    void ShowProgress(int done, int total) override {
        done_ = done;
        SetStatusText(StatusText(done, total));
        SetProgress(RunPercent(done, total));
    }
    void FileDone(const FileOutcome& outcome) override;
    // One box for a run that does not start.
    void RunRefused(const FolderFailure& failure) override;
    // One box before the files of a run that goes on unrecorded.
    void RunNotRecorded(const std::string& reason) override;
    // One box for the run files of the journal that could not be used.
    void JournalProblems(const std::vector<platform::JournalProblem>& problems) override;
    // One box after the run for all the names another machine's run left.
    void UnknownLeftovers(const std::vector<std::string>& names) override;
    // The window's own stop (Esc, closing), asked after every file, or the
    // end a failure of the whole folder makes.
    bool StopRequested() const final {
        const bool asked = StopAsked();
        return asked || folderFailed_;
    }
    // The question, unless "apply to all files" answered it earlier in the run.
    int AskTagVersion(const std::string& fileName, const std::string& artist1,
                      const std::string& title1, const std::string& artist2,
                      const std::string& title2, const TagRoles& roles) override;

    virtual void SetStatusText(const std::string& text) = 0;
    // The line above the status text; empty shows none. It shows and hides
    // with the status text. A view without that line shows nothing of it.
    virtual void SetStatusNote(const std::string& text) { (void)text; }
    // Values below 0 show as 0, above 100 as 100.
    virtual void SetProgress(int percent) = 0;
    // Modal; returns when the user has dismissed it.
    virtual void ShowError(const std::string& text, const std::string& caption) = 0;
    // Asked after every file: the window paints, takes its stop keys, and
    // says whether the user asked to stop.
    virtual bool StopAsked() const { return false; }

    // What the question dialog answered: the version, and whether "apply to
    // all files" was checked as it closed.
    struct TagAnswer {
        int version = 2;
        bool forAll = false;
    };
    // The window's modal question; the base asks it only when no earlier
    // answer of the run holds. A view without a dialog answers as the
    // dialog opens: version 2, for this file alone.
    virtual TagAnswer AskQuestion(const QuestionTexts& texts) {
        (void)texts;
        return {};
    }

private:
    std::string runFolder_;
    bool folderFailed_ = false;
    bool refused_ = false;  // the run did not start
    bool running_ = false;
    int done_ = 0;
    std::optional<std::string> statusFolder_;  // the folder the status line is of
    std::optional<int> answerForAll_;
};

}  // namespace quillow::frontend
