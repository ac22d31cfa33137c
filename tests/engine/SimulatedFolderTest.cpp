// The dry run's folder: listed once from disk, renamed only in memory.
#include <gtest/gtest.h>

#include <cerrno>

#include "engine/SimulatedFolder.h"
#include "support/TempFolder.h"

using namespace quillow;
using quillow::test::TempFolder;

TEST(SimulatedFolder, RenamesNamesNeverFilesAndNeverReplaces) {
    TempFolder dir;
    dir.Write("a.mp3");
    dir.Write("b.mp3");
    dir.Write("notes.txt");
    const auto before = dir.Names();
    // Entries that are not listed still stand in the way of a rename.
    SimulatedFolder folder({"notes.txt", "sub.mp3", ".hidden.mp3", "a.mp3", "b.mp3"});
    EXPECT_EQ(folder.CountFolderFiles(dir.path(), "mp3"), 2);
    EXPECT_EQ(folder.ListFolderFiles(dir.path(), "*.mp3"),
              (std::vector<std::string>{"a.mp3", "b.mp3"}));

    const struct {
        const char* from;
        std::string to;
        bool ok;
        int error;
    } steps[] = {
        {"a.mp3", "a.mp3", true, 0},
        {"a.mp3", "b.mp3", false, EEXIST},
        {"a.mp3", "sub.mp3", false, EEXIST},
        {"a.mp3", ".hidden.mp3", false, EEXIST},
        {"a.mp3", "notes.txt", false, EEXIST},
        {"a.mp3", "c.mp3", true, 0},
        {"a.mp3", "d.mp3", false, ENOENT},  // a.mp3 is gone now
        {"b.mp3", "a.mp3", true, 0},        // its name was freed
        {"c.mp3", "A.mp3", true, 0},        // byte for byte: another name
        {"A.mp3", std::string(255, 'x'), true, 0},
        {"a.mp3", std::string(256, 'y'), false, ENAMETOOLONG},
        {"a.mp3", std::string("e\0f", 3), false, EINVAL},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.from) + " -> " + step.to.substr(0, 20));
        const platform::RenameResult result = folder.RenameNoReplace(dir / step.from, dir / step.to);
        EXPECT_EQ(result.ok(), step.ok);
        EXPECT_EQ(result.systemCode, step.error);
    }
    // Only within the listed folder.
    EXPECT_FALSE(folder.RenameNoReplace(dir / "a.mp3", dir.path() + "/sub/a.mp3").ok());
    EXPECT_FALSE(folder.RenameNoReplace("/elsewhere/a.mp3", dir / "z.mp3").ok());

    EXPECT_EQ(dir.Names(), before);
}

// On a file system that folds letter case and refuses Windows characters,
// the simulated folder does the same: a change of case only is one entry, a
// name in another case is taken, a "?" is refused.
TEST(SimulatedFolder, FollowsTheRulesOfTheFileSystem) {
    TempFolder dir;
    dir.Write("a.mp3");
    dir.Write("b.mp3");
    using platform::RenameStatus;
    SimulatedFolder folder({"Sub.MP3", "a.mp3", "b.mp3"}, platform::NamingRules{true, true, true});
    folder.ListFolderFiles(dir.path(), "*.mp3");
    const struct {
        const char* from;
        const char* to;
        RenameStatus status;
    } steps[] = {
        {"a.mp3", "A.MP3", RenameStatus::Renamed},  // case only
        {"A.MP3", "B.mp3", RenameStatus::Taken},
        {"A.MP3", "sub.mp3", RenameStatus::Taken},
        {"A.MP3", "Who?.mp3", RenameStatus::NameNotAllowed},
        {"A.MP3", "Хор: Весна.mp3", RenameStatus::NameNotAllowed},
        {"b.mp3", "c.mp3", RenameStatus::Renamed},
        {"A.MP3", "B.MP3", RenameStatus::Renamed},  // freed by the rename before
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.from) + " -> " + step.to);
        EXPECT_EQ(folder.RenameNoReplace(dir / step.from, dir / step.to).status, step.status);
    }
}
