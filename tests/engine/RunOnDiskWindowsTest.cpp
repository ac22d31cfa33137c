// Runs against real folders through the Windows platform layer: what the
// attributes leave out, collisions, and a drive root as the folder.
#include <windows.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Paths.h"
#include "support/RecordingView.h"
#include "support/TempFolder.h"

using namespace quillow;
using quillow::test::FsPath;
using quillow::test::RecordingView;
using quillow::test::TempFolder;

namespace {

struct DiskRun {
    TempFolder dir;
    RecordingView view;
    DiskFolderAccess disk;
    Engine engine{view, disk};
    // The folder is a parameter because one test passes a drive such as "X:" in place of the
    // temporary folder's own path.
    void Run(const std::string& folder, const std::string& ext = "mp3") {
        engine.RunBatch(folder, ext, RunMode::Transliterate);
    }
    void SetAttributes(const std::string& name, DWORD attributes) const {
        // A failed ASSERT leaves only this helper, not the test that called it; the name in the
        // message tells which file it was.
        ASSERT_TRUE(::SetFileAttributesW(FsPath(dir / name).c_str(), attributes)) << name;
    }
};

using Names = std::set<std::string>;

}  // namespace

TEST(RunOnDiskWindows, HiddenSystemAndFoldersAreLeftAloneReadOnlyFilesAreRenamed) {
    DiskRun run;
    run.dir.Write("ветер.mp3", "wind");
    run.dir.Write("только.mp3", "read-only");  // "только" becomes "tol'ko"
    run.dir.Write("скрытый.mp3", "hidden");
    run.dir.Write("системный.mp3", "system");
    run.dir.Write("текст.txt", "text");
    ASSERT_TRUE(::CreateDirectoryW(FsPath(run.dir / "папка.mp3").c_str(), nullptr));
    // Each call replaces the file's whole attribute set, so every file is tested with one
    // attribute alone.
    run.SetAttributes("только.mp3", FILE_ATTRIBUTE_READONLY);
    run.SetAttributes("скрытый.mp3", FILE_ATTRIBUTE_HIDDEN);
    run.SetAttributes("системный.mp3", FILE_ATTRIBUTE_SYSTEM);
    run.Run(run.dir.path());

    EXPECT_EQ(run.dir.Names(), (Names{"veter.mp3", "tol'ko.mp3", "скрытый.mp3", "системный.mp3",
                                      "текст.txt", "папка.mp3"}));
    EXPECT_EQ(run.dir.Read("tol'ko.mp3"), "read-only");
    EXPECT_TRUE(run.view.errors.empty());
    // The two are ветер.mp3 and только.mp3; the hidden file, the system file and the folder are
    // not even counted.
    EXPECT_EQ(run.view.calls[run.view.calls.size() - 2], "text Файлов:  2/2");
}

TEST(RunOnDiskWindows, CollisionsAndCaseOnlyTwinsNeverReplaceAFile) {
    DiskRun run;
    run.dir.Write("Шар.mp3", "first");
    run.dir.Write("Щар.mp3", "second");
    run.dir.Write("Юг.mp3", "south");
    run.dir.Write("YUG.mp3", "latin");  // "Yug.mp3" is taken in another letter case
    run.Run(run.dir.path());

    // The file system treats "Yug.mp3" and "YUG.mp3" as one entry, so Юг.mp3 has to stay, and the
    // Latin file keeps its capitals.
    EXPECT_EQ(run.dir.Names(), (Names{"Shar.mp3", "Щар.mp3", "Юг.mp3", "YUG.mp3"}));
    EXPECT_EQ(run.dir.Read("Shar.mp3"), "first");
    EXPECT_EQ(run.dir.Read("YUG.mp3"), "latin");
    EXPECT_EQ(run.view.errors, (std::vector<std::string>{"Щар.mp3 - ошибка переименования файла.",
                                                         "Юг.mp3 - ошибка переименования файла."}));
}

TEST(RunOnDiskWindows, DriveRootWithoutItsBackslash) {
    // A drive letter for the test's folder: "X:\" is picked, the start button
    // makes it "X:", and the run reads and renames "X:\name".
    DiskRun run;
    run.dir.Write("ёж.mp3", "hedgehog");
    const std::wstring target = FsPath(run.dir.path()).native();
    // Zero means that no letter has been found; it ends the search when set and decides the skip
    // below.
    wchar_t letter = 0;
    for (wchar_t candidate = L'Q'; candidate <= L'Y' && letter == 0; ++candidate) {
        // The braces make a two-character string. With parentheses, L'Q' would be taken as a count
        // and give 81 colons.
        const std::wstring drive{candidate, L':'};
        // A letter that already has a root belongs to another drive and is passed over.
        // GetDriveTypeW needs the trailing backslash to ask about the root.
        if (::GetDriveTypeW((drive + L"\\").c_str()) != DRIVE_NO_ROOT_DIR) continue;
        if (!::DefineDosDeviceW(0, drive.c_str(), target.c_str())) continue;
        // Wine records the name but its file system does not follow it.
        if (::GetDriveTypeW((drive + L"\\").c_str()) == DRIVE_NO_ROOT_DIR) {
            ::DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, drive.c_str(),
                               target.c_str());
            // Another letter would fare no better, so the search ends with letter still 0 and the
            // test is skipped.
            break;
        }
        // Set only once the new drive has been seen to answer, so a letter that is not 0 always
        // has a definition to remove.
        letter = candidate;
    }
    if (letter == 0) GTEST_SKIP() << "no drive letter could be given to a folder here";
    const std::wstring drive{letter, L':'};
    std::string folderText = std::string(1, static_cast<char>(letter)) + ":\\";
    // An EXPECT, not an ASSERT: returning here would leave the drive letter defined after the
    // test.
    EXPECT_TRUE(StripTrailingSeparator(folderText));
    // Windows reads "X:name" as relative to the drive's current folder, so the engine has to put
    // the separator back between "X:" and each name.
    run.Run(folderText);
    ::DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, drive.c_str(),
                       target.c_str());

    EXPECT_EQ(run.dir.Names(), Names{"yozh.mp3"});
    EXPECT_TRUE(run.view.errors.empty());
    EXPECT_EQ(run.view.calls[run.view.calls.size() - 2], "text Файлов:  1/1");
}
