// The run a window's start button starts, as every window has it: the
// folder held against other runs, the counter of a run that matched
// nothing, and the answer "apply to all files".
#include "frontend/WindowRunView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/FolderLock.h"
#include "support/TagBytes.h"
#include "support/TempFolder.h"

namespace quillow::frontend {
namespace {

// A window without a toolkit: what it would show, and questions answered
// from a queue.
class PlainWindow final : public WindowRunView {
public:
    std::vector<std::string> shown;  // status texts, "visible"/"hidden", box captions
    std::vector<std::string> questions;
    std::deque<TagAnswer> answers;
    // The counts painted, and when (by the view's clock); a stop asked
    // after that many files.
    std::vector<std::pair<std::string, WindowRunView::Clock::time_point>> painted;
    WindowRunView::Clock::time_point now{};
    int stopAfter = -1;
    mutable int asked = 0;

    void SetStatusText(const std::string& text) override {
        shown.push_back(text);
        status = text;
    }
    void PaintProgress() override { painted.emplace_back(status, now); }
    bool StopAsked() const override { return stopAfter >= 0 && ++asked >= stopAfter; }
    void SetStatusNote(const std::string& text) override { shown.push_back("note " + text); }
    void SetProgress(int) override {}
    void SetStatusVisible(bool visible) override {
        shown.push_back(visible ? "visible" : "hidden");
    }
    void ShowError(const std::string&, const std::string& caption) override {
        shown.push_back("box " + caption);
    }
    FailureAnswer ShowFailure(const ErrorBoxTexts& box) override {
        shown.push_back("box " + box.caption);
        const FailureAnswer answer =
            failureAnswers.empty() ? FailureAnswer{} : failureAnswers.front();
        if (!failureAnswers.empty()) failureAnswers.pop_front();
        return answer;
    }
    void ShowReport(const ReportTexts& texts) override { reports.push_back(texts); }
    std::deque<FailureAnswer> failureAnswers;
    std::vector<ReportTexts> reports;

    TagAnswer AskQuestion(const QuestionTexts& texts) override {
        EXPECT_TRUE(Running());
        questions.push_back(texts.fileName);
        const TagAnswer answer = answers.empty() ? TagAnswer{} : answers.front();
        if (!answers.empty()) answers.pop_front();
        return answer;
    }

private:
    std::string status;
};

std::string Disagreeing(const std::string& v1, const std::string& v2) {
    return tagbytes::ArtistTitleV2(v2, "Two") + std::string(64, 'x') +
           tagbytes::ArtistTitleV1(v1, "One");
}

TEST(WindowRunViewTest, ARunThatMatchesNothingKeepsItsCounterShowing) {
    test::TempFolder folder;
    folder.Write("notes.txt");
    PlainWindow window;
    DiskFolderAccess access;
    window.StartRun(access, folder.path(), FileSelection::ByExtension("mp3"),
                    RunMode::Transliterate);
    EXPECT_FALSE(window.Running());
    ASSERT_FALSE(window.shown.empty());
    EXPECT_EQ(window.shown.back(), "visible");
    EXPECT_NE(std::find(window.shown.begin(), window.shown.end(), "Файлов:  0/0"),
              window.shown.end());
    EXPECT_NE(std::find(window.shown.begin(), window.shown.end(),
                        "note ни один файл не подходит под «*.mp3»"),
              window.shown.end());
    window.StartRun(access, folder.path(), FileSelection::AudioFiles(), RunMode::Transliterate);
    EXPECT_NE(std::find(window.shown.begin(), window.shown.end(), "note в папке нет аудиофайлов"),
              window.shown.end());
}

TEST(WindowRunViewTest, AFolderAnotherRunHoldsGetsTheBusyBoxAndIsLeftAlone) {
    test::TempFolder folder;
    folder.Write("ветер.mp3");
    platform::FolderLock other;
    ASSERT_EQ(other.TryLock(folder.path()), platform::FolderLock::Result::Held);
    PlainWindow window;
    DiskFolderAccess access;
    window.StartRun(access, folder.path(), FileSelection::ByExtension("mp3"),
                    RunMode::Transliterate);
    EXPECT_EQ(window.shown, std::vector<std::string>{"box Quillow"});
    EXPECT_EQ(folder.Names(), std::set<std::string>{"ветер.mp3"});
}

// A run that does not start (its journal cannot be written where every
// rename needs it) gets its one box, and no word that nothing matched.
TEST(WindowRunViewTest, ARunThatDoesNotStartSaysOnlyWhy) {
    class Refusing final : public DiskFolderAccess {
    public:
        std::optional<FolderFailure> FailureBeforeRun(const std::string&) override {
            return FolderFailure{FolderFailure::Cause::JournalUnavailable, "/state: Read-only file system"};
        }
    };
    test::TempFolder folder;
    folder.Write("ветер.mp3");
    PlainWindow window;
    Refusing access;
    window.StartRun(access, folder.path(), FileSelection::ByExtension("mp3"),
                    RunMode::Transliterate);
    const auto boxes = std::count_if(window.shown.begin(), window.shown.end(),
                                     [](const std::string& s) { return s.rfind("box ", 0) == 0; });
    EXPECT_EQ(boxes, 1);
    for (const std::string& shown : window.shown) {
        EXPECT_EQ(shown.find("ни один файл"), std::string::npos) << shown;
    }
    EXPECT_EQ(folder.Names(), std::set<std::string>{"ветер.mp3"});
}

// The answer given with "apply to all files" holds for the rest of that run
// and no further: the next run asks again.
TEST(WindowRunViewTest, TheAnswerForAllFilesHoldsForItsRunAlone) {
    test::TempFolder folder;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
        folder.Write(name, Disagreeing(std::string("Old") + name[0], std::string("New") + name[0]));
    }
    PlainWindow window;
    DiskFolderAccess access;
    window.answers = {{2, false}, {1, true}};
    window.StartRun(access, folder.path(), FileSelection::ByExtension("mp3"), RunMode::FromTags);
    EXPECT_EQ(window.questions, (std::vector<std::string>{"a.mp3", "b.mp3"}));
    EXPECT_EQ(folder.Names(),
              (std::set<std::string>{"Newa - Two.mp3", "Oldb - One.mp3", "Oldc - One.mp3"}));

