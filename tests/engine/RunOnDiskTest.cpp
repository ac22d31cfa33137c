// Runs against real folders through the platform layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/Engine.h"
#include "support/RecordingView.h"
#include "support/TempFolder.h"

using namespace quillow;
using quillow::test::RecordingView;
using quillow::test::TempFolder;

namespace {

// Counts how often each old name is renamed, to show no file is visited twice.
class CountingDisk : public DiskFolderAccess {
public:
    std::map<std::string, int> visits;
    platform::RenameResult RenameNoReplace(const std::string& oldPath,
                                           const std::string& newPath) override {
        // Takes the part after the last "/", so "/tmp/x/b.mp3" is counted as "b.mp3". It counts
        // before the rename is tried, so failed attempts are included.
        ++visits[oldPath.substr(oldPath.rfind('/') + 1)];
        return DiskFolderAccess::RenameNoReplace(oldPath, newPath);
    }
};

// engine comes last because it is built from view and disk; the renames it asks for pass through
// the counter to the real disk.
struct DiskRun {
    TempFolder dir;
    RecordingView view;
    CountingDisk disk;
    Engine engine{view, disk};
    void Run(const std::string& ext = "mp3") {
        engine.RunBatch(dir.path(), ext, RunMode::Transliterate);
    }
};

}  // namespace

