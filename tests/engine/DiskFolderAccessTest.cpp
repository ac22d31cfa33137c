// The count's scan serves the list that follows it only where the list would
// read exactly that: same folder, same mask, nothing else in between.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/FolderAccess.h"
#include "platform/FileSystem.h"
#include "support/TempFolder.h"

using namespace quillow;
using quillow::test::TempFolder;

namespace {

using Names = std::vector<std::string>;

// One scripted sequence of calls: `steps` checks counts and renames as it goes, and the list it
// returns is compared with `expected` by the loop in the test.
struct Case {
    const char* what;
    // Runs against the disk access and the two folders; returns the list.
    std::function<Names(DiskFolderAccess&, const TempFolder&, const TempFolder&)> steps;
    // Compared as a vector, so the order counts as well as the names.
    Names expected;
};

}  // namespace

TEST(DiskFolderAccess, CountedScanServesOnlyTheListItWouldEqual) {
    const Case cases[] = {
        {"same folder and mask: sorted as the platform sorts",
         [](DiskFolderAccess& d, const TempFolder& a, const TempFolder&) {
             // The count takes a bare extension and the list a mask. Case is ignored: bee.MP3
             // makes the count 3, and dog.wav stays out.
             EXPECT_EQ(d.CountFolderFiles(a.path(), "mp3"), 3);
             return d.ListFolderFiles(a.path(), "*.mp3");
         },
         {"Ant.mp3", "bee.MP3", "Cat.mp3"}},
        {"another mask reads the folder again",
         [](DiskFolderAccess& d, const TempFolder& a, const TempFolder&) {
             d.CountFolderFiles(a.path(), "mp3");
             return d.ListFolderFiles(a.path(), "*.wav");
         },
         {"dog.wav"}},
        {"another folder reads that folder",
         [](DiskFolderAccess& d, const TempFolder& a, const TempFolder& b) {
             // The folders share no name, so a list served from the scan of `a` could not equal
             // the single name in `b`.
             d.CountFolderFiles(a.path(), "mp3");
             return d.ListFolderFiles(b.path(), "*.mp3");
         },
         {"other.mp3"}},
        {"a rename between count and list is seen",
         [](DiskFolderAccess& d, const TempFolder& a, const TempFolder&) {
             d.CountFolderFiles(a.path(), "mp3");
             // The rename goes through the same access object that holds the count's scan.
             EXPECT_TRUE(d.RenameNoReplace(a / "Ant.mp3", a / "Zebra.mp3").ok());
             return d.ListFolderFiles(a.path(), "*.mp3");
         },
         {"bee.MP3", "Cat.mp3", "Zebra.mp3"}},
        {"the scan serves one list only: a second one reads the folder",
         [](DiskFolderAccess& d, const TempFolder& a, const TempFolder&) {
             d.CountFolderFiles(a.path(), "mp3");
             // Called only to use up the scan, so its result is dropped.
             d.ListFolderFiles(a.path(), "*.mp3");
             // Written past the access object, which gets no notice of it: only a fresh read of
             // the folder can show new.mp3.
             a.Write("new.mp3");
             return d.ListFolderFiles(a.path(), "*.mp3");
         },
         {"Ant.mp3", "bee.MP3", "Cat.mp3", "new.mp3"}},
        {"a folder that cannot be read counts 0 and lists nothing",
         [](DiskFolderAccess& d, const TempFolder& a, const TempFolder&) {
             EXPECT_EQ(d.CountFolderFiles(a / "missing", "mp3"), 0);
             return d.ListFolderFiles(a / "missing", "*.mp3");
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh folders for each case, since some steps rename or add files.
        TempFolder a;
        TempFolder b;
        // Written out of sorted order.
        for (const char* name : {"Cat.mp3", "Ant.mp3", "bee.MP3", "dog.wav"}) {
            a.Write(name);
        }
        b.Write("other.mp3");
        // A new access object, so no scan carries over from the previous case.
        DiskFolderAccess disk;
        EXPECT_EQ(c.steps(disk, a, b), c.expected);
    }
}
