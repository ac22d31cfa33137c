/*
 * Builds temporary folders of files, links and special entries, then checks what the POSIX
 * listing, counting, scanning and directory calls say about them. The fixture makes one entry per
 * row of a shared table before each of its tests and remembers whether the device node could be
 * created. Its tests compare results with fixed lists or with the kind recorded in the table,
 * while the mask test takes MatchesMask as its reference. The remaining tests make their own
 * folder or read the root.
 */
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/posix/PosixInternals.h"
#include "TestSupport.h"

namespace {

using namespace quillow::platform;
using quillow::test::LocaleSetting;
using quillow::test::TempFolder;
using quillow::test::WriteFile;
using Names = std::vector<std::string>;

// Decides what Make puts on disk, and also which answer the fstatat test expects for the entry.
enum class Kind {
    File,
    Directory,
    Fifo,
    Socket,
    Device,
    LinkToFile,
    LinkToDirectory,
    DanglingLink
};

struct Entry {
    const char* name;
    Kind kind;
};

// Every kind of entry the listing has to tell apart; only regular files and
// links to them, not hidden, are listed.
const Entry kEntries[] = {
    {"a.mp3", Kind::File},
    {"B.MP3", Kind::File},
    {"песня.МП3", Kind::File},  // Cyrillic "МП3", listed for "*.мп3"
    {"link-to-file.mp3", Kind::LinkToFile},
    {".hidden.mp3", Kind::File},
    {"dir.mp3", Kind::Directory},
    {"x.mp3", Kind::Fifo},
    {"socket.mp3", Kind::Socket},
    {"device.mp3", Kind::Device},
    {"link-to-dir.mp3", Kind::LinkToDirectory},
    {"dangling.mp3", Kind::DanglingLink},
    {"c.wav", Kind::File},
};

class FolderListing : public ::testing::Test {
protected:
    void SetUp() override {
        // Both link targets have names without an extension, so they stay out of the "*.mp3"
        // results and the extension counts.
        WriteFile(folder_ / "target", "data");
        ASSERT_EQ(::mkdir((folder_ / "target-dir").c_str(), 0755), 0);
        // A failed ASSERT inside Make returns from Make alone, so the loop still goes on;
        // googletest then skips the test body because SetUp recorded a fatal failure.
        for (const Entry& e : kEntries) Make(e);
    }

    void Make(const Entry& e) {
        const std::string path = folder_ / e.name;
        switch (e.kind) {
            case Kind::File:
                WriteFile(path, e.name);
                break;
            case Kind::Directory:
                ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
                break;
            case Kind::Fifo:
                ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
                break;
            case Kind::Socket: {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                ASSERT_GE(fd, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                // Strictly less, so that at least one byte of the zeroed sun_path is left after
                // the copy and ends the path.
                ASSERT_LT(path.size(), sizeof(address.sun_path));
                path.copy(address.sun_path, path.size());
                // It is bind that creates the entry in the folder, and the entry stays there after
                // the descriptor is closed.
                ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
                ::close(fd);
                break;
            }
            case Kind::Device:
                // Needs root; where it cannot be made, the other kinds still
                // cover the rule.
                if (::mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 3)) != 0) made_device_ = false;
                break;
            case Kind::LinkToFile:
                // The link text is relative, so it resolves against the folder holding the link
                // and not against the working directory.
                ASSERT_EQ(::symlink("target", path.c_str()), 0);
                break;
            case Kind::LinkToDirectory:
                ASSERT_EQ(::symlink("target-dir", path.c_str()), 0);
                break;
            case Kind::DanglingLink:
                ASSERT_EQ(::symlink("missing", path.c_str()), 0);
                break;
        }
    }

    TempFolder folder_;
    // Becomes false when mknod fails; a test that looks up each table entry by name must then skip
    // the device, or its fstatat would fail.
    bool made_device_ = true;
};

TEST_F(FolderListing, ListsRegularFilesAndLinksToThemOnly) {
    LocaleSetting setting("en_US.UTF-8");
    // The comparison includes the order, hence the fixed locale: with letter case ignored "B.MP3"
    // sorts after "a.mp3", where plain byte order would put it first.
    const Names expected = {"a.mp3", "B.MP3", "link-to-file.mp3"};
    EXPECT_EQ(ListFolderFiles(folder_.path(), "*.mp3"), expected);
    EXPECT_EQ(ListFolderFiles(folder_.path(), "*.MP3"), expected);
    // Counting takes the bare extension where listing takes a mask, so "mp3" here corresponds to
    // "*.mp3" above and must give the same three files.
    EXPECT_EQ(CountFolderFiles(folder_.path(), "mp3"), 3);
    EXPECT_EQ(CountFolderFiles(folder_.path(), "Mp3"), 3);
    EXPECT_EQ(CountFolderFiles(folder_.path(), "мп3"), 1);
    EXPECT_EQ(ListFolderFiles(folder_.path(), "*.мп3"), Names{"песня.МП3"});
    EXPECT_EQ(CountFolderFiles(folder_.path(), "wav"), 1);
    EXPECT_EQ(CountFolderFiles(folder_.path(), "ogg"), 0);
    EXPECT_EQ(ListFolderFiles(folder_.path(), "*.ogg"), Names{});
    if (!made_device_) std::cout << "note: no device entry (mknod not permitted)\n";
}

