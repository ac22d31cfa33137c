/*
 * Checks how paths are split into folder and name, how one trailing separator is stripped, and how
 * the pieces are joined again, using tables of literal paths. The _WIN32 macro selects the group,
 * so a build runs either the POSIX rules or the Windows ones. Stripping and joining belong
 * together: a stripped root works as a folder only because the join puts the separator back.
 */
#include <gtest/gtest.h>

#include "engine/Paths.h"

using namespace quillow;

#ifndef _WIN32
TEST(PathsPosix, NameAndFolderPart) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"/music/a.mp3", "/music/", "a.mp3"},
        {"/a.mp3", "/", "a.mp3"},
        {"a.mp3", "", "a.mp3"},
        {"/music/", "/music/", ""},
        {"/x:y/b\\c.mp3", "/x:y/", "b\\c.mp3"},  // only "/" separates here
    };
    // The folder part keeps its closing separator, so folder plus name gives back the whole path
    // in each case.
    for (const auto& c : cases) {
        EXPECT_EQ(FolderPart(c.path), c.folder) << c.path;
        EXPECT_EQ(NamePart(c.path), c.name) << c.path;
    }
}

TEST(PathsPosix, TrailingSeparatorRuleRemovesOneAndRootBecomesEmpty) {
    struct Case {
        const char* before;
        const char* after;
        bool changed;
    } cases[] = {
        {"/music/", "/music", true},
        {"/music", "/music", false},
        {"/music//", "/music/", true},
        {"/", "", true},
    };
    for (const auto& c : cases) {
        // StripTrailingSeparator edits its argument in place, so each case needs its own string,
        // and both the flag and the text are checked.
        std::string text = c.before;
        EXPECT_EQ(StripTrailingSeparator(text), c.changed) << c.before;
        EXPECT_EQ(text, c.after) << c.before;
    }
    // "/" strips to an empty folder above; the join still adds the separator, giving "/a.mp3" and
    // not the relative "a.mp3".
    EXPECT_EQ(JoinFolderAndName("", "a.mp3"), "/a.mp3");
    EXPECT_EQ(JoinFolderAndName("/music", "a.mp3"), "/music/a.mp3");
}
#endif

#ifdef _WIN32
TEST(PathsWindows, BackslashSlashAndColonEndTheFolderPart) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"D:\\Music\\a.mp3", "D:\\Music\\", "a.mp3"},
        {"D:\\a.mp3", "D:\\", "a.mp3"},
        {"D:a.mp3", "D:", "a.mp3"},
        {"D:/Music/a.mp3", "D:/Music/", "a.mp3"},
        {"\\\\server\\share\\a.mp3", "\\\\server\\share\\", "a.mp3"},
        {"a.mp3", "", "a.mp3"},
        {"D:\\Music\\", "D:\\Music\\", ""},
    };
    // A drive colon ends the folder part even without a slash: "D:a.mp3" splits into "D:" and
    // "a.mp3".
    for (const auto& c : cases) {
        EXPECT_EQ(FolderPart(c.path), c.folder) << c.path;
        EXPECT_EQ(NamePart(c.path), c.name) << c.path;
    }
}

TEST(PathsWindows, TrailingBackslashRuleAndDriveRoot) {
    struct Case {
        const char* before;
        const char* after;
        bool changed;
    } cases[] = {
        {"D:\\Music\\", "D:\\Music", true},
        {"D:\\Music", "D:\\Music", false},
        {"D:\\Music\\\\", "D:\\Music\\", true},  // only one goes
        {"D:\\", "D:", true},
        {"D:/Music/", "D:/Music/", false},  // only the backslash counts
    };
    for (const auto& c : cases) {
        std::string text = c.before;
        EXPECT_EQ(StripTrailingSeparator(text), c.changed) << c.before;
        EXPECT_EQ(text, c.after) << c.before;
    }
    // "D:" stands for the root of drive D, addressed as "D:\".
    EXPECT_EQ(JoinFolderAndName("D:", "a.mp3"), "D:\\a.mp3");
    EXPECT_EQ(JoinFolderAndName("D:\\Music", "a.mp3"), "D:\\Music\\a.mp3");
}
#endif
