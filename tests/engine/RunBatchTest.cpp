#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "support/FakeFolder.h"
#include "support/RecordingView.h"
#include "tags/ID3v1.h"
#include "tags/ID3v2.h"

using namespace quillow;
using quillow::test::FakeFolder;
using quillow::test::RecordingView;

namespace {

struct Harness {
    RecordingView view;
    FakeFolder folder;
    TID3v1 v1;
    TID3v2 v2;
    Engine engine{view, folder, v1, v2};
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

    const std::vector<std::string> renames = {
        "Шар.mp3 -> Shar.mp3", "Щар.mp3 -> Shar.mp3", "Юг.mp3 -> Yug.mp3",
        "Yug.mp3 -> Yug.mp3", "Song 01.mp3 -> Song 01.mp3"};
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
