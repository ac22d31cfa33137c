// No-replace rename on Windows: MoveFileW never replaces, equal paths
// succeed while the file exists, a case-only change renames in place.
#include <windows.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/windows/WindowsInternals.h"
#include "platform/Journal.h"
#include "platform/Recovery.h"
#include "platform/TokenNames.h"
#include "support/JournalFiles.h"
#include "support/TempFolder.h"

namespace {

using quillow::platform::RenameNoReplace;
using quillow::test::AllEntries;
using quillow::test::FsPath;
using quillow::test::ReadFile;
using quillow::test::TempFolder;
using quillow::test::WriteFile;
using Entries = std::set<std::string>;

// Each row runs one rename in a fresh folder and then checks the returned status, the exact set of
// names left and the bytes of taken.mp3. A temporary name left behind by the rename would show up
// as an extra entry and fail the row.
TEST(RenameNoReplaceWindows, OutcomesAndTheFolderAfterwards) {
    struct Case {
        const char* label;
        std::string from;  // names in the folder, which holds old.mp3 and taken.mp3
        std::string to;
        bool result;
        quillow::platform::RenameStatus status;
        // Names are compared by exact spelling, so the row for TAKEN.MP3 also proves that the
        // refused rename did not respell taken.mp3.
        Entries after;
    };
    using S = quillow::platform::RenameStatus;
    // The zero-byte row gives its length explicitly: n, e, w, the zero, then .mp3 make 8 bytes.
    // Built from the bare literal, the string would end at the zero and become "new", a free name
    // that renames without complaint.
    const Case cases[] = {
        {"free name", "old.mp3", "новое.mp3", true, S::Renamed, {"новое.mp3", "taken.mp3"}},
        {"taken name", "old.mp3", "taken.mp3", false, S::Taken, {"old.mp3", "taken.mp3"}},
        {"taken in other case",
         "old.mp3",
         "TAKEN.MP3",
         false,
         
         S::Taken,
         {"old.mp3", "taken.mp3"}},
        {"equal paths", "old.mp3", "old.mp3", true, S::Renamed, {"old.mp3", "taken.mp3"}},
        {"equal paths, no file",
         "gone.mp3",
         "gone.mp3",
         false,
         
         S::SourceGone,
         {"old.mp3", "taken.mp3"}},
        {"old file gone",
         "gone.mp3",
         "new.mp3",
         false,
         
         S::SourceGone,
         {"old.mp3", "taken.mp3"}},
        {"name not allowed",
         "old.mp3",
         "a|b.mp3",
         false,
         
         S::NameNotAllowed,
         {"old.mp3", "taken.mp3"}},
        {"wildcard in name",
         "old.mp3",
         "a?.mp3",
         false,
         
         S::NameNotAllowed,
         {"old.mp3", "taken.mp3"}},
        {"zero byte",
         "old.mp3",
         std::string("new\0.mp3", 8),
         false,
         
         S::NameNotAllowed,
         {"old.mp3", "taken.mp3"}},
        {"not UTF-8",
         "old.mp3",
         "\xcf\xe5.mp3",
         false,
         
         S::NameNotAllowed,
         {"old.mp3", "taken.mp3"}},
        {"missing folder",
         "old.mp3",
         "missing\\new.mp3",
         false,
         
         S::Other,
         {"old.mp3", "taken.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Built inside the loop because a row that succeeds moves old.mp3 away, and the next row
        // needs it back.
        TempFolder folder;
        WriteFile(folder / "old.mp3", "old");
        WriteFile(folder / "taken.mp3", "taken");
        const quillow::platform::RenameResult result =
            RenameNoReplace(folder / c.from, folder / c.to);
        EXPECT_EQ(result.ok(), c.result);
        // As ints, a mismatch prints as two readable numbers.
        EXPECT_EQ(static_cast<int>(result.status), static_cast<int>(c.status));
        EXPECT_EQ(AllEntries(folder.path()), c.after);
        // The listing compares names only, so a copy written over taken.mp3 could leave the same
        // names; the content tells them apart. A missing file reads as "" and fails too.
        EXPECT_EQ(ReadFile(folder / "taken.mp3").value_or(""), "taken");
    }
}

// Every move goes through MoveFileExW with flags that never allow a copy
// (a device's name would take the file) nor replace an entry.
TEST(RenameNoReplaceWindows, MovesNeverCopyNorReplace) {
    // The replacement below has to convert to a plain function pointer, so it cannot capture; a
    // static local is reachable without a capture.
    static std::vector<unsigned long> flags;
    // The static outlives the test body, so a repeated run in one process would otherwise start
    // with the flags of the earlier run.
    flags.clear();
    auto* const real = quillow::platform::detail::moveFileCall;
    // Records the flags and still performs the real move, so both renames below take their normal
    // course and their results can be checked.
    quillow::platform::detail::moveFileCall = [](const wchar_t* from, const wchar_t* to,
                                                 unsigned long given) {
        flags.push_back(given);
        return ::MoveFileExW(from, to, given) ? 1 : 0;
    };
    TempFolder folder;
    WriteFile(folder / "ветер.mp3", "wind");
    EXPECT_TRUE(RenameNoReplace(folder / "ветер.mp3", folder / "veter.mp3").ok());
    EXPECT_TRUE(RenameNoReplace(folder / "veter.mp3", folder / "VETER.mp3").ok());
    // Put back before the first ASSERT, which returns from the test at once on failure and would
    // leave the replacement installed for later tests.
    quillow::platform::detail::moveFileCall = real;
    // With nothing recorded, the loop below would pass without checking anything.
    ASSERT_FALSE(flags.empty());
    for (const unsigned long given : flags) {
        EXPECT_EQ(given & MOVEFILE_COPY_ALLOWED, 0u);
        EXPECT_EQ(given & MOVEFILE_REPLACE_EXISTING, 0u);
        // A move delayed until reboot reports success while the old name is still in place.
        EXPECT_EQ(given & (MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_CREATE_HARDLINK), 0u);
    }
    EXPECT_EQ(AllEntries(folder.path()), Entries{"VETER.mp3"});
}

TEST(RenameNoReplaceWindows, CaseOnlyChangeRenamesInPlace) {
    TempFolder folder;
    WriteFile(folder / "ветер.mp3", "wind");
    ASSERT_TRUE(RenameNoReplace(folder / "ветер.mp3", folder / "Ветер.MP3").ok());
    // On a case-insensitive volume either spelling opens the file, so only the listing shows that
    // the new one was stored. The first letter is Cyrillic, so the case match has to reach beyond
    // ASCII.
    EXPECT_EQ(AllEntries(folder.path()), Entries{"Ветер.MP3"});
    EXPECT_EQ(ReadFile(folder / "Ветер.MP3").value_or(""), "wind");
}

TEST(RenameNoReplaceWindows, ReadOnlyFileIsRenamed) {
    // The read-only attribute guards the contents, not the name.
    TempFolder folder;
    WriteFile(folder / "ёж.mp3", "hedgehog");
    ASSERT_TRUE(::SetFileAttributesW(FsPath(folder / "ёж.mp3").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(RenameNoReplace(folder / "ёж.mp3", folder / "yozh.mp3").ok());
    EXPECT_EQ(AllEntries(folder.path()), Entries{"yozh.mp3"});
}

TEST(RenameNoReplaceWindows, FileInUseIsNotRenamed) {
    // Another program holds the file open without delete sharing.
    TempFolder folder;
    WriteFile(folder / "busy.mp3", "busy");
    // Renaming needs delete access, which Windows refuses while an open handle does not share it.
    // Sharing is checked per handle, not per process, so a handle held by the test itself is
    // enough.
    const HANDLE held = ::CreateFileW(FsPath(folder / "busy.mp3").c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const quillow::platform::RenameResult result =
        RenameNoReplace(folder / "busy.mp3", folder / "free.mp3");
    ::CloseHandle(held);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.systemCode, ERROR_SHARING_VIOLATION);
    EXPECT_EQ(AllEntries(folder.path()), Entries{"busy.mp3"});
}

// What a run killed between the two moves of a respelling leaves is put
// right by the next run, by the journal in the (test's own) %LOCALAPPDATA%;
// a token the journal does not know is left alone.
TEST(RenameNoReplaceWindows, LeftoversArePutRightByTheJournal) {
    using namespace quillow::platform;
    struct Case {
        const char* label;
        std::string target;  // content at x.mp3; "-" for none; "mark" for our placeholder
        bool knownToken;
        // Not compared in rows where unknown is true; the loop moves on before reaching it.
        RenameStatus status;
        bool unknown;
    };
    const Case cases[] = {
        {"target free", "-", true, RenameStatus::Renamed, false},
        {"our placeholder at the target", "mark", true, RenameStatus::Renamed, false},
        {"target taken", "another song", true, RenameStatus::Taken, false},
        {"a token this machine never recorded", "-", false, RenameStatus::Renamed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        std::string token = "0badf00d";
        // Its token on record, then a power cut.
        const std::string recorded = NewRunToken();
        // Written in every row, so in the last one the journal does hold a token, just not the one
        // in the leftover's name.
        quillow::test::WriteRunFile(folder.path(), recorded);
        if (c.knownToken) token = recorded;
        const std::string leftover = RecoveryName("x.mp3", token);
        WriteFile(folder / leftover, "song");
        if (c.target == "mark") {
            // Made from the same token as the leftover's name, which ties the placeholder to that
            // interrupted run.
            WriteFile(folder / "x.mp3", PlaceholderContent(token));
        } else if (c.target != "-") {
            WriteFile(folder / "x.mp3", c.target);
        }
        const Entries before = AllEntries(folder.path());
        std::vector<std::string> names;
        std::vector<std::string> leftovers;
        ASSERT_TRUE(ScanFolderFiles(folder.path(), "*.mp3", names, leftovers));
        ASSERT_EQ(leftovers, std::vector<std::string>{leftover});
        RunJournal next;
        ASSERT_TRUE(next.Open(folder.path()));
        EXPECT_EQ(next.EarlierTokens().size(), 1u);
        // rfind with position 0 can match only at the start, so this is a prefix test: the state
        // folder must lie under the temporary directory.
        EXPECT_EQ(StateFolder().rfind(quillow::test::Utf8Of(std::filesystem::temp_directory_path()), 0), 0u)
            << StateFolder();
        const std::vector<LeftoverRecovery> done = RecoverLeftovers(folder.path(), leftovers, next);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].unknown, c.unknown);
        if (c.unknown) {
            EXPECT_EQ(AllEntries(folder.path()), before);
            continue;
        }
        EXPECT_EQ(static_cast<int>(done[0].result.status), static_cast<int>(c.status));
        // The one remaining name shows that the leftover is gone, and the content "song" shows
        // that it took the place of any placeholder.
        if (c.status == RenameStatus::Renamed) {
            EXPECT_EQ(AllEntries(folder.path()), Entries{"x.mp3"});
            EXPECT_EQ(ReadFile(folder / "x.mp3"), "song");
        } else {
            EXPECT_EQ(AllEntries(folder.path()), before);
        }
    }
}

}  // namespace
