#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "support/FakeFolder.h"
#include "support/RecordingView.h"

using namespace quillow;
using quillow::test::FakeFolder;
using quillow::test::RecordingView;

namespace {

struct Harness {
    RecordingView view;
    FakeFolder folder;
    Engine engine{view, folder};
};

}  // namespace

TEST(RunBatch, EightFilesReportStatusAfterEachFileAndStayVisible) {
    Harness run;
    for (int i = 1; i <= 8; ++i) run.folder.names.push_back("song" + std::to_string(i) + ".mp3");
    run.engine.RunBatch("/music", "mp3", RunMode::Transliterate);

    std::vector<std::string> expected = {"text Файлов:  0/0", "progress 0", "visible",
                                         "text Файлов:  0/8", "progress 0"};
    const int percents[] = {12, 25, 38, 50, 62, 75, 88, 100};
    for (int i = 1; i <= 8; ++i) {
        expected.push_back("text Файлов:  " + std::to_string(i) + "/8");
        expected.push_back("progress " + std::to_string(percents[i - 1]));
    }
    EXPECT_EQ(run.view.calls, expected);
    EXPECT_EQ(run.folder.lastMask, "*.mp3");
    EXPECT_EQ(run.engine.CurrentExtension(), "mp3");
}

TEST(RunBatch, EmptyListHidesTheStatusAtTheEnd) {
    Harness run;
    run.folder.countOverride = 2;  // the folder changed between count and list
    run.engine.RunBatch("/gone", "wav", RunMode::FromTags);
    const std::vector<std::string> expected = {"text Файлов:  0/0", "progress 0", "visible",
                                               "text Файлов:  0/2", "progress 0", "hidden"};
    EXPECT_EQ(run.view.calls, expected);
    EXPECT_TRUE(run.folder.renames.empty());
}

TEST(RunBatch, ListDecidesWhenCountDisagrees) {
    Harness run;
    run.folder.names = {"a.mp3", "b.mp3"};
    run.folder.countOverride = 0;
    run.engine.RunBatch("/m", "mp3", RunMode::Transliterate);
    EXPECT_EQ(run.view.calls.back(), "progress 0");
    EXPECT_EQ(run.view.calls[run.view.calls.size() - 2], "text Файлов:  2/0");
}

TEST(RunBatch, CollisionRenamesTheFirstAndReportsTheSecondOnce) {
    Harness run;
    run.folder.names = {"Шар.mp3", "Щар.mp3", "Юг.mp3", "Yug.mp3", "Song 01.mp3"};
    run.engine.RunBatch("/m", "mp3", RunMode::Transliterate);

    const std::vector<std::string> renames = {"Шар.mp3 -> Shar.mp3", "Щар.mp3 -> Shar.mp3",
                                              "Юг.mp3 -> Yug.mp3", "Yug.mp3 -> Yug.mp3",
                                              "Song 01.mp3 -> Song 01.mp3"};
    EXPECT_EQ(run.folder.renames, renames);
    const std::vector<std::string> errors = {"Щар.mp3 - ошибка переименования файла.",
                                             "Юг.mp3 - ошибка переименования файла."};
    EXPECT_EQ(run.view.errors, errors);
    EXPECT_EQ(run.view.lastErrorText,
              "Файл Юг.mp3 невозможно переименовать. Возможно это вызвано тем, что он открыт "
              "каким-либо приложением и(или) недоступен для записи.");
    // Failed files still count as processed.
    EXPECT_EQ(run.view.calls[run.view.calls.size() - 2], "text Файлов:  5/5");
    EXPECT_EQ(run.view.calls.back(), "progress 100");
}

TEST(RunBatch, PathsJoinFolderTextAndListedName) {
    Harness run;
    run.folder.names = {"ё.mp3"};
    run.engine.RunBatch("", "mp3", RunMode::Transliterate);  // the root after the separator rule
    EXPECT_EQ(run.folder.renames, std::vector<std::string>{"ё.mp3 -> yo.mp3"});
}

namespace {

// Records each file's outcome, and stops the run once `stopAfter` files
// have been handed over.
class OutcomeView : public RecordingView {
public:
    std::vector<FileOutcome> outcomes;
    std::size_t stopAfter = SIZE_MAX;
    void FileDone(const FileOutcome& outcome) override {
        calls.push_back("done " + outcome.oldName);
        outcomes.push_back(outcome);
    }
    bool StopRequested() const override { return outcomes.size() >= stopAfter; }
};

}  // namespace

// Each file's result reaches the view once, after its error box: renamed,
// unchanged, or failed with the cause the rename gave.
TEST(RunBatch, EachFileHandsItsOutcomeToTheViewOnce) {
    OutcomeView view;
    FakeFolder folder;
    Engine engine{view, folder};
    folder.names = {"a.mp3", "ё.mp3", "ж.mp3", "ш.mp3", "j.mp3"};
    folder.refused = {"sh.mp3"};
    engine.RunBatch("/m", "mp3", RunMode::Transliterate);

    using R = FileOutcome::Result;
    using platform::RenameStatus;
    const struct {
        const char* oldName;
        const char* newName;
        R result;
        RenameStatus status;
    } expected[] = {
        {"a.mp3", "a.mp3", R::Unchanged, RenameStatus::Renamed},
        {"ё.mp3", "yo.mp3", R::Renamed, RenameStatus::Renamed},
        {"ж.mp3", "j.mp3", R::Failed, RenameStatus::Taken},
        {"ш.mp3", "sh.mp3", R::Failed, RenameStatus::NameNotAllowed},
        {"j.mp3", "j.mp3", R::Unchanged, RenameStatus::Renamed},
    };
    ASSERT_EQ(view.outcomes.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].oldName);
        EXPECT_EQ(view.outcomes[i].oldName, expected[i].oldName);
        EXPECT_EQ(view.outcomes[i].newName, expected[i].newName);
        EXPECT_EQ(view.outcomes[i].result, expected[i].result);
        EXPECT_EQ(view.outcomes[i].rename.status, expected[i].status);
        EXPECT_FALSE(view.outcomes[i].refusal);
    }
    // The window's boxes are as before, each just ahead of its file's outcome.
    const auto box = std::find(view.calls.begin(), view.calls.end(),
                               "error ш.mp3 - ошибка переименования файла.");
    ASSERT_NE(box, view.calls.end());
    EXPECT_EQ(*(box + 1), "done ш.mp3");
    EXPECT_EQ(view.errors.size(), 2u);
}

// A stop asked for while a file is in hand ends the run after that file.
TEST(RunBatch, StopEndsTheRunAfterTheFileInHand) {
    OutcomeView view;
    view.stopAfter = 2;
    FakeFolder folder;
    Engine engine{view, folder};
    folder.names = {"а.mp3", "б.mp3", "в.mp3", "г.mp3"};
    engine.RunBatch("/m", "mp3", RunMode::Transliterate);
    EXPECT_EQ(view.outcomes.size(), 2u);
    EXPECT_EQ(folder.renames, (std::vector<std::string>{"а.mp3 -> a.mp3", "б.mp3 -> b.mp3"}));
    EXPECT_EQ(view.calls.back(), "progress 50");
}
