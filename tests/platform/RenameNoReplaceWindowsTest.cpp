// No-replace rename on Windows: MoveFileW never replaces, equal paths
// succeed while the file exists, a case-only change renames in place.
#include <windows.h>

#include <cerrno>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "tests/platform/TestSupport.h"

namespace {

using quillow::platform::RenameNoReplace;
using quillow::test::AllEntries;
using quillow::test::NativePath;
using quillow::test::ReadFile;
using quillow::test::TempFolder;
using quillow::test::WriteFile;
using Entries = std::set<std::string>;

TEST(RenameNoReplaceWindows, OutcomesAndTheFolderAfterwards) {
    struct Case {
        const char* label;
        std::string from;  // names in the folder, which holds old.mp3 and taken.mp3
        std::string to;
        bool result;
        int error;  // errno after a failure, as POSIX leaves it
        Entries after;
    };
    const Case cases[] = {
        {"free name", "old.mp3", "новое.mp3", true, 0, {"новое.mp3", "taken.mp3"}},
        {"taken name", "old.mp3", "taken.mp3", false, EEXIST, {"old.mp3", "taken.mp3"}},
        {"taken in other case", "old.mp3", "TAKEN.MP3", false, EEXIST, {"old.mp3", "taken.mp3"}},
        {"equal paths", "old.mp3", "old.mp3", true, 0, {"old.mp3", "taken.mp3"}},
        {"equal paths, no file", "gone.mp3", "gone.mp3", false, ENOENT, {"old.mp3", "taken.mp3"}},
        {"old file gone", "gone.mp3", "new.mp3", false, ENOENT, {"old.mp3", "taken.mp3"}},
        {"name not allowed", "old.mp3", "a|b.mp3", false, EINVAL, {"old.mp3", "taken.mp3"}},
        {"wildcard in name", "old.mp3", "a?.mp3", false, EINVAL, {"old.mp3", "taken.mp3"}},
        {"zero byte", "old.mp3", std::string("new\0.mp3", 8), false, EINVAL, {"old.mp3", "taken.mp3"}},
        {"not UTF-8", "old.mp3", "\xcf\xe5.mp3", false, EINVAL, {"old.mp3", "taken.mp3"}},
        {"missing folder", "old.mp3", "missing\\new.mp3", false, ENOENT, {"old.mp3", "taken.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        WriteFile(folder / "old.mp3", "old");
        WriteFile(folder / "taken.mp3", "taken");
        errno = 0;
        EXPECT_EQ(RenameNoReplace(folder / c.from, folder / c.to).ok(), c.result);
        if (!c.result) {
            EXPECT_EQ(errno, c.error);
        }
        EXPECT_EQ(AllEntries(folder.Path()), c.after);
        EXPECT_EQ(ReadFile(folder / "taken.mp3").value_or(""), "taken");
    }
}

TEST(RenameNoReplaceWindows, CaseOnlyChangeRenamesInPlace) {
    TempFolder folder;
    WriteFile(folder / "ветер.mp3", "wind");
    ASSERT_TRUE(RenameNoReplace(folder / "ветер.mp3", folder / "Ветер.MP3").ok());
    EXPECT_EQ(AllEntries(folder.Path()), Entries{"Ветер.MP3"});
    EXPECT_EQ(ReadFile(folder / "Ветер.MP3").value_or(""), "wind");
}

TEST(RenameNoReplaceWindows, ReadOnlyFileIsRenamed) {
    // The read-only attribute guards the contents, not the name.
    TempFolder folder;
    WriteFile(folder / "ёж.mp3", "hedgehog");
    ASSERT_TRUE(::SetFileAttributesW(NativePath(folder / "ёж.mp3").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(RenameNoReplace(folder / "ёж.mp3", folder / "yozh.mp3").ok());
    EXPECT_EQ(AllEntries(folder.Path()), Entries{"yozh.mp3"});
}

TEST(RenameNoReplaceWindows, FileInUseIsNotRenamed) {
    // Another program holds the file open without delete sharing.
    TempFolder folder;
    WriteFile(folder / "busy.mp3", "busy");
    const HANDLE held = ::CreateFileW(NativePath(folder / "busy.mp3").c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    errno = 0;
    const bool renamed = RenameNoReplace(folder / "busy.mp3", folder / "free.mp3").ok();
    const int error = errno;
    ::CloseHandle(held);
    EXPECT_FALSE(renamed);
    EXPECT_EQ(error, EBUSY);
    EXPECT_EQ(AllEntries(folder.Path()), Entries{"busy.mp3"});
}

}  // namespace
