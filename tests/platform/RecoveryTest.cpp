// What an interrupted rename leaves, and how the next run puts it right.
#include <cerrno>
#include <map>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/posix/PosixInternals.h"
#include "support/TempFolder.h"

namespace {

using namespace quillow::platform;
using detail::RenameMethod;
using quillow::test::AllEntries;
using quillow::test::ReadFile;
using quillow::test::TempFolder;
using quillow::test::WriteFile;

const std::string kMark(kPlaceholderContent);

std::string Recovery(const std::string& name) { return name + std::string(kRecoverySuffix); }

TEST(Recovery, EachKindOfLeftover) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> before;  // name -> content
        std::string newName;                        // expected in the result
        RenameStatus status;
        std::map<std::string, std::string> after;
    };
    const std::string song = "a song";
    const Case cases[] = {
        {"target free",
         {{Recovery("x.mp3"), song}},
         "x.mp3",
         RenameStatus::Renamed,
         {{"x.mp3", song}}},
        {"target taken",
         {{Recovery("x.mp3"), song}, {"x.mp3", "another song"}},
         "x.mp3",
         RenameStatus::Taken,
         {{Recovery("x.mp3"), song}, {"x.mp3", "another song"}}},
        {"marked placeholder at the target",
         {{Recovery("x.mp3"), song}, {"x.mp3", kMark}},
         "x.mp3",
         RenameStatus::Renamed,
         {{"x.mp3", song}}},
        {"placeholder killed before its mark",
         {{Recovery("x.mp3"), song}, {"x.mp3", ""}},
         "x.mp3",
         RenameStatus::Renamed,
         {{"x.mp3", song}}},
        {"a file that only looks like a placeholder at the target",
         {{Recovery("x.mp3"), song}, {"x.mp3", kMark + "!"}},
         "x.mp3",
         RenameStatus::Taken,
         {{Recovery("x.mp3"), song}, {"x.mp3", kMark + "!"}}},
        {"the same length, one byte off",
         {{Recovery("x.mp3"), song}, {"x.mp3", "q" + kMark.substr(1)}},
         "x.mp3",
         RenameStatus::Taken,
         {{Recovery("x.mp3"), song}, {"x.mp3", "q" + kMark.substr(1)}}},
        {"marked placeholder under a recovery name",
         {{Recovery("x.mp3"), kMark}},
         "",
         RenameStatus::Renamed,
         {}},
        {"a song that only looks like a placeholder",
         {{Recovery("x.mp3"), kMark.substr(0, kMark.size() - 1)}},
         "x.mp3",
         RenameStatus::Renamed,
         {{"x.mp3", kMark.substr(0, kMark.size() - 1)}}},
        {"an empty file is a song there",
         {{Recovery("x.mp3"), ""}},
         "x.mp3",
         RenameStatus::Renamed,
         {{"x.mp3", ""}}},
        {"hidden target",
         {{Recovery(".x.mp3"), song}},
         ".x.mp3",
         RenameStatus::Renamed,
         {{".x.mp3", song}}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        for (const auto& [name, content] : c.before) WriteFile(folder / name, content);
        std::vector<std::string> names;
        std::vector<std::string> leftovers;
        ASSERT_TRUE(ScanFolderFiles(folder.path(), "*.mp3", names, leftovers)) << c.what;
        ASSERT_EQ(leftovers.size(), 1u) << c.what;
        const LeftoverRecovery done = RecoverLeftover(folder.path(), leftovers[0]);
        EXPECT_EQ(done.leftover, leftovers[0]) << c.what;
        EXPECT_EQ(done.newName, c.newName) << c.what;
        EXPECT_EQ(done.result.status, c.status) << c.what;
        std::map<std::string, std::string> after;
        for (const std::string& name : AllEntries(folder.path()))
            after[name] = ReadFile(folder / name).value_or("?");
        EXPECT_EQ(after, c.after) << c.what;
    }
}