    test::TempFolder next;
    next.Write("d.mp3", Disagreeing("OldD", "NewD"));
    window.StartRun(access, next.path(), FileSelection::ByExtension("mp3"), RunMode::FromTags);
    EXPECT_EQ(window.questions.back(), "d.mp3");
}

// While files go the count is painted at most once per 50 ms and at least
// once per 100 ms (files coming more often than that), and at once for the
// first and the last count; a stop still lands after the file in hand, its
// count painted.
TEST(WindowRunViewTest, TheCountIsPaintedTenToTwentyTimesASecondAndAtBothEnds) {
    using std::chrono::milliseconds;
    struct Case {
        int files;
        int fileMs;     // the time each file takes (3 to 11 ms in turn when 0)
        int stopAfter;  // -1: to the end
    };
    const Case cases[] = {{400, 0, -1}, {400, 0, 263}, {60, 30, -1}, {5, 120, -1}, {1, 1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.files << " files of " << c.fileMs << " ms, stop "
                                        << c.stopAfter);
        test::TempFolder folder;
        for (int i = 0; i < c.files; ++i) folder.Write("ветер" + std::to_string(1000 + i) + ".mp3");
        PlainWindow window;
        window.stopAfter = c.stopAfter;
        int turn = 0;
        window.SetClockForTests([&] {
            // Read once a count: each file moves the clock on by its time.
            window.now += milliseconds(c.fileMs != 0 ? c.fileMs : 3 + turn++ % 9);
            return window.now;
        });
        DiskFolderAccess access;
        window.StartRun(access, folder.path(), FileSelection::ByExtension("mp3"),
                        RunMode::Transliterate);
        const int done = c.stopAfter >= 0 ? c.stopAfter : c.files;
        const std::string total = "/" + std::to_string(c.files);
        // The count before the listing, then before the first file, at once.
        ASSERT_GE(window.painted.size(), 3u);
        EXPECT_EQ(window.painted[0].first, "Файлов:  0/0");
        EXPECT_EQ(window.painted[1].first, "Файлов:  0" + total);
        EXPECT_EQ(window.painted.back().first, "Файлов:  " + std::to_string(done) + total);
        for (std::size_t i = 2; i + 1 < window.painted.size(); ++i) {
            const auto gap = window.painted[i].second - window.painted[i - 1].second;
            EXPECT_GE(gap, milliseconds(50)) << window.painted[i].first;
            EXPECT_LT(gap, std::max(milliseconds(100), milliseconds(c.fileMs) + milliseconds(1)))
                << window.painted[i].first;
        }
        const auto spent = window.painted.back().second - window.painted.front().second;
        if (spent >= milliseconds(1000)) {
            const double perSecond = static_cast<double>(window.painted.size() - 1) /
                                     std::chrono::duration<double>(spent).count();
            EXPECT_GE(perSecond, 10.0);
            EXPECT_LE(perSecond, 20.0);
        }
        EXPECT_EQ(window.shown.size() - std::count(window.shown.begin(), window.shown.end(), "visible"),
                  window.painted.size() + std::count_if(window.shown.begin(), window.shown.end(),
                                                        [](const std::string& s) {
                                                            return s.rfind("note", 0) == 0;
                                                        }))
            << "a count shown is painted at once";
        const std::set<std::string> names = folder.Names();
        EXPECT_EQ(std::count_if(names.begin(), names.end(),
                                [](const std::string& n) { return n.rfind("veter", 0) == 0; }),
                  done);
    }
}

// A folder where 50 of 101 files cannot take their names: "show no more
// boxes" at the first box gives that one box alone, and the run ends with
// one report of the 50 under their cause.
TEST(WindowRunViewTest, BoxesHeldBackEndInOneReport) {
    test::TempFolder folder;
    for (int i = 0; i < 50; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "%02d.mp3", i);
        folder.Write(std::string("Shar") + name);
        folder.Write(std::string("Шар") + name);
    }
    folder.Write("ветер.mp3");
    PlainWindow window;
    DiskFolderAccess access;
    window.failureAnswers = {{true, false}};
    window.StartRun(access, folder.path(), FileSelection::ByExtension("mp3"),
                    RunMode::Transliterate);
    EXPECT_EQ(std::count_if(window.shown.begin(), window.shown.end(),
                            [](const std::string& s) { return s.rfind("box ", 0) == 0; }),
              1);
    ASSERT_EQ(window.reports.size(), 1u);
    const ReportTexts& report = window.reports[0];
    EXPECT_EQ(report.caption, "Итоги");
    EXPECT_EQ(report.totals,
              "Переименовано: 1\nУже с нужным именем: 50\nС ошибкой: 50\nНе обработано: 0");
    EXPECT_EQ(report.details.rfind("новое имя уже занято — 50:\n    Шар00.mp3 → «Shar00.mp3»\n", 0),
              0u)
        << report.details;
    EXPECT_EQ(window.Report().Failed(), 50);
    EXPECT_EQ(window.shown.back(), "visible");  // the counter stays, no note
    EXPECT_EQ(std::count(window.shown.begin(), window.shown.end(), "note остановлено"), 0);

