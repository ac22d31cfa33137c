/*
 * Drives one run from start to report and turns the engine's callbacks into status text, gauge and
 * boxes. StartRun resets the per-run state and runs the engine, which reports back through this
 * object; the callbacks leave flags that StartRun reads afterwards to choose the note and decide
 * on the report. Counts may be held back by ShowProgress, so whatever opens a box for a file or
 * asks a question shows the held count first.
 */
#include "frontend/WindowRunView.h"

#include "frontend/FolderBusy.h"

namespace quillow::frontend {

void WindowRunView::StartRun(FolderAccess& access, const std::string& folder,
                             const FileSelection& files, RunMode mode) {
    // A second start during a run returns before any reset, so the run in hand keeps its counts
    // and answers.
    if (running_) {
        return;
    }
    // The destructor clears the flag on every way out, an exception included; otherwise no later
    // run could start.
    struct Running {
        WindowRunView& view;
        explicit Running(WindowRunView& v) : view(v) { view.running_ = true; }
        ~Running() { view.running_ = false; }
    } running(*this);
    answerForAll_.reset();
    done_ = 0;
    countHeld_ = false;
    shownAt_.reset();
    Engine engine(*this, access);
    BeginRun(folder);
    RunHoldingFolder(
        folder,
        [&] {
            SetStatusNote({});
            total_ = 0;
            engine.RunBatch(folder, files, mode);
            ShowHeldCount();
            // A run that matched no file says so: the counter stays, reading
            // 0/0, under the words why; a stopped run says it was stopped. A
            // run that did not start has said why in its box.
            const bool stopped = stopSeen_;
            // stopSeen_ records that StopRequested has answered yes, which a failure of the whole
            // folder also causes.
            report_.SetStopped(stopped);
            // Stopped after 4 of 10 files, the report says 6 were not reached.
            report_.SetNotReached(stopped ? total_ - done_ : 0);
            if (stopped) {
                SetStatusNote(Say(Said::Stopped));
            } else if (done_ == 0 && !refused_) {
                SetStatusNote(files.audio ? Say(Said::NoAudioFiles)
                                          : Say(Said::NothingMatches, {files.extension}));
            }
            SetStatusVisible(true);
            // Set only when the folder could be held, so after a busy box the status line still
            // belongs to the earlier run.
            statusFolder_ = folder;
            if (boxesHeldBack_ || stopped) {
                ShowReport(MakeReportTexts(report_));
            }
        },
        [this] { ShowError(Say(Said::FolderBusyBoxText), Say(Said::FolderBusyBoxCaption)); });
}

void WindowRunView::ShowProgress(int done, int total) {
    constexpr auto kPaintEvery = std::chrono::milliseconds(50);
    done_ = done;
    total_ = total;
    countHeld_ = true;
    const Clock::time_point now = clock_ ? clock_() : Clock::now();
    // The reset shownAt_ lets a run's first count through. With counts at 0, 20, 40 and 60 ms,
    // those at 0 and 60 are painted; the last count does not wait.
    if (!shownAt_ || done <= 0 || done >= total || now - *shownAt_ >= kPaintEvery) {
        shownAt_ = now;
        ShowCount();
    }
}

void WindowRunView::ShowCount() {
    countHeld_ = false;
    SetStatusText(StatusText(done_, total_));
    SetProgress(RunPercent(done_, total_));
    PaintProgress();
}

void WindowRunView::FollowFolderText(const std::string& folderText) {
    if (statusFolder_ && !running_) {
        SetStatusVisible(SameFolderText(FolderForRun(folderText).folder, *statusFolder_));
    }
}

void WindowRunView::FileDone(const FileOutcome& outcome) {
    // The file that reveals a folder failure is still reported and gets its box; outcomes after it
    // are dropped, so one cause does not repeat for every file.
    if (folderFailed_) {
        return;
    }
    folderFailed_ = outcome.folderFailure.has_value();
    report_.Add(outcome);
    const auto box = OutcomeBox(outcome);
    if (!box) {
        return;
    }
    if (boxesHeld_) {
        boxesHeldBack_ = true;
        return;
    }
    ShowHeldCount();
    const FailureAnswer answer = ShowFailure(*box);
    // Nothing stops here: stopChosen_ takes effect when StopRequested is next asked. The box held
    // back later, through boxesHeld_, is what makes StartRun show the report.
    boxesHeld_ = answer.hideRest;
    stopChosen_ = stopChosen_ || answer.stop;
}

void WindowRunView::RunRefused(const FolderFailure& failure) {
    // A refused run also ends with zero files done; this flag keeps StartRun from claiming that
    // nothing matched.
    refused_ = true;
    const ErrorBoxTexts box = RunRefusedBox(failure);
    ShowError(box.text, box.caption);
}

void WindowRunView::RunNotRecorded(const std::string& reason) {
    const ErrorBoxTexts box = RunNotRecordedBox(reason);
    ShowError(box.text, box.caption);
}

void WindowRunView::JournalProblems(const std::vector<platform::JournalProblem>& problems) {
    const ErrorBoxTexts box = JournalProblemsBox(problems);
    ShowError(box.text, box.caption);
}

void WindowRunView::UnknownLeftovers(const std::vector<std::string>& names) {
    const ErrorBoxTexts box = UnknownLeftoversBox(names);
    ShowError(box.text, box.caption);
}

int WindowRunView::AskTagVersion(const std::string& fileName, const std::string& artist1,
                                 const std::string& title1, const std::string& artist2,
                                 const std::string& title2, const TagRoles& roles) {
    if (answerForAll_) {
        return *answerForAll_;
    }
    ShowHeldCount();
    const TagAnswer answer =
        AskQuestion(MakeQuestionTexts(fileName, artist1, title1, artist2, title2, roles));
    // Without forAll the answer serves this file alone, and the next one with two tags asks again.
    if (answer.forAll) {
        answerForAll_ = answer.version;
    }
    return answer.version;
}

}  // namespace quillow::frontend
