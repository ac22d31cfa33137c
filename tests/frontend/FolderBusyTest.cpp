#include "frontend/FolderBusy.h"
#include "frontend/OutcomeText.h"

#include <gtest/gtest.h>

#include "platform/FolderLock.h"
#include "support/TempFolder.h"

namespace quillow::frontend {
namespace {

// A lock taken through a second opening stands for another process's run.
TEST(FolderBusyTest, ASecondRunOnTheFolderGetsTheBoxInstead) {
    using platform::FolderLock;
    test::TempFolder folder;
    test::TempFolder other;
    int runs = 0;
    int boxes = 0;
    const auto box = [&] { ++boxes; };
    {
        FolderLock held;
        ASSERT_EQ(held.TryLock(folder.path()), FolderLock::Result::Held);
        RunHoldingFolder(folder.path(), [&] { ++runs; }, box);
        EXPECT_EQ(runs, 0);
        EXPECT_EQ(boxes, 1);
        RunHoldingFolder(other.path(), [&] { ++runs; }, box);  // another folder is free
        EXPECT_EQ(runs, 1);
    }
    RunHoldingFolder(
        folder.path(),
        [&] {
            ++runs;
            // Held for the whole run.
            FolderLock second;
            EXPECT_EQ(second.TryLock(folder.path()), FolderLock::Result::Busy);
        },
        box);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(Say(Said::FolderBusyBoxText), "Папка занята другим запуском Quillow.");
}

}  // namespace
}  // namespace quillow::frontend
