// Another program moves a file of its own onto the new name of a rename
// (a download finished with rename(2), which replaces whatever holds the
// name, our placeholder included) at every instant of the rename in turn:
// right before each call that changes the folder, and right before the one
// call that may replace. Through every method a file system may leave.
//
// What closes the race, per file system:
//  - ext4, xfs, btrfs, tmpfs, the kernel's vfat, exfat and ntfs3:
//    renameat2(RENAME_NOREPLACE) fails with EEXIST on a taken name
//    (RenameMethod::NoReplaceCall).
//  - NTFS through FUSE (ntfs-3g): link(2) fails with EEXIST, then the old
//    name is unlinked (RenameMethod::LinkUnlink).
//  - a file system with RENAME_EXCHANGE and neither of those: the new name
//    is held by a placeholder, then swapped with the file in one call; a
//    file that had replaced the placeholder is swapped out to the file's
//    recovery name, seen not to be ours there, and swapped back
//    (RenameMethod::ExchangePlaceholder): nothing is replaced.
//  - Windows: MoveFileExW without MOVEFILE_REPLACE_EXISTING.
// What remains: exFAT through FUSE (exfat-fuse) has none of those calls.
// There the file moves from its recovery name onto its own placeholder
// with a plain rename(2) right after a look (fstatat) finds the placeholder
// still there and still the one made (RenameMethod::Placeholder). A file
// another program moves onto the new name between that look and that
// rename is replaced: the window is those two system calls, with nothing
// of ours between them (test_hooks::beforeReplacingMove marks it). The
// move to the recovery name has the same form, onto a name with the run's
// token, which no other program makes.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "platform/FileSystem.h"
#include "platform/FolderOps.h"
#include "platform/TestHooks.h"
#include "platform/TokenNames.h"
#include "TestSupport.h"

namespace {

using namespace quillow::platform;
using detail::RenameMethod;
using quillow::test::AllEntries;
using quillow::test::ReadFile;
using quillow::test::TempFolder;
using quillow::test::WriteFile;

const std::string kDownload = "another program's download";

std::string target;  // the name the other program moves its file onto
int changes = 0;
int intrudeAt = 0;   // before this change; 0: none
bool intruded = false;
bool songAtTarget = false;  // the file had reached its new name when the other came
int windows = 0;            // calls of beforeReplacingMove onto the new name
int windowChange = 0;       // the change that call comes right before
bool intrudeInWindow = false;

void Intrude() {
    if (intruded) return;
    intruded = true;
    songAtTarget = ReadFile(target) == "the song";
    const std::string part = target + ".part";
    WriteFile(part, kDownload);
    ASSERT_EQ(std::rename(part.c_str(), target.c_str()), 0);
}

int BeforeChange() {
    if (++changes == intrudeAt) Intrude();
    return 0;
}

void BeforeReplacingMove(const std::string&, const std::string& to) {
    if (to != target) return;  // onto a name with the run's token
    ++windows;
    windowChange = changes + 1;
    if (intrudeInWindow) Intrude();
}

std::map<std::string, std::string> Contents(const TempFolder& folder) {
    std::map<std::string, std::string> contents;
    for (const std::string& name : AllEntries(folder.path())) {
        contents[name] = ReadFile(folder / name).value_or("?");
    }
    return contents;
}

TEST(PlaceholderRace, OnlyTheRenameOntoAPlaceholderWithoutExchangeCanReplace) {
    const char* names[] = {"no-replace call", "link and unlink", "exchange with a placeholder",
                           "placeholder"};
    for (const RenameMethod method : {RenameMethod::NoReplaceCall, RenameMethod::LinkUnlink,
                                      RenameMethod::ExchangePlaceholder, RenameMethod::Placeholder}) {
        const std::string label = names[static_cast<int>(method)];
        int total = 0;
        int windowCalls = 0;
        int window = 0;  // the change the call that may replace comes right before
        std::set<std::string> replacedAt;
        // 0: undisturbed (counts the changes); then before each change; then
        // in the window of the one call that may replace, if any.
        for (int round = 0; round <= total + 1; ++round) {
            const bool inWindow = round == total + 1 && round > 0;
            const std::string instant = inWindow ? "in the window" : "before change " + std::to_string(round);
            const std::string trace = label + ", " + instant;
            TempFolder folder;
            WriteFile(folder / "ветер.mp3", "the song");
            target = folder / "veter.mp3";
            changes = 0;
            intrudeAt = inWindow ? 0 : round;
            intruded = false;
            songAtTarget = false;
            windows = 0;
            intrudeInWindow = inWindow;
            test_hooks::folderChangeHook = BeforeChange;
            test_hooks::beforeReplacingMove = BeforeReplacingMove;
            const RenameResult result =
                detail::RenameNoReplaceFrom(folder / "ветер.mp3", target, method);
            test_hooks::folderChangeHook = nullptr;
            test_hooks::beforeReplacingMove = nullptr;
            if (round == 0) {
                total = changes;
                windowCalls = windows;
                window = windows > 0 ? windowChange : 0;
                EXPECT_TRUE(result.ok()) << trace;
                EXPECT_EQ(Contents(folder),
                          (std::map<std::string, std::string>{{"veter.mp3", "the song"}}));
                continue;
            }
            const auto after = Contents(folder);
            int songs = 0;
            int downloads = 0;
            for (const auto& [name, content] : after) {
                songs += content == "the song";
                downloads += content == kDownload;
                // Nothing of ours is left: no placeholder, no token name.
                EXPECT_TRUE(TokenOfName(name).empty()) << trace << ": " << name;
                EXPECT_EQ(content.find("Quillow placeholder"), std::string::npos)
                    << trace << ": " << name;
            }
            if (!intruded) {
                EXPECT_EQ(songs, 1) << trace;  // the rename was over before that instant
                continue;
            }
            if (downloads == 0) {
                replacedAt.insert(instant);
                EXPECT_EQ(songs, 1) << trace;
                continue;
            }
            EXPECT_EQ(downloads, 1) << trace;
            EXPECT_EQ(after.at("veter.mp3"), kDownload) << trace;
            if (songAtTarget) {
                // The file was at its new name already: the other program
                // replaced it, as it could have a moment after the rename.
                EXPECT_EQ(songs, 0) << trace;
                continue;
            }
            // The name was the other program's first: the file stays at its
            // old name, and the rename says the name is taken.
            EXPECT_EQ(songs, 1) << trace;
            EXPECT_EQ(after.count("ветер.mp3"), 1u) << trace;
            EXPECT_EQ(result.status, RenameStatus::Taken) << trace;
        }
        if (method == RenameMethod::Placeholder) {
            // The window: the one call that may replace a file at the new name
            // is made once, and a file moved there right before it (by
            // either hook: they run one after the other) is replaced; at
            // every other instant nothing is.
            EXPECT_EQ(windowCalls, 1);
            EXPECT_EQ(replacedAt, (std::set<std::string>{"before change " + std::to_string(window),
                                                         "in the window"}));
        } else {
            EXPECT_EQ(windowCalls, 0) << label;
            EXPECT_TRUE(replacedAt.empty()) << label << ": " << *replacedAt.begin();
        }
        std::printf("[ race     ] %s: a file moved onto the new name before each of %d changes: "
                    "replaced %s\n",
                    label.c_str(), total,
                    replacedAt.empty() ? "never" : "only right before the rename onto the placeholder");
    }
}

}  // namespace