TEST_F(FolderListing, UnknownEntryTypeIsResolvedWithFstatat) {
    // Some file systems report DT_UNKNOWN for every entry: the answer must
    // be the same as with the true type.
    const int fd = ::open(folder_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (const Entry& e : kEntries) {
        if (e.kind == Kind::Device && !made_device_) continue;
        struct stat st {};
        // Without following links, a link is reported as a link, which is also what a directory
        // scan would give as its type.
        ASSERT_EQ(::fstatat(fd, e.name, &st, AT_SYMLINK_NOFOLLOW), 0) << e.name;
        // IFTODT turns the file type bits of st_mode into the matching DT_ value, for example
        // S_IFREG into DT_REG.
        const auto trueType = static_cast<unsigned char>(IFTODT(st.st_mode));
        // ".hidden.mp3" counts as regular here although the listing leaves it out: IsListedEntry
        // is asked about the type, not about the leading dot.
        const bool regular = e.kind == Kind::File || e.kind == Kind::LinkToFile;
        EXPECT_EQ(detail::IsListedEntry(fd, e.name, trueType), regular) << e.name;
        EXPECT_EQ(detail::IsListedEntry(fd, e.name, DT_UNKNOWN), regular) << e.name;
    }
    ::close(fd);
}

TEST_F(FolderListing, FolderThatCannotBeReadGivesNothing) {
    // The explicit length 5 keeps the zero byte in the last path. A C call would stop reading
    // there and see the fixture folder itself, whose three mp3 files would then be counted instead
    // of none.
    const std::string cases[] = {
        folder_ / "missing",
        folder_ / "a.mp3",  // a file, not a folder
        folder_ / "x.mp3",  // a FIFO: must not be opened and waited on
        folder_.path() + std::string("\0/sub", 5),
    };
    for (const std::string& path : cases) {
        EXPECT_EQ(CountFolderFiles(path, "mp3"), 0) << path;
        EXPECT_EQ(ListFolderFiles(path, "*.mp3"), Names{}) << path;
    }
}

TEST_F(FolderListing, LinkedFolderIsListedThroughTheLink) {
    // target-dir is empty until now, so "inner.mp3" is the whole expected result.
    WriteFile(folder_ / "target-dir/inner.mp3", "x");
    EXPECT_EQ(ListFolderFiles(folder_ / "link-to-dir.mp3", "*.mp3"), Names{"inner.mp3"});
}

TEST(FolderListingMask, ListingSelectsExactlyWhatTheMaskMatchSelects) {
    // The scan decides plain "*.ext" masks from the name's last bytes when
    // they are ASCII; names ending in other characters that fold to ASCII
    // letters, and every other kind of mask, must come out as the full
    // match has them.
    TempFolder folder;
    const std::string names[] = {
        "a.mp3",          "b.MP3", "c.mP3",      "d.mp3x",
        "e.mp",           "mp3",   "f.mp3.",     "g.\xEF\xBD\x8Dp3",
        "h.\xE2\x84\xAA", "i.K",   "j.\xC5\xBF", "k.S",
        "l.\xFF",         "m.",    "n..mp3",     "o.ßs",
    };
    for (const std::string& name : names) WriteFile(folder / name, "x");
    const std::string masks[] = {"*.mp3", "*.MP3",  "*.k",  "*.s",  "*.",    "*.mp?",
                                 "*.*3",  "*.\xFF", "*.ss", "*mp3", "?.mp3", "*.Mp3x"};
    for (const std::string& mask : masks) {
        SCOPED_TRACE(mask);
        std::vector<std::string> listed;
        ASSERT_TRUE(ScanFolderFiles(folder.path(), mask, listed));
        // Both lists are sorted by bytes before they are compared, so the order in which the scan
        // delivers names does not matter.
        std::sort(listed.begin(), listed.end());
        std::vector<std::string> expected;
        for (const std::string& name : names) {
            if (MatchesMask(name, mask)) expected.push_back(name);
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listed, expected);
    }
    // The fold of a Kelvin sign and a long s reaches the quick masks too.
    EXPECT_EQ(CountFolderFiles(folder.path(), "k"), 2);
    // The two are "k.S" and the name ending in a long s; "o.ßs" is not counted because "ß" stands
    // between its dot and the "s".
    EXPECT_EQ(CountFolderFiles(folder.path(), "s"), 2);
}

TEST(FolderListingRoot, EmptyFolderTextIsTheRoot) {
    EXPECT_EQ(ListFolderFiles("", "*"), ListFolderFiles("/", "*"));
    EXPECT_EQ(CountFolderFiles("", "*"), CountFolderFiles("/", "*"));
    // The count's "*" is an extension, so its counterpart in the listing is "*.*", just as "mp3"
    // goes with "*.mp3".
    EXPECT_EQ(static_cast<std::size_t>(CountFolderFiles("", "*")),
              ListFolderFiles("", "*.*").size());
}

TEST(IsDirectory, FollowsLinks) {
    TempFolder folder;
    WriteFile(folder / "file", "x");
    ASSERT_EQ(::mkdir((folder / "dir").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("dir", (folder / "link-to-dir").c_str()), 0);
    ASSERT_EQ(::symlink("file", (folder / "link-to-file").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (folder / "dangling").c_str()), 0);
    struct Case {
        std::string path;
        bool directory;
    };
    // Empty text is no directory here, although the listing reads it as the root. In the last case
    // the length 6 keeps the zero byte; cut off there, the path would name the folder and wrongly
    // give true.
    const Case cases[] = {
        {folder.path(), true},
        {folder / "dir", true},
        {folder / "link-to-dir", true},
        {"/", true},
        {folder / "file", false},
        {folder / "link-to-file", false},
        {folder / "dangling", false},
        {folder / "missing", false},
        {"", false},
        {folder.path() + std::string("\0/file", 6), false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsDirectory(c.path), c.directory) << c.path;
}

}  // namespace