TEST(RunOnDisk, TransliteratesAFolderAndLeavesOtherEntriesAlone) {
    DiskRun run;
    run.dir.Write("ветер.mp3", "wind");
    run.dir.Write("Song 01.MP3", "song");
    run.dir.Write("текст.txt", "text");
    run.dir.Write(".скрытый.mp3", "hidden");
    // A folder and a pipe with matching names show that the extension alone does not select an
    // entry. Both must keep their Cyrillic names and stay out of the count.
    ASSERT_EQ(::mkdir((run.dir / "папка.mp3").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo((run.dir / "канал.mp3").c_str(), 0644), 0);
    run.Run();

    const std::set<std::string> expected = {"veter.mp3",    "Song 01.MP3", "текст.txt",
                                            ".скрытый.mp3", "папка.mp3",   "канал.mp3"};
    EXPECT_EQ(run.dir.Names(), expected);
    EXPECT_EQ(run.dir.Read("veter.mp3"), "wind");
    EXPECT_TRUE(run.view.errors.empty());
    // The total is 2: "ветер.mp3" and "Song 01.MP3", which matches in spite of its capitals and
    // goes through unchanged.
    EXPECT_EQ(run.view.calls[run.view.calls.size() - 2], "text Файлов:  2/2");
}

TEST(RunOnDisk, ListIsFixedAtTheStartSoARenamedFileIsNotVisitedAgain) {
    DiskRun run;
    // "а" sorts first and becomes "a", which sorts among the later names.
    for (const char* name : {"а.mp3", "b.mp3", "я.mp3"}) run.dir.Write(name, name);
    run.Run();
    // A second visit to "b.mp3" would raise its count, while a visit to the new "a.mp3" would add
    // a fourth key, so this check and the next one are both needed.
    for (const auto& [name, count] : run.disk.visits) EXPECT_EQ(count, 1) << name;
    EXPECT_EQ(run.disk.visits.size(), 3u);
    EXPECT_EQ(run.dir.Names(), (std::set<std::string>{"a.mp3", "b.mp3", "ya.mp3"}));
}

TEST(RunOnDisk, CollisionsNeverReplaceOrLoseAFile) {
    DiskRun run;
    run.dir.Write("Шар.mp3", "first");
    run.dir.Write("Щар.mp3", "second");
    run.dir.Write("Юг.mp3", "south");
    run.dir.Write("Yug.mp3", "latin");
    run.Run();

    EXPECT_EQ(run.dir.Names(), (std::set<std::string>{"Shar.mp3", "Щар.mp3", "Юг.mp3", "Yug.mp3"}));
    // The contents show which file owns each name; the listing alone would look the same if
    // "second" had replaced "first".
    EXPECT_EQ(run.dir.Read("Shar.mp3"), "first");
    EXPECT_EQ(run.dir.Read("Щар.mp3"), "second");
    EXPECT_EQ(run.dir.Read("Yug.mp3"), "latin");
    EXPECT_EQ(run.view.errors, (std::vector<std::string>{"Щар.mp3 - ошибка переименования файла.",
                                                         "Юг.mp3 - ошибка переименования файла."}));
}

TEST(RunOnDisk, CapitalExtensionSelectsBothCasesAndCyrillicExtensionIsTransliterated) {
    DiskRun run;
    run.dir.Write("а.mp3");
    run.dir.Write("Б.MP3");
    run.dir.Write("песня.МП3");
    // Here the Latin files keep the case of their own extensions, and "МП3" in Cyrillic letters
    // does not match "MP3".
    run.Run("MP3");
    EXPECT_EQ(run.dir.Names(), (std::set<std::string>{"a.mp3", "B.MP3", "песня.МП3"}));
    // The Cyrillic extension also matches regardless of case. It is transliterated along with the
    // name, so "песня.МП3" becomes "pesnya.MP3".
    run.Run("мп3");
    EXPECT_EQ(run.dir.Names(), (std::set<std::string>{"a.mp3", "B.MP3", "pesnya.MP3"}));
}

// One box names the folder's cause, and the run ends there.
TEST(RunOnDisk, ReadOnlyFolderStopsAtTheFirstFileAndChangesNothing) {
    DiskRun run;
    run.dir.Write("ёж.mp3");
    run.dir.Write("уж.mp3");
    const std::string ro = run.dir.path();
    // Records which way the folder was made read-only. It decides both the clean-up and the
    // message expected further down.
    bool mounted = false;
    if (::geteuid() == 0) {
        // Permissions do not stop root: a read-only bind mount does.
        const std::string cmd = "mount --bind '" + ro + "' '" + ro +
                                "' 2>/dev/null && mount -o remount,ro,bind '" + ro + "' '" + ro +
                                "' 2>/dev/null";
        mounted = std::system(cmd.c_str()) == 0;
        if (!mounted) {
            // The bind may have succeeded and only the remount failed, so the mount is undone
            // before the test is skipped.
            std::system(("umount '" + ro + "' 2>/dev/null").c_str());
            GTEST_SKIP() << "running as root and cannot make a read-only bind mount";
        }
    } else {
        // Done after both files are written, since nothing can be created in the folder from here
        // on.
        ASSERT_EQ(::chmod(ro.c_str(), 0555), 0);
    }
    run.Run();
    // Comes before the checks, so the mount is gone whatever they find.
    if (mounted) std::system(("umount '" + ro + "'").c_str());
    // Only the first file gets a box. "ёж" is listed ahead of "уж" although its UTF-8 bytes are
    // higher (D1 91 against D1 83), so the list is not in plain byte order.
    EXPECT_EQ(run.view.errors, (std::vector<std::string>{"ёж.mp3 - ошибка переименования файла."}));
    EXPECT_NE(run.view.lastErrorText.find(mounted ? "только для чтения" : "нет прав на запись в папку"),
              std::string::npos)
        << run.view.lastErrorText;
    EXPECT_EQ(run.dir.Names(), (std::set<std::string>{"ёж.mp3", "уж.mp3"}));
}

TEST(RunOnDisk, FolderRemovedAfterTheStartGivesAnEmptyRun) {
    DiskRun run;
    // A folder that cannot be found gives an empty list: the status is hidden at the end and no
    // error box appears.
    run.engine.RunBatch(run.dir.path() + "/gone", "mp3", RunMode::Transliterate);
    EXPECT_EQ(run.view.calls.back(), "hidden");
    EXPECT_TRUE(run.view.errors.empty());
}
