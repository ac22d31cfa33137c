// Folder listing and directory test on Windows: the attributes decide what a
// run sees.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/Utf8.h"
#include "platform/windows/WindowsInternals.h"
#include "support/TempFolder.h"

namespace {

using namespace quillow::platform;
using quillow::test::FsPath;
using quillow::test::TempFolder;
using quillow::test::WriteFile;
using Names = std::vector<std::string>;

// Zero is free to mark a directory because each file row carries at least one attribute bit.
struct Entry {
    const char* name;
    DWORD attributes;  // 0: a directory
};

// Hidden and system entries, directories and volume labels are left out;
// read-only and archive files are listed. A leading dot hides nothing here.
const Entry kEntries[] = {
    {"a.mp3", FILE_ATTRIBUTE_NORMAL},
    {"B.MP3", FILE_ATTRIBUTE_ARCHIVE},
    {"только-чтение.mp3", FILE_ATTRIBUTE_READONLY},
    {"песня.МП3", FILE_ATTRIBUTE_NORMAL},
    {".dot.mp3", FILE_ATTRIBUTE_NORMAL},
    {"hidden.mp3", FILE_ATTRIBUTE_HIDDEN},
    {"system.mp3", FILE_ATTRIBUTE_SYSTEM},
    {"hidden-system.mp3", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
    {"hidden-readonly.mp3", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY},
    {"dir.mp3", 0},
    {"c.wav", FILE_ATTRIBUTE_NORMAL},
};

class FolderListingWindows : public ::testing::Test {
protected:
    void SetUp() override {
        for (const Entry& e : kEntries) {
            const std::wstring path = FsPath(folder_ / e.name).native();
            if (e.attributes == 0) {
                ASSERT_TRUE(::CreateDirectoryW(path.c_str(), nullptr)) << e.name;
                continue;
            }
            // The content goes in before the attributes are set, since a file that is already
            // read-only could not be opened for writing.
            WriteFile(folder_ / e.name, e.name);
            ASSERT_TRUE(::SetFileAttributesW(path.c_str(), e.attributes)) << e.name;
            // Wine keeps these attributes only where it can store them.
            constexpr DWORD kShown =
                FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;
            // Compares just the three bits that the tests rely on. Had a hidden bit been dropped
            // silently, the file would be listed and the failure would wrongly point at the
            // listing.
            ASSERT_EQ(::GetFileAttributesW(path.c_str()) & kShown, e.attributes & kShown)
                << e.name << ": attributes not kept";
        }
    }
    TempFolder folder_;
};

TEST_F(FolderListingWindows, HiddenSystemAndDirectoriesLeftOutReadOnlyListed) {
    // Six entries of the table can be listed, but "песня.МП3" has a Cyrillic extension and "c.wav"
    // a different one, which leaves these four for "*.mp3".
    const Names expected = {".dot.mp3", "a.mp3", "B.MP3", "только-чтение.mp3"};
    EXPECT_EQ(ListFolderFiles(folder_.path(), "*.mp3"), expected);
    EXPECT_EQ(CountFolderFiles(folder_.path(), "mp3"), 4);
    EXPECT_EQ(CountFolderFiles(folder_.path(), "Mp3"), 4);
    EXPECT_EQ(CountFolderFiles(folder_.path(), "мп3"), 1);
    EXPECT_EQ(ListFolderFiles(folder_.path(), "*.мп3"), Names{"песня.МП3"});
    EXPECT_EQ(CountFolderFiles(folder_.path(), "wav"), 1);
    EXPECT_EQ(CountFolderFiles(folder_.path(), "ogg"), 0);
    EXPECT_EQ(ListFolderFiles(folder_.path(), "*.ogg"), Names{});
    // A forward slash ends the folder part as well.
    EXPECT_EQ(CountFolderFiles(folder_.path() + "/", "mp3"), 4);
}

// Hands the bits straight to the rule, which also covers a volume label, something SetUp does not
// create. One excluding bit is enough: system together with archive is refused, although archive
// alone is listed.
TEST_F(FolderListingWindows, AttributeRuleAlone) {
    struct Case {
        DWORD attributes;
        bool listed;
    };
    const Case cases[] = {
        {FILE_ATTRIBUTE_NORMAL, true},
        {FILE_ATTRIBUTE_ARCHIVE, true},
        {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, true},
        {FILE_ATTRIBUTE_HIDDEN, false},
        {FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE, false},
        {FILE_ATTRIBUTE_DIRECTORY, false},
        {0x8, false},  // volume label
    };
    for (const Case& c : cases)
        EXPECT_EQ(detail::IsListedAttributes(c.attributes), c.listed) << c.attributes;
}

TEST_F(FolderListingWindows, MaskMatchesTheLongNameOnly) {
    // The system's own search would also match the short name "SONG~1.AIF".
    WriteFile(folder_ / "song.aiff", "long extension");
    // This file proves that the mask does find a true "aif" extension. The test gives the same
    // result whether or not the volume creates short names, because it never asks for one.
    WriteFile(folder_ / "tune.aif", "short extension");
    EXPECT_EQ(ListFolderFiles(folder_.path(), "*.aif"), Names{"tune.aif"});
    EXPECT_EQ(CountFolderFiles(folder_.path(), "aif"), 1);
}

TEST_F(FolderListingWindows, FolderThatCannotBeSearchedGivesNothing) {
    // The third path keeps its zero byte through the explicit length 5. Cut off at that byte it
    // would name the fixture folder, and the count would be 4 instead of 0.
    const std::string cases[] = {
        folder_ / "missing",
        folder_ / "a.mp3",  // a file, not a folder
        folder_.path() + std::string("\0\\sub", 5),
        folder_.path() + "\\\xff",  // no UTF-8: no such name
        folder_ / "*",              // wildcards do not belong in the folder text
    };
    for (const std::string& path : cases) {
        EXPECT_EQ(CountFolderFiles(path, "mp3"), 0) << path;
        EXPECT_EQ(ListFolderFiles(path, "*.mp3"), Names{}) << path;
    }
}

TEST_F(FolderListingWindows, LoneSurrogateNameIsListedAndAddressedAgain) {
    const std::wstring name = L"a\xD800.mp3";
    // Joined as UTF-16, so creating the file does not depend on the UTF-8 conversion that the rest
    // of the test exercises.
    const std::wstring path = FsPath(folder_.path()).native() + L"\\" + name;
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) GTEST_SKIP() << "this file system takes no lone surrogate";
    ::CloseHandle(file);
    const std::string utf8 = quillow::platform::FromUtf16(name);
    // The "?" has to take the unpaired surrogate as one character for this mask to find the file.
    Names listed = ListFolderFiles(folder_.path(), "a?.mp3");
    ASSERT_EQ(listed, Names{utf8});
    // The rename finds the file only if the listed text converts back to exactly the same UTF-16
    // name; a surrogate replaced by some other character on the way would address a name that does
    // not exist.
    EXPECT_TRUE(RenameNoReplace(folder_ / listed[0], folder_ / "renamed.mp3").ok());
    EXPECT_EQ(ListFolderFiles(folder_.path(), "renamed.*"), Names{"renamed.mp3"});
}

TEST(IsDirectoryWindows, DirectoryAttribute) {
    TempFolder folder;
    WriteFile(folder / "file", "x");
    ASSERT_TRUE(::CreateDirectoryW(FsPath(folder / "dir").c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(FsPath(folder / "hidden-dir").c_str(), nullptr));
    // Hidden keeps an entry out of the file listing, but it must not stop a folder from being
    // recognised as a directory.
    ASSERT_TRUE(::SetFileAttributesW(FsPath(folder / "hidden-dir").c_str(), FILE_ATTRIBUTE_HIDDEN));
    wchar_t windows[MAX_PATH] = {};
    // The call returns the length without the terminator, or 0 on failure; more than 2 guarantees
    // that the two characters of the drive taken next are really there.
    ASSERT_GT(::GetWindowsDirectoryW(windows, MAX_PATH), 2u);
    const std::string drive = quillow::platform::FromUtf16(std::wstring(windows, 2));  // "C:"
    struct Case {
        std::string path;
        bool directory;
    };
    // The drive gets a backslash because "C:" alone means the current directory on that drive, not
    // its root.
    const Case cases[] = {
        {folder.path(), true},
        {folder / "dir", true},
        {folder / "hidden-dir", true},
        {folder.path() + "/dir", true},
        {drive + "\\", true},
        {folder / "file", false},
        {folder / "missing", false},
        {"", false},
        {folder.path() + std::string("\0\\file", 6), false},
        {folder.path() + "\\\xff", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsDirectory(c.path), c.directory) << c.path;
}

}  // namespace
