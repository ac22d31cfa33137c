// The no-replace rename and the listing on real case-insensitive file
// systems, mounted through FUSE in the test's own folder: NTFS with
// ignore_case (hard links, no RENAME_NOREPLACE) and exFAT (neither, and
// inode numbers that differ for two spellings of one name). Skipped, with
// the reason, where the machine cannot mount them.
#include <cstdio>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/posix/PosixInternals.h"
#include "TestSupport.h"
#include "support/FuseImages.h"

namespace {

using namespace quillow::platform;
using detail::RenameMethod;
using quillow::test::AllEntries;
using quillow::test::LocaleSetting;
using quillow::test::ReadFile;
using quillow::test::TempFolder;
using quillow::test::WriteFile;
using Names = std::vector<std::string>;

using quillow::test::Exfat;
using quillow::test::Ntfs;

// Runs each test once per file system type. The type supplies Mount, Unmount, ShowStoredCase and
// kName, and every test mounts an image of its own, so no test sees files of another.
template <class FileSystem>
class CaseInsensitiveFs : public ::testing::Test {
protected:
    void SetUp() override {
        mountPoint_ = folder_ / "mnt";
        ASSERT_EQ(::mkdir(mountPoint_.c_str(), 0755), 0);
        image_ = folder_ / "image";
        // Mount answers with the reason for a failure, and an empty text means success.
        const std::string reason = FileSystem::Mount(image_, mountPoint_, device_);
        mounted_ = reason.empty();
        if (!mounted_) {
            // A mount that failed halfway may have left something attached, so it is undone before
            // the test is given up.
            FileSystem::Unmount(mountPoint_, device_);
            QUILLOW_FUSE_MISSING(FileSystem::kName << " not available: " << reason);
        }
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after SetUp failed or skipped, hence the check. It also
        // runs before the members are destroyed, so the file system is unmounted while folder_
        // still exists.
        if (mounted_ || !device_.empty()) FileSystem::Unmount(mountPoint_, device_);
    }

    // A fresh folder on the mounted file system for each rename method.
    std::string Folder(RenameMethod method) {
        const std::string path = FolderPath(method);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
        return path;
    }
    // Gives the path without creating the folder, so a test can come back to a folder it filled
    // earlier.
    std::string FolderPath(RenameMethod method) const {
        return mountPoint_ + "/m" + std::to_string(static_cast<int>(method));
    }

    static std::map<std::string, std::string> Contents(const std::string& folder) {
        std::map<std::string, std::string> contents;
        for (const std::string& name : AllEntries(folder)) {
            // A file that cannot be read gets a text that no test writes, so the comparison fails
            // and shows its name.
            contents[name] = ReadFile(folder + "/" + name).value_or("(unreadable)");
        }
        // Tests compare this whole map, so a leftover temporary or placeholder fails them just
        // like a missing or changed file.
        return contents;
    }

    // The tests force each method in turn, so the fallbacks are also tried where the first method
    // would have worked.
    static constexpr RenameMethod kMethods[] = {
        RenameMethod::NoReplaceCall, RenameMethod::LinkUnlink, RenameMethod::Placeholder};

