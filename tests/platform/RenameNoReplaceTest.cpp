/*
 * Runs one set of rename checks three times, once per starting method, and compares the whole
 * folder before and after. The fixture hands the test parameter to RenameNoReplaceFrom, so a
 * fallback is exercised even where an earlier method would have worked. Snapshot turns the folder
 * into a map, which makes a lost file, changed content or a stray helper entry show up as a plain
 * inequality. ReadOnlyFolder must live through the refused renames and end before the folder is
 * cleaned up. The last two tests take no parameter: they cover the public call and the lookup of
 * names in an open folder.
 */
#include <cerrno>
#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/NativeFile.h"
#include "platform/posix/PosixInternals.h"
#include "support/TempFolder.h"

namespace quillow::platform {
// GoogleTest finds this overload by argument-dependent lookup, so it has to sit in the enum's own
// namespace. The table is indexed by the enum's number: its order must follow the enumerators, and
// a new status needs its name at the same position.
void PrintTo(RenameStatus status, std::ostream* out) {
    static const char* const names[] = {
        "Renamed",     "Taken",        "SourceGone",         "NameNotAllowed",
        "NameTooLong", "NoPermission", "ReadOnlyFileSystem", "Other"};
    *out << names[static_cast<int>(status)];
}
}  // namespace quillow::platform

namespace quillow::platform::detail {
// Names the method in the test output.
void PrintTo(RenameMethod method, std::ostream* out) {
    *out << (method == RenameMethod::NoReplaceCall ? "NoReplaceCall"
             : method == RenameMethod::LinkUnlink  ? "LinkUnlink"
                                                   : "Placeholder");
}
}  // namespace quillow::platform::detail

namespace {

using namespace quillow::platform;
using detail::RenameMethod;
using quillow::test::AllEntries;
using quillow::test::ReadFile;
using quillow::test::TempFolder;
using quillow::test::WriteFile;

// Every behaviour must hold whichever method the file system leaves us:
// the later methods are driven directly, as if the earlier ones had been
// refused.
class RenameNoReplaceTest : public ::testing::TestWithParam<RenameMethod> {
protected:
    // Reduces the result to success or failure; tests that care about the cause call
    // RenameNoReplaceFrom themselves.
    bool Rename(const std::string& from, const std::string& to) {
        return detail::RenameNoReplaceFrom(from, to, GetParam()).ok();
    }

    // Name and content of every file, and the names of all other entries.
    std::map<std::string, std::string> Snapshot() {
        std::map<std::string, std::string> snapshot;
        for (const std::string& name : AllEntries(folder_.path())) {
            // lstat describes a link itself, so a dangling link is still seen as a link and a link
            // to a file is not mistaken for that file.
            struct stat st {};
            ::lstat((folder_ / name).c_str(), &st);
            if (S_ISREG(st.st_mode)) {
                snapshot[name] = ReadFile(folder_ / name).value_or("?");
            } else if (S_ISLNK(st.st_mode)) {
                char target[256] = {};
                // readlink writes no terminating zero, so the text is cut by the returned length;
                // a failure returns -1 and is recorded as an empty target.
                const ssize_t length =
                    ::readlink((folder_ / name).c_str(), target, sizeof(target) - 1);
                snapshot[name] =
                    "link to " +
                    std::string(target, length > 0 ? static_cast<std::size_t>(length) : 0);
            } else {
                // Directories and FIFOs are recorded by name alone: opening a FIFO to read it
                // would block while it has no writer.
                snapshot[name] = "(not a file)";
            }
        }
        return snapshot;
    }

