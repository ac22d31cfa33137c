/*
 * Drives whole batch runs against a scripted folder and checks what the engine asks of the folder
 * and tells the view, and in what order. A test fills in the names, failures or leftovers first,
 * then calls RunBatch, which works through the list before it returns. Each attempted rename is
 * kept by the folder as "old -> new", while the view gathers its calls, error boxes and outcomes
 * in lists that the assertions read afterwards. The last test leaves the engine out and asks the
 * folder directly which failures concern the folder as a whole, using real paths that exist or do
 * not.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "platform/HiddenNames.h"
#include "support/FakeFolder.h"
#include "support/RecordingView.h"
#include "support/TempFolder.h"

using namespace quillow;
using quillow::test::FakeFolder;
using quillow::test::RecordingView;

namespace {

// engine is declared last because it is built from the two members above it. It keeps working with
// these same objects, so a test can still script folder after the engine exists.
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

    // The status is reset to 0/0 and made visible before the count is known; the second pair
    // brings in the total. There is no "hidden" at the end, since files were processed.
    std::vector<std::string> expected = {"text Файлов:  0/0", "progress 0", "visible",
                                         "text Файлов:  0/8", "progress 0"};
    // Halves go to the even neighbour: 1/8 is 12.5 and shows as 12, 3/8 is 37.5 and shows as 38,
    // 5/8 is 62.5 and shows as 62. Rounding halves up would give 13 and 63.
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
    // The count says 2 while the list stays empty. The total shown is the counted one, but it is
    // the empty list that hides the status.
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
    // Both listed files are processed although the count is 0. The text then runs past its total,
    // "2/0", and the progress has to stay at 0 instead of dividing by that total.
    run.folder.countOverride = 0;
    run.engine.RunBatch("/m", "mp3", RunMode::Transliterate);
    EXPECT_EQ(run.view.calls.back(), "progress 0");
    EXPECT_EQ(run.view.calls[run.view.calls.size() - 2], "text Файлов:  2/0");
}

TEST(RunBatch, CollisionRenamesTheFirstAndReportsTheSecondOnce) {
    Harness run;
    // "Ш" and "Щ" both become "Sh", so the second file meets a name given out during the run. "Юг"
    // meets "Yug.mp3", which is in the folder from the start and comes later in the list.
    run.folder.names = {"Шар.mp3", "Щар.mp3", "Юг.mp3", "Yug.mp3", "Song 01.mp3"};
    run.engine.RunBatch("/m", "mp3", RunMode::Transliterate);

    // Names that do not change are handed to the folder as well, and failed attempts are recorded
    // like the others.
    const std::vector<std::string> renames = {"Шар.mp3 -> Shar.mp3", "Щар.mp3 -> Shar.mp3",
                                              "Юг.mp3 -> Yug.mp3", "Yug.mp3 -> Yug.mp3",
                                              "Song 01.mp3 -> Song 01.mp3"};
    EXPECT_EQ(run.folder.renames, renames);
    const std::vector<std::string> errors = {"Щар.mp3 - ошибка переименования файла.",
                                             "Юг.mp3 - ошибка переименования файла."};
    EXPECT_EQ(run.view.errors, errors);
    // Holds the text of the latest box only, so it speaks of "Юг.mp3" and not of "Щар.mp3". The
    // reason quotes the name that was taken, not the file's own.
    EXPECT_EQ(run.view.lastErrorText,
              "Файл Юг.mp3 невозможно переименовать. Возможно это вызвано тем, что он открыт "
              "каким-либо приложением и(или) недоступен для записи.\n"
              "Причина: имя «Yug.mp3» уже занято.");
    // Failed files still count as processed.
    EXPECT_EQ(run.view.calls[run.view.calls.size() - 2], "text Файлов:  5/5");
    EXPECT_EQ(run.view.calls.back(), "progress 100");
}

TEST(RunBatch, PathsJoinFolderTextAndListedName) {
    Harness run;
    run.folder.names = {"ё.mp3"};
    run.engine.RunBatch("", "mp3", RunMode::Transliterate);  // the root after the separator rule
    // The recorded names are bare, as they are for "/m", so an empty folder text must not cost the
    // listed name a character or add one.
    EXPECT_EQ(run.folder.renames, std::vector<std::string>{"ё.mp3 -> yo.mp3"});
}

namespace {

// Marks each file's outcome among the calls, and stops the run once
// `stopAfter` files have been handed over.
class OutcomeView : public RecordingView {
public:
    // The default is a number of outcomes that no run reaches, so a view stops nothing unless a
    // test lowers it.
    std::size_t stopAfter = SIZE_MAX;
    // The base call comes first: it stores the outcome and records the error box, so "done"
    // follows the box of the same file in calls.
    void FileDone(const FileOutcome& outcome) override {
        RecordingView::FileDone(outcome);
        calls.push_back("done " + outcome.oldName);
    }
    // Depends on the outcomes stored by FileDone. With stopAfter at 2 it turns true once the
    // second file has been handed over.
    bool StopAsked() const override { return outcomes.size() >= stopAfter; }
};

}  // namespace

// Each file's result reaches the view once, as one value: renamed,
// unchanged, failed with the rename's cause or the name's refusal, and each
// leftover of an interrupted run put right (or not) before the count.
TEST(RunBatch, EachFileHandsItsOutcomeToTheViewOnce) {
    OutcomeView view;
    FakeFolder folder;
    Engine engine{view, folder};
    // The order matters: "ж.mp3" wants "j.mp3" while that file is still waiting further down the
    // list, so the rename fails as taken.
    folder.names = {"a.mp3", "ё.mp3", "ж.mp3", "ш.mp3", "j.mp3", "ъ.mp3"};
    // Matched against the new name: "ш.mp3" fails because it would become "sh.mp3".
    folder.refused = {"sh.mp3"};
    using platform::RenameStatus;
    // Each entry gives the leftover's name, the name it should get and the result. An empty second
    // name stands for a leftover that was removed; its outcome has no new name and counts as
    // unchanged.
    folder.leftovers = {{"b.mp3.quillow-rename", "b.mp3", {RenameStatus::Renamed, 0}},
                        {"c.mp3.quillow-rename", "", {RenameStatus::Renamed, 0}},
                        {"d.mp3.quillow-rename", "d.mp3", {RenameStatus::Taken, 0}}};
    engine.RunBatch("/m", "mp3", RunMode::Transliterate);

    using S = FileOutcome::Status;
    using Recovery = FileOutcome::Recovery;
    const bool dotHides = platform::LeadingDotHidesFile();
    // cause and refusal are separate: a name refused before any rename carries a refusal and the
    // cause Other, while a failed rename carries its own cause and no refusal.
    struct Row {
        const char* oldName;
        std::optional<std::string> newName;
        S status;
        RenameStatus cause;
        std::optional<NameRefusal> refusal;
        Recovery recovery;
    };
    const Row expected[] = {
        {"b.mp3.quillow-rename", "b.mp3", S::Renamed, RenameStatus::Renamed, {}, Recovery::Finished},
        {"c.mp3.quillow-rename", {}, S::Unchanged, RenameStatus::Renamed, {}, Recovery::Removed},
        {"d.mp3.quillow-rename", "d.mp3", S::Failed, RenameStatus::Taken, {}, Recovery::Finished},
        {"a.mp3", "a.mp3", S::Unchanged, RenameStatus::Renamed, {}, Recovery::None},
        {"ё.mp3", "yo.mp3", S::Renamed, RenameStatus::Renamed, {}, Recovery::None},
        {"ж.mp3", "j.mp3", S::Failed, RenameStatus::Taken, {}, Recovery::None},
        {"ш.mp3", "sh.mp3", S::Failed, RenameStatus::NameNotAllowed, {}, Recovery::None},
        {"j.mp3", "j.mp3", S::Unchanged, RenameStatus::Renamed, {}, Recovery::None},
        // "ъ" has no letters: ".mp3", which hides the file where a dot does.
        dotHides ? Row{"ъ.mp3", {}, S::Failed, RenameStatus::Other, NameRefusal::Hidden,
                       Recovery::None}
                 : Row{"ъ.mp3", ".mp3", S::Renamed, RenameStatus::Renamed, {}, Recovery::None},
    };
    // Has to end the test on a mismatch, because the loop uses the same index in both lists.
    ASSERT_EQ(view.outcomes.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].oldName);
        const FileOutcome& outcome = view.outcomes[i];
        EXPECT_EQ(outcome.oldName, expected[i].oldName);
        EXPECT_EQ(outcome.newName, expected[i].newName);
        EXPECT_EQ(outcome.status, expected[i].status);
        EXPECT_EQ(outcome.rename.status, expected[i].cause);
        EXPECT_EQ(outcome.refusal, expected[i].refusal);
        EXPECT_EQ(outcome.recovery, expected[i].recovery);
    }
    // The window's boxes come from the outcomes: one for each failure, just
    // ahead of the next outcome.
    const auto box = std::find(view.calls.begin(), view.calls.end(),
                               "error ш.mp3 - ошибка переименования файла.");
    // Ends the test if there is no box, since the next line reads the element after it.
    ASSERT_NE(box, view.calls.end());
    EXPECT_EQ(*(box + 1), "done ш.mp3");
    // "d.mp3.quillow-rename", "ж.mp3" and "ш.mp3" fail everywhere, which makes 3; "ъ.mp3" is the
    // fourth where a leading dot hides a file.
    EXPECT_EQ(view.errors.size(), dotHides ? 4u : 3u);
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
    // Progress is still measured against the whole list: 2 of 4 files is 50, and no final 100
    // follows a stop.
    EXPECT_EQ(view.calls.back(), "progress 50");
}

// The engine, not a view, decides that a failure would meet every file of
// the folder: that file's outcome says so, and nothing after it is tried.
TEST(RunBatch, AFailureOfTheWholeFolderEndsTheRunAfterIt) {
    Harness run;
    run.folder.names = {"б.mp3", "в.mp3", "г.mp3"};
    // Keyed by the new name, so "б.mp3" goes through and the second file, "в.mp3", is the one that
    // fails. "г.mp3" must then be absent from renames.
    run.folder.failures = {{"v.mp3", {platform::RenameStatus::ReadOnlyFileSystem, 30}}};
    run.engine.RunBatch("/music", "mp3", RunMode::Transliterate);
    ASSERT_EQ(run.view.outcomes.size(), 2u);
    EXPECT_FALSE(run.view.outcomes[0].folderFailure);
    // Must hold before the cause is read through the optional on the next line.
    ASSERT_TRUE(run.view.outcomes[1].folderFailure);
    EXPECT_EQ(run.view.outcomes[1].folderFailure->cause, FolderFailure::Cause::ReadOnly);
    EXPECT_EQ(run.folder.renames, (std::vector<std::string>{"б.mp3 -> b.mp3", "в.mp3 -> v.mp3"}));
    EXPECT_EQ(run.view.errors.size(), 1u);
}

TEST(RunBatch, WhichFailuresMeetEveryFileOfTheFolder) {
    using R = platform::RenameStatus;
    using Cause = FolderFailure::Cause;
    // Has to outlive the loop, because present must name a folder that still exists when the rows
    // are checked.
    const quillow::test::TempFolder there;
    const std::string present = there.path();
    const std::string missing = there / "no such folder";
    // The same rename result can lead to different answers: SourceGone counts as Vanished only if
    // the folder is missing too. Taken stays a matter of one file even with a missing folder, and
    // a journal failure does so when the names differ in letter case alone, as "b.mp3" and "B.mp3"
    // do.
    const struct {
        const char* what;
        platform::RenameResult result;
        std::string oldName, newName;
        std::string folder;
        std::optional<Cause> cause;
    } rows[] = {
        {"read-only", {R::ReadOnlyFileSystem, 30}, "б.mp3", "b.mp3", present, Cause::ReadOnly},
        {"journal needed by every rename", {R::JournalUnavailable, 0, "full"}, "б.mp3", "b.mp3",
         present, Cause::JournalUnavailable},
        {"journal needed by a change of letter case alone", {R::JournalUnavailable, 0, "full"},
         "b.mp3", "B.mp3", present, std::nullopt},
        {"taken", {R::Taken, 17}, "б.mp3", "b.mp3", missing, std::nullopt},
        {"gone, and so is the folder", {R::SourceGone, 2}, "б.mp3", "b.mp3", missing,
         Cause::Vanished},
        {"gone, the folder still there", {R::SourceGone, 2}, "б.mp3", "b.mp3", present,
         std::nullopt},
#ifndef _WIN32
        {"no permission where the folder cannot be searched", {R::NoPermission, 13}, "б.mp3",
         "b.mp3", missing, Cause::NotSearchable},
#endif
    };
    FakeFolder folder;
    for (const auto& row : rows) {
        const FileOutcome outcome{row.oldName, row.newName, FileOutcome::Status::Failed, row.result};
        const std::optional<FolderFailure> failure = folder.FolderWideFailure(row.folder, outcome);
        EXPECT_EQ(failure.has_value(), row.cause.has_value()) << row.what;
        // The line above already reports a mismatch in presence. The causes are compared only when
        // both exist, so no empty optional is read.
        if (failure && row.cause) {
            EXPECT_EQ(failure->cause, *row.cause) << row.what;
        }
    }
}