TEST(Recovery, SecondLinkOfAMovedFileIsRemoved) {
    TempFolder folder;
    WriteFile(folder / "x.mp3", "song");
    ASSERT_EQ(::link((folder / "x.mp3").c_str(), (folder / Recovery("x.mp3")).c_str()), 0);
    const LeftoverRecovery done = RecoverLeftover(folder.path(), Recovery("x.mp3"));
    EXPECT_TRUE(done.result.ok());
    EXPECT_EQ(AllEntries(folder.path()), (std::set<std::string>{"x.mp3"}));
    EXPECT_EQ(ReadFile(folder / "x.mp3"), "song");
}

TEST(Recovery, ScanNotesLeftoversOnly) {
    TempFolder folder;
    for (const char* name : {"a.mp3", "b.mp3.quillow-rename", ".c.mp3.quillow-rename",
                             "d.quillow-rename.mp3", ".quillow-rename", "e.txt.quillow-rename"}) {
        WriteFile(folder / name, "x");
    }
    ASSERT_EQ(::mkdir((folder / "dir.quillow-rename").c_str(), 0755), 0);
    std::vector<std::string> names;
    std::vector<std::string> leftovers;
    ASSERT_TRUE(ScanFolderFiles(folder.path(), "*.mp3", names, leftovers));
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"a.mp3", "d.quillow-rename.mp3"}));
    EXPECT_EQ(std::set<std::string>(leftovers.begin(), leftovers.end()),
              (std::set<std::string>{"b.mp3.quillow-rename", ".c.mp3.quillow-rename",
                                     "e.txt.quillow-rename"}));
}

TEST(Recovery, RecoveryNameKeepsWithin255Bytes) {
    EXPECT_EQ(RecoveryName("a.mp3"), "a.mp3" + std::string(kRecoverySuffix));
    const std::string cyrillic = std::string(233, 'x') + "ёёёё.mp3";  // 245 bytes
    const std::string cut = RecoveryName(cyrillic, 255);
    EXPECT_LE(cut.size(), 255u);
    // Cut before the extension, which stays, and not inside a letter.
    EXPECT_EQ(cut, std::string(233, 'x') + "ё.mp3" + std::string(kRecoverySuffix));
    EXPECT_EQ(RecoveryName(cyrillic, std::string::npos), cyrillic + std::string(kRecoverySuffix));
}

// Every call that changes the folder fails in turn, once: the file must end
// under its old, new or recovery name, never elsewhere, never twice, with
// nothing else left.
int failAt = 0;
int changes = 0;
int FailOnce() { return ++changes == failAt ? EIO : 0; }

TEST(Recovery, EachStepsFailureLeavesTheFileUnderOneOfItsNames) {
    struct Case {
        std::string from;
        std::string to;
    };
    const Case cases[] = {{"a.mp3", "A.mp3"}, {"ёж.mp3", "yozh.mp3"}};
    for (const RenameMethod method : {RenameMethod::LinkUnlink, RenameMethod::Placeholder}) {
        for (const Case& c : cases) {
            const std::set<std::string> ownNames = {c.from, c.to, Recovery(c.to)};
            // The changes of an uninterrupted rename, then each of them failing.
            int total = 0;
            for (failAt = 0; failAt <= total + 1; ++failAt) {
                const std::string trace = c.from + " method " +
                                          std::to_string(static_cast<int>(method)) +
                                          " failing change " + std::to_string(failAt);
                TempFolder folder;
                WriteFile(folder / c.from, "the song");
                changes = 0;
                detail::folderChangeHook = FailOnce;
                const RenameResult result =
                    detail::RenameNoReplaceFrom(folder / c.from, folder / c.to, method);
                detail::folderChangeHook = nullptr;
                if (failAt == 0) total = changes;
                const std::set<std::string> entries = AllEntries(folder.path());
                ASSERT_EQ(entries.size(), 1u) << trace;
                const std::string& name = *entries.begin();
                EXPECT_EQ(ownNames.count(name), 1u) << trace << ": " << name;
                EXPECT_EQ(ReadFile(folder / name), "the song") << trace;
                EXPECT_EQ(result.ok(), name == c.to) << trace;
                if (!result.ok()) {
                    EXPECT_EQ(result.systemCode, EIO) << trace;
                }
            }
            EXPECT_GE(total, 2) << c.from;
        }
    }
}

}  // namespace