    // A run whose boxes were all shown needs no report.
    test::TempFolder plain;
    plain.Write("Shar.mp3");
    plain.Write("Шар.mp3");
    window.reports.clear();
    window.StartRun(access, plain.path(), FileSelection::ByExtension("mp3"),
                    RunMode::Transliterate);
    EXPECT_TRUE(window.reports.empty());
}

// «Остановить» in a box ends the run there: nothing further is renamed,
// the status note says so and the report counts what was not reached.
TEST(WindowRunViewTest, StopInABoxEndsTheRunWithAReport) {
    test::TempFolder folder;
    folder.Write("Shar.mp3");
    for (const char* name : {"а.mp3", "б.mp3", "Шар.mp3", "ю.mp3", "я.mp3"}) folder.Write(name);
    PlainWindow window;
    DiskFolderAccess access;
    window.failureAnswers = {{false, true}};
    window.StartRun(access, folder.path(), FileSelection::ByExtension("mp3"),
                    RunMode::Transliterate);
    EXPECT_EQ(folder.Names(),
              (std::set<std::string>{"Shar.mp3", "a.mp3", "b.mp3", "Шар.mp3", "ю.mp3", "я.mp3"}));
    ASSERT_EQ(window.reports.size(), 1u);
    EXPECT_EQ(window.reports[0].totals,
              "Запуск остановлен.\nПереименовано: 2\nУже с нужным именем: 1\nС ошибкой: 1\n"
              "Не обработано: 2");
    EXPECT_NE(std::find(window.shown.begin(), window.shown.end(), "note остановлено"),
              window.shown.end());
}

// Causes by their size, the largest first; a cause that names the file's
// new name keeps it on the file's line, not in the cause.
TEST(WindowRunViewTest, TheReportGroupsByCause) {
    using S = FileOutcome::Status;
    using R = platform::RenameStatus;
    RunReport report;
    FileOutcome slash{"AC/DC.mp3", std::nullopt, S::Failed};
    slash.refusal = NameRefusal::Separator;
    report.Add({"a.mp3", "b.mp3", S::Failed, {R::Taken}});
    report.Add(slash);
    report.Add({"c.mp3", "c.mp3", S::Unchanged});
    slash.oldName = "AC/DC 2.mp3";
    report.Add(slash);
    report.Add({"d.mp3", "e.mp3", S::Renamed});
    const std::vector<RunReport::Group> groups = report.Groups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].cause, "имя из тэгов содержит разделитель папок");
    EXPECT_EQ(groups[0].files, (std::vector<std::string>{"AC/DC.mp3", "AC/DC 2.mp3"}));
    EXPECT_EQ(groups[1].cause, "новое имя уже занято");
    EXPECT_EQ(groups[1].files, std::vector<std::string>{"a.mp3 → «b.mp3»"});
    EXPECT_EQ(MakeReportTexts(report).details,
              "имя из тэгов содержит разделитель папок — 2:\n    AC/DC.mp3\n    AC/DC 2.mp3\n"
              "новое имя уже занято — 1:\n    a.mp3 → «b.mp3»");
    EXPECT_EQ(MakeReportTexts(RunReport()).details, "Ни одного файла с ошибкой.");
}

}  // namespace
}  // namespace quillow::frontend
