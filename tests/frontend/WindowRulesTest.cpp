/*
 * Checks the rules behind the window's controls without opening a window: when start is enabled,
 * how a typed folder is cleaned and handed to the run, and what the gauge, the question and the
 * error box show. Whether start is enabled and whether a folder text is cleaned depend on what
 * exists on disk, so those tests create real folders. The others work on plain values.
 */
#include "frontend/WindowRules.h"

#include <gtest/gtest.h>

#include "support/TempFolder.h"

namespace quillow::frontend {
namespace {

TEST(StartButtonTest, EnabledExactlyForAnExistingDirectory) {
    test::TempFolder folder;
    folder.Write("song.mp3");
    std::filesystem::create_directory(test::FsPath(folder / "Музыка"));
    // Existing is not enough, since the song file below is refused. A trailing separator does no
    // harm.
    EXPECT_TRUE(StartButtonEnabled(folder.path()));
    EXPECT_TRUE(StartButtonEnabled(folder.path() + test::TempFolder::kSeparator));
    EXPECT_TRUE(StartButtonEnabled(folder / "Музыка"));
    EXPECT_FALSE(StartButtonEnabled(folder / "song.mp3"));
    EXPECT_FALSE(StartButtonEnabled(folder / "missing"));
    EXPECT_FALSE(StartButtonEnabled(""));
#ifndef _WIN32
    // A name in another code page is addressed by its bytes.
    const std::string cp1251 = folder / "\xcc\xf3\xe7\xfb\xea\xe0";
    // Created from the raw string, so the bytes, which are not valid UTF-8, reach the file system
    // unchanged.
    std::filesystem::create_directory(cp1251);
    EXPECT_TRUE(StartButtonEnabled(cp1251));
#endif
}

TEST(CleanedFolderTextTest, QuotesAndOnWindowsTrailingSpacesAndDotsGo) {
    test::TempFolder folder;
    std::filesystem::create_directory(test::FsPath(folder / "Музыка"));
    const std::string music = folder / "Музыка";
    struct Case {
        std::string typed;
        std::optional<std::string> cleaned;
    };
    // No value means that the box keeps its text. That is the answer when there is nothing to
    // clean, and also when the cleaned text would not name an existing folder, as with the quoted
    // "missing" or a lone quote. On Windows quotes go first and then trailing spaces and dots, but
    // a dot that stands alone after a separator stays.
    const Case cases[] = {
        {music, std::nullopt},
        {"\"" + music + "\"", music},
        {"\"" + (folder / "missing") + "\"", std::nullopt},
        {"\"", std::nullopt},
        {"", std::nullopt},
#ifdef _WIN32
        {music + " ", music},
        {music + ". .", music},
        {"\"" + music + " \"", music},
        {folder.path() + "\\.", std::nullopt},
#else
        {music + " ", std::nullopt},  // a name may end in a space here
#endif
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CleanedFolderText(c.typed), c.cleaned) << c.typed;
    }
}

TEST(RunFolderTest, OneTrailingSeparatorGoesAndTheBoxFollowsExceptAtTheRoot) {
#ifdef _WIN32
    const RunFolder music = FolderForRun("C:\\Music\\");
    EXPECT_EQ(music.folder, "C:\\Music");
    EXPECT_EQ(music.newBoxText, "C:\\Music");
#else
    // The run gets the folder without its last separator, and newBoxText is set only when the box
    // has to change to match.
    const RunFolder music = FolderForRun("/music/");
    EXPECT_EQ(music.folder, "/music");
    EXPECT_EQ(music.newBoxText, "/music");
    // The root consists of its separator alone, so the folder becomes empty while the box keeps
    // showing "/".
    const RunFolder root = FolderForRun("/");
    EXPECT_EQ(root.folder, "");
    EXPECT_EQ(root.newBoxText, std::nullopt);
    const RunFolder plain = FolderForRun("/music");
    EXPECT_EQ(plain.folder, "/music");
    EXPECT_EQ(plain.newBoxText, std::nullopt);
#endif
}

TEST(GaugeTest, ClampedValueTextAndBar) {
    struct Case {
        int value;
        std::string text;
        int bar;  // of 99 pixels
    };
    // The value is limited to 0 to 100 before text and bar are made, so 150 shows as 100 %. The
    // bar rounds down: 99 * 40 / 100 is 39.6 and gives 39 pixels.
    const Case cases[] = {
        {-5, "0 %", 0}, {0, "0 %", 0}, {40, "40 %", 39}, {100, "100 %", 99}, {150, "100 %", 99}};
    for (const Case& c : cases) {
        EXPECT_EQ(GaugeText(c.value), c.text) << c.value;
        EXPECT_EQ(GaugeBarWidth(99, c.value), c.bar) << c.value;
    }
}

TEST(QuestionTextsTest, PrefixesAndTagTextsUnchanged) {
    // The artist and title of version 1 come before those of version 2. An empty title leaves just
    // its prefix, and the spaces around "  A2 " are kept.
    const QuestionTexts texts = MakeQuestionTexts("a.mp3", "A1", "", "  A2 ", "T2");
    EXPECT_EQ(texts.fileName, "a.mp3");
    EXPECT_EQ(texts.artist1, "Исполнитель:     A1");
    EXPECT_EQ(texts.title1, "Название:           ");
    EXPECT_EQ(texts.artist2, "Исполнитель:       A2 ");
    EXPECT_EQ(texts.title2, "Название:           T2");
    // The answer is the number of the tag version, not an index.
    EXPECT_EQ(QuestionAnswer(true), 1);
    EXPECT_EQ(QuestionAnswer(false), 2);
}

TEST(ErrorBoxTextTest, FullStopOnlyAfterCharactersThatSortAfterIt) {
    // The last character decides. Letters sort after the full stop and get one; the apostrophe and
    // the hyphen sort before it and do not, nor does a text that already ends with it. The last
    // byte of "Ошибка" is above 0x7F, so a comparison as signed char would lose its stop. An empty
    // message has no last character and stays empty.
    const std::pair<std::string, std::string> cases[] = {
        {"Disk full", "Disk full."},
        {"Done.", "Done."},
        {"Invalid data type for 'Extensions'", "Invalid data type for 'Extensions'"},
        {"Unable to insert a line", "Unable to insert a line."},
        {"ends with -", "ends with -"},
        {"Ошибка", "Ошибка."},
        {"", ""},
    };
    for (const auto& [message, shown] : cases) {
        EXPECT_EQ(ErrorBoxText(message), shown) << message;
    }
}

}  // namespace
}  // namespace quillow::frontend