    TempFolder folder_;
};

TEST_P(RenameNoReplaceTest, RenamesAndLeavesNothingElse) {
    struct Case {
        std::string from;
        std::string to;
    };
    const Case cases[] = {
        {"a.mp3", "b.mp3"},
        {"ветер.mp3", "veter.mp3"},
        {"\xcf\xe5\xf1\xed\xff.mp3", "Pesnya.mp3"},  // a name in another code page
        {"c.mp3", "C.mp3"},                          // case only, on a case-sensitive folder
        {"d.mp3", "D.MP3"},
    };
    // The cases share one folder and their results pile up. In the second, the folder holds b.mp3
    // and ветер.mp3 before the rename and must hold b.mp3 and veter.mp3 after it.
    for (const Case& c : cases) {
        WriteFile(folder_ / c.from, "content of " + c.from);
        // The expectation is the real folder with one key exchanged, so a placeholder or a second
        // hard link left behind fails the comparison just as a lost file does.
        auto expected = Snapshot();
        expected.erase(c.from);
        expected[c.to] = "content of " + c.from;
        EXPECT_TRUE(Rename(folder_ / c.from, folder_ / c.to)) << c.from << " -> " << c.to;
        EXPECT_EQ(Snapshot(), expected) << c.from << " -> " << c.to;
    }
}

// The moved entry must still be a link with the same text. A method that followed the link would
// move the target or leave a second name for its content.
TEST_P(RenameNoReplaceTest, RenamesALinkItselfNotItsTarget) {
    WriteFile(folder_ / "target.mp3", "target");
    ASSERT_EQ(::symlink("target.mp3", (folder_ / "link.mp3").c_str()), 0);
    EXPECT_TRUE(Rename(folder_ / "link.mp3", folder_ / "moved.mp3"));
    const std::map<std::string, std::string> expected = {{"target.mp3", "target"},
                                                         {"moved.mp3", "link to target.mp3"}};
    EXPECT_EQ(Snapshot(), expected);
}

TEST_P(RenameNoReplaceTest, NeverReplacesAnExistingEntry) {
    WriteFile(folder_ / "a.mp3", "old");
    WriteFile(folder_ / "file.mp3", "other");
    // Needs a case-sensitive folder; elsewhere this write would land in a.mp3 and the two names
    // would be one entry.
    WriteFile(folder_ / "A.mp3", "a different file that differs only in case");
    ASSERT_EQ(::mkdir((folder_ / "dir.mp3").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo((folder_ / "fifo.mp3").c_str(), 0644), 0);
    // An existence check that follows links would call this name free, because the link's target
    // is missing.
    ASSERT_EQ(::symlink("missing", (folder_ / "dangling.mp3").c_str()), 0);
    // Followed, this link leads to the very file being renamed, so a check for "same file" must
    // not take it for a rename onto itself.
    ASSERT_EQ(::symlink("a.mp3", (folder_ / "link-to-old.mp3").c_str()), 0);
    // One snapshot serves all targets, since a refused rename has to leave the folder exactly as
    // it was.
    const auto before = Snapshot();
    for (const char* target :
         {"file.mp3", "A.mp3", "dir.mp3", "fifo.mp3", "dangling.mp3", "link-to-old.mp3"}) {
        EXPECT_FALSE(Rename(folder_ / "a.mp3", folder_ / target)) << target;
        EXPECT_EQ(Snapshot(), before) << target;
    }
}

// With equal paths the new name is occupied by the old file itself, so a plain "taken" check would
// refuse. The answer depends on whether the file is there: a.mp3 succeeds, gone.mp3 fails.
TEST_P(RenameNoReplaceTest, EqualPathsSucceedOnlyWhileTheFileExists) {
    WriteFile(folder_ / "a.mp3", "old");
    const auto before = Snapshot();
    EXPECT_TRUE(Rename(folder_ / "a.mp3", folder_ / "a.mp3"));
    EXPECT_FALSE(Rename(folder_ / "gone.mp3", folder_ / "gone.mp3"));
    EXPECT_EQ(Snapshot(), before);
}

TEST_P(RenameNoReplaceTest, RefusesWithoutChangingAnything) {
    WriteFile(folder_ / "a.mp3", "old");
    const auto before = Snapshot();
    struct Case {
        std::string from;
        std::string to;
    };
    // The explicit length 7 counts five characters, the zero byte and one more; without it the
    // string would end at the zero. In the last pair both paths would shrink to a.mp3 and pass as
    // equal paths if they were cut there.
    const Case cases[] = {
        {folder_ / "gone.mp3", folder_ / "b.mp3"},              // old file missing
        {folder_ / "a.mp3", folder_ / "no-such-folder/b.mp3"},  // new folder missing
        {folder_ / "a.mp3", folder_ / std::string(300, 'n')},   // name too long
        {folder_ / "a.mp3", ""},
        {"", folder_ / "b.mp3"},
        // A zero byte ends neither path early: "a.mp3" must not move.
        {folder_ / std::string("a.mp3\0x", 7), folder_ / "b.mp3"},
        {folder_ / "a.mp3", folder_ / std::string("b.mp3\0x", 7)},
        {folder_ / std::string("a.mp3\0x", 7), folder_ / std::string("a.mp3\0y", 7)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Rename(c.from, c.to)) << c.from << " -> " << c.to;
        EXPECT_EQ(Snapshot(), before) << c.from << " -> " << c.to;
    }
}

TEST_P(RenameNoReplaceTest, EachOutcomeTellsItsCause) {
    WriteFile(folder_ / "a.mp3", "a");
    WriteFile(folder_ / "taken.mp3", "t");
    WriteFile(folder_ / "A.mp3", "another file, differing in case only");
    struct Case {
        std::string from;
        std::string to;
        RenameStatus status;
        int systemCode;
    };
    // The order matters: the final row moves a.mp3 away, so rows that need it come first. ENOENT
    // appears with two statuses, SourceGone for a missing old file and Other for a missing new
    // folder, so the system code alone does not decide the status. A zero byte gives code 0.
    const Case cases[] = {
        {"gone.mp3", "b.mp3", RenameStatus::SourceGone, ENOENT},
        {"gone.mp3", "gone.mp3", RenameStatus::SourceGone, ENOENT},
        {"a.mp3", "taken.mp3", RenameStatus::Taken, EEXIST},
        {"a.mp3", "A.mp3", RenameStatus::Taken, EEXIST},
        {"a.mp3", std::string(256, 'n'), RenameStatus::NameTooLong, ENAMETOOLONG},
        {"a.mp3", "no-such-folder/b.mp3", RenameStatus::Other, ENOENT},
        {"a.mp3", std::string("b.mp3\0x", 7), RenameStatus::NameNotAllowed, 0},
        {"a.mp3", "a.mp3", RenameStatus::Renamed, 0},
        {"a.mp3", "b.mp3", RenameStatus::Renamed, 0},
    };
    for (const Case& c : cases) {
        const RenameResult result =
            detail::RenameNoReplaceFrom(folder_ / c.from, folder_ / c.to, GetParam());
        // The new name is cut to 20 bytes so that the 256-byte one does not flood the failure
        // message.
        EXPECT_EQ(result.status, c.status) << c.from << " -> " << c.to.substr(0, 20);
        EXPECT_EQ(result.systemCode, c.systemCode) << c.from << " -> " << c.to.substr(0, 20);
    }
}

// A folder that even root cannot write to: a read-only bind mount (a mode
// without write permission is enough for other users).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& path) : path_(path) {
        // Mode bits stop an ordinary user but not root, so root takes the mount path below.
        if (::geteuid() != 0) {
            ready_ = ::chmod(path.c_str(), 0555) == 0;
            if (!ready_) reason_ = "chmod failed";
            return;
        }
        // Binding the folder onto itself makes it a mount point of its own, which can then be made
        // read-only without touching the rest of the file system.
        if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            reason_ = "cannot bind-mount the test folder: " + std::string(std::strerror(errno));
            return;
        }
        // Set before the remount, so that the destructor also undoes a bind mount whose second
        // step failed.
        mounted_ = true;
        // Linux does not apply the read-only flag while creating a bind mount; it takes this
        // second call, a remount.
        if (::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
            0) {
            reason_ = "cannot make the bind mount read-only: " + std::string(std::strerror(errno));
            return;
        }
        ready_ = true;
    }
    // Undoes whichever way was taken. Write permission has to come back, or an ordinary user could
    // not delete the files inside; MNT_DETACH takes the mount away even if something still uses
    // it.
    ~ReadOnlyFolder() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        if (::geteuid() != 0) ::chmod(path_.c_str(), 0755);
    }
    // A copy would unmount the folder or restore its mode while the other object still relied on
    // it.
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool Ready() const { return ready_; }
    const std::string& Reason() const { return reason_; }

