#pragma once
// A run as a window shows it: the status line and the gauge from the
// progress, and an error box for every file that kept its name, with its
// cause. The window provides the operations that show; the run itself,
// from the start button on, is the same for every window and lives here.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/FolderAccess.h"
#include "engine/RunView.h"
#include "frontend/OutcomeText.h"
#include "frontend/Percent.h"
#include "frontend/RunReport.h"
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
    // says so in the status note, a stopped one says «остановлено» there.
    // A run that held a box back, or was stopped, ends with the report.
    void StartRun(FolderAccess& access, const std::string& folder, const FileSelection& files,
                  RunMode mode);
    // True from StartRun's start to its return.
    bool Running() const { return running_; }
    // The files the run in hand (or the last one) has counted so far, the
    // count shown or not yet.
    int FilesDone() const { return done_; }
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
        boxesHeld_ = false;
        boxesHeldBack_ = false;
        stopChosen_ = false;
        stopSeen_ = false;
        report_.Clear();
    }
    // What the run did so far, file by file.
    const RunReport& Report() const { return report_; }

    // While files go, the counter and the gauge are shown and painted at
    // most once per 50 ms and at least once per 100 ms (while files come that
    // often), the first count and the last at once: painting every file's
    // count made a window's run many times slower than quillow-cli's, and
    // nobody reads twenty counts a second. A count held back is shown before
    // a box or the question, and when the run ends.
    void ShowProgress(int done, int total) override;
    void FileDone(const FileOutcome& outcome) override;
    // One box for a run that does not start.
    void RunRefused(const FolderFailure& failure) override;
    // One box before the files of a run that goes on unrecorded.
    void RunNotRecorded(const std::string& reason) override;
    // One box for the run files of the journal that could not be used.
    void JournalProblems(const std::vector<platform::JournalProblem>& problems) override;
    // One box after the run for all the names another machine's run left.
    void UnknownLeftovers(const std::vector<std::string>& names) override;
    // The window's own stop (Esc, closing), asked after every file, the
    // error box's «Остановить», or the end a failure of the whole folder makes.
    bool StopRequested() const final {
        const bool asked = StopAsked();
        const bool stop = asked || folderFailed_ || stopChosen_;
        stopSeen_ = stopSeen_ || stop;
        return stop;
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
    // The box for a file that kept its name: its texts, OK, and the choices
    // to show no box for the rest of the run's files and to stop the run
    // there. A view without them shows the plain error box.
    struct FailureAnswer {
        bool hideRest = false;
        bool stop = false;
    };
    virtual FailureAnswer ShowFailure(const ErrorBoxTexts& box) {
        ShowError(box.text, box.caption);
        return {};
    }
    // The one report at the end of a run that held a box back or was
    // stopped; modal. A view without it shows nothing.
    virtual void ShowReport(const ReportTexts& texts) { (void)texts; }
    // Asked after every file: the window takes its waiting input (its stop
    // keys act, the rest of the input to it is dropped) and says whether the
    // user asked to stop. It paints nothing the view has not asked for.
    virtual bool StopAsked() const { return false; }
    // The counter and the gauge just set are painted now.
    virtual void PaintProgress() {}

    using Clock = std::chrono::steady_clock;
    // The paints' clock, for tests; the steady clock when unset.
    void SetClockForTests(std::function<Clock::time_point()> clock) { clock_ = std::move(clock); }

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
    void ShowCount();
    // A count held back by ShowProgress, shown now.
    void ShowHeldCount() {
        if (countHeld_) ShowCount();
    }

    std::string runFolder_;
    bool folderFailed_ = false;
    bool refused_ = false;  // the run did not start
    bool running_ = false;
    int done_ = 0;
    int total_ = 0;
    bool countHeld_ = false;  // done_ and total_ are not shown yet
    std::optional<Clock::time_point> shownAt_;  // when the count was last shown
    std::function<Clock::time_point()> clock_;
    std::optional<std::string> statusFolder_;  // the folder the status line is of
    RunReport report_;
    bool boxesHeld_ = false;      // "show no more boxes" was checked
    bool boxesHeldBack_ = false;  // a failure came after that
    bool stopChosen_ = false;     // «Остановить» in a box
    mutable bool stopSeen_ = false;
    std::optional<int> answerForAll_;
};

}  // namespace quillow::frontend