    TempFolder folder_;
    std::string image_;
    std::string mountPoint_;
    // Handed to Mount and Unmount together with the mount point; when it is not empty after a
    // failed mount, TearDown still has something to release.
    std::string device_;
    bool mounted_ = false;
};

using FileSystems = ::testing::Types<Ntfs, Exfat>;
// Puts the file system's name into the test names in place of the type's index.
class FileSystemNames {
public:
    template <class T>
    static std::string GetName(int) {
        // A type other than Ntfs is called "Exfat", so a third file system in the list needs its
        // own branch here.
        return std::is_same_v<T, Ntfs> ? "Ntfs" : "Exfat";
    }
};
TYPED_TEST_SUITE(CaseInsensitiveFs, FileSystems, FileSystemNames);

TYPED_TEST(CaseInsensitiveFs, CaseOnlyRenameShowsTheNewCase) {
    LocaleSetting setting("en_US.UTF-8");
    for (const RenameMethod method : this->kMethods) {
        SCOPED_TRACE(::testing::Message() << "method " << static_cast<int>(method));
        const std::string folder = this->Folder(method);
        WriteFile(folder + "/a.mp3", "song a");
        WriteFile(folder + "/песня.мп3", "song p");
        // On these file systems the new name already leads to the source itself. A plain check for
        // an existing target would refuse the rename, so the code has to see that both spellings
        // are one file.
        EXPECT_TRUE(detail::RenameNoReplaceFrom(folder + "/a.mp3", folder + "/A.mp3", method).ok());
        EXPECT_TRUE(
            detail::RenameNoReplaceFrom(folder + "/песня.мп3", folder + "/Песня.МП3", method).ok());
    }
    // Called once, after the renames of all methods are done, and it must succeed before the names
    // are compared. That is why the checks sit in a second loop, which uses FolderPath: Folder
    // would try to create the folders again.
    const std::string reason =
        TypeParam::ShowStoredCase(this->image_, this->mountPoint_, this->device_);
    ASSERT_EQ(reason, "");
    for (const RenameMethod method : this->kMethods) {
        SCOPED_TRACE(::testing::Message() << "method " << static_cast<int>(method));
        const std::string folder = this->FolderPath(method);
        EXPECT_EQ(ListFolderFiles(folder, "*"), (Names{"A.mp3", "Песня.МП3"}));
        const std::map<std::string, std::string> expected = {{"A.mp3", "song a"},
                                                             {"Песня.МП3", "song p"}};
        EXPECT_EQ(this->Contents(folder), expected);  // no temporary or placeholder left
    }
}

TYPED_TEST(CaseInsensitiveFs, DifferentFileIsNeverReplaced) {
    for (const RenameMethod method : this->kMethods) {
        SCOPED_TRACE(::testing::Message() << "method " << static_cast<int>(method));
        const std::string folder = this->Folder(method);
        WriteFile(folder + "/a.mp3", "song a");
        WriteFile(folder + "/b.mp3", "song b");
        // Taken before the first attempt. As every attempt must leave the folder equal to it, each
        // target starts from the same state.
        const auto before = this->Contents(folder);
        // The exact name and two other spellings, all of which lead to b.mp3 here. Only the exact
        // one would be caught by comparing names byte by byte.
        for (const char* target : {"b.mp3", "B.MP3", "B.mp3"}) {
            EXPECT_FALSE(
                detail::RenameNoReplaceFrom(folder + "/a.mp3", folder + "/" + target, method).ok())
                << target;
            EXPECT_EQ(this->Contents(folder), before) << target;
        }
    }
}

TYPED_TEST(CaseInsensitiveFs, RenamesThroughTheFallbacks) {
    for (const RenameMethod method : this->kMethods) {
        SCOPED_TRACE(::testing::Message() << "method " << static_cast<int>(method));
        const std::string folder = this->Folder(method);
        WriteFile(folder + "/ветер.mp3", "wind");
        // A rename to the very same name succeeds and must not lose the file, although a method
        // that links or reserves the target first finds it occupied by the source.
        EXPECT_TRUE(
            detail::RenameNoReplaceFrom(folder + "/ветер.mp3", folder + "/ветер.mp3", method).ok());
        EXPECT_TRUE(
            detail::RenameNoReplaceFrom(folder + "/ветер.mp3", folder + "/veter.mp3", method).ok());
        // With no source the call has to fail without leaving x.mp3 behind; the comparison below
        // would show it.
        EXPECT_FALSE(
            detail::RenameNoReplaceFrom(folder + "/gone.mp3", folder + "/x.mp3", method).ok());
        const std::map<std::string, std::string> expected = {{"veter.mp3", "wind"}};
        EXPECT_EQ(this->Contents(folder), expected);
        // The extension is given in upper case and still counts veter.mp3.
        EXPECT_EQ(CountFolderFiles(folder, "MP3"), 1);
    }
}

// What the file system answers, in its own way, reaches the caller as the
// cause: exFAT refuses some characters with ENOENT, which must not read as a
// vanished file.
TYPED_TEST(CaseInsensitiveFs, FailuresTellTheirCause) {
    const bool exfat = std::is_same_v<TypeParam, Exfat>;
    for (const RenameMethod method : this->kMethods) {
        SCOPED_TRACE(::testing::Message() << "method " << static_cast<int>(method));
        const std::string folder = this->Folder(method);
        WriteFile(folder + "/a.mp3", "song a");
        WriteFile(folder + "/b.mp3", "song b");
        struct Case {
            std::string to;
            RenameStatus status;
        };
        // "B.MP3" is taken by b.mp3 under another spelling. The long name has 256 + 4 = 260
        // characters, over the limit of 255.
        std::vector<Case> cases = {
            {"B.MP3", RenameStatus::Taken},
            {std::string(256, 'n') + ".mp3", RenameStatus::NameTooLong},
        };
        // These names are tried on exFAT only, as the refusal of such characters is expected there
        // and not claimed for NTFS.
        if (exfat) {
            for (const char* refused : {"a?.mp3", "a*.mp3", "a:b.mp3", "a\"b.mp3", "a\x01.mp3"}) {
                cases.push_back({refused, RenameStatus::NameNotAllowed});
            }
        }
        for (const Case& c : cases) {
            // The source stays a.mp3 for all cases, which works because each of them must fail and
            // leave it in place.
            const RenameResult result =
                detail::RenameNoReplaceFrom(folder + "/a.mp3", folder + "/" + c.to, method);
            EXPECT_EQ(static_cast<int>(result.status), static_cast<int>(c.status))
                << c.to.substr(0, 20) << " code " << result.systemCode;
        }
        // A vanished source must still be told apart from a refused name. On exFAT both can come
        // with ENOENT, so the code alone cannot decide the status.
        EXPECT_EQ(
            detail::RenameNoReplaceFrom(folder + "/gone.mp3", folder + "/x.mp3", method).status,
            RenameStatus::SourceGone);
        const std::map<std::string, std::string> expected = {{"a.mp3", "song a"},
                                                             {"b.mp3", "song b"}};
        // After all the failures the folder holds exactly the two files it began with, so no
        // method left a part of its work behind.
        EXPECT_EQ(this->Contents(folder), expected);
    }
}

}  // namespace