private:
    std::string path_;
    bool mounted_ = false;
    bool ready_ = false;
    std::string reason_;
};

TEST_P(RenameNoReplaceTest, ReadOnlyFolderRefusesAndKeepsTheFile) {
    const std::string inner = folder_ / "ro";
    ASSERT_EQ(::mkdir(inner.c_str(), 0755), 0);
    WriteFile(inner + "/a.mp3", "old");
    WriteFile(inner + "/A.mp3", "other");
    {
        ReadOnlyFolder readOnly(inner);
        // Skipping returns from the test, but the destructor still runs and undoes a half-finished
        // setup.
        if (!readOnly.Ready()) GTEST_SKIP() << readOnly.Reason();
        const RenameStatus cause =
            ::geteuid() == 0 ? RenameStatus::ReadOnlyFileSystem : RenameStatus::NoPermission;
        EXPECT_EQ(
            detail::RenameNoReplaceFrom(inner + "/a.mp3", inner + "/b.mp3", GetParam()).status,
            cause);
        // The new name exists here, yet the expected cause is the folder's refusal and not Taken.
        EXPECT_EQ(
            detail::RenameNoReplaceFrom(inner + "/a.mp3", inner + "/A.mp3", GetParam()).status,
            cause);
    }
    // Checked after the block has ended, when the folder is writable again: neither b.mp3 nor a
    // helper entry may have appeared.
    EXPECT_EQ(AllEntries(inner), (std::set<std::string>{"a.mp3", "A.mp3"}));
    EXPECT_EQ(ReadFile(inner + "/a.mp3"), "old");
}

// Becomes the suffix of the test's name, by way of PrintTo above, so the printed text must be
// unique and free of spaces and punctuation.
std::string MethodName(const ::testing::TestParamInfo<RenameMethod>& param) {
    return ::testing::PrintToString(param.param);
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, RenameNoReplaceTest,
                         ::testing::Values(RenameMethod::NoReplaceCall, RenameMethod::LinkUnlink,
                                           RenameMethod::Placeholder),
                         MethodName);

TEST(RenameNoReplace, PublicCallRenamesWithoutReplacing) {
    TempFolder folder;
    WriteFile(folder / "a.mp3", "a");
    WriteFile(folder / "b.mp3", "b");
    // The refused call comes first and must leave a.mp3 in place, because the next call renames
    // it.
    EXPECT_FALSE(RenameNoReplace(folder / "a.mp3", folder / "b.mp3").ok());
    EXPECT_TRUE(RenameNoReplace(folder / "a.mp3", folder / "c.mp3").ok());
    EXPECT_EQ(AllEntries(folder.path()), (std::set<std::string>{"b.mp3", "c.mp3"}));
    EXPECT_EQ(ReadFile(folder / "b.mp3"), "b");
    EXPECT_EQ(ReadFile(folder / "c.mp3"), "a");
}

// The run's renames and reads name its files in the folder held open:
// only a name right in the folder qualifies, whatever its text shares with
// other paths.
TEST(FolderBase, LocatesOnlyNamesRightInTheFolder) {
    TempFolder parent;
    const std::string folder = parent / "music";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const detail::FolderBase base(folder);
    struct Case {
        std::string path;
        const char* name;  // null: the path as it stands
    } const cases[] = {
        {folder + "/a.mp3", "a.mp3"},
        {folder + "/песня .mp3", "песня .mp3"},
        {folder + "/sub/a.mp3", nullptr},
        {folder + "/", nullptr},
        {folder, nullptr},
        {folder + "2/a.mp3", nullptr},
        {parent / "a.mp3", nullptr},
        {"a.mp3", nullptr},
    };
    for (const Case& c : cases) {
        const detail::FolderBase::At at = base.Locate(c.path);
        if (c.name != nullptr) {
            EXPECT_NE(at.dir, AT_FDCWD) << c.path;
            EXPECT_STREQ(at.name, c.name) << c.path;
        } else {
            EXPECT_EQ(at.dir, AT_FDCWD) << c.path;
            // Compares pointers, not text: for a path outside the folder, Locate hands back the
            // caller's own characters. The path must therefore outlive the result.
            EXPECT_EQ(at.name, c.path.c_str()) << c.path;
        }
    }
    // The root: its names begin with the separator alone.
    const detail::FolderBase root("");
    // With an empty folder text, what follows the first separator is the name: "/a.mp3" gives
    // a.mp3, while "/tmp/a.mp3" has a further separator and stays whole.
    EXPECT_STREQ(root.Locate("/a.mp3").name, "a.mp3");
    EXPECT_EQ(root.Locate("/tmp/a.mp3").dir, AT_FDCWD);
    // A folder that cannot be opened locates nothing.
    const detail::FolderBase missing(parent / "none");
    // By its text this path would qualify; it is refused because there is no open folder to name
    // it in.
    EXPECT_EQ(missing.Locate(parent / "none/a.mp3").dir, AT_FDCWD);
}

}  // namespace
