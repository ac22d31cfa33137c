// What an interrupted rename leaves, and how the next run puts it right: the
// rule book as a table, on every system.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/FolderOps.h"
#include "platform/Journal.h"
#include "platform/Recovery.h"
#include "platform/TestHooks.h"
#include "platform/TokenNames.h"
#include "support/JournalFiles.h"
#include "support/TempFolder.h"
#include "RecoverySupport.h"

namespace {

using namespace quillow::platform;
using namespace quillow::test::recovery;
using detail::RenameMethod;
using quillow::test::AllEntries;
using quillow::test::ReadFile;
using quillow::test::TempFolder;
using quillow::test::WriteFile;

TEST(Recovery, WhatTheJournalListsAndNothingElse) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> before;  // name -> content
        std::vector<Recorded> journal;
        // Of the one report ("" with none, "?" unknown, "!" changed since).
        std::string newName;
        RenameStatus status;
        std::map<std::string, std::string> after;
    };
    const std::string song = "a song";
    const Recorded toX{"a.mp3", Recovery("x.mp3"), "x.mp3"};
    const Recorded toXHeld{"a.mp3", Recovery("x.mp3"), "x.mp3", true};
    const std::string theirMark = PlaceholderContent("0badf00d");
    const std::string oldMark =
        "Quillow placeholder: this file holds a name while a file is renamed to it.\n";
    const Case cases[] = {
        {"target free", {{Recovery("x.mp3"), song}}, {toX}, "x.mp3", RenameStatus::Renamed,
         {{"x.mp3", song}}},
        {"target taken: back to the old name",
         {{Recovery("x.mp3"), song}, {"x.mp3", "another song"}}, {toX}, "a.mp3",
         RenameStatus::Renamed, {{"a.mp3", song}, {"x.mp3", "another song"}}},
        {"target and old name taken",
         {{Recovery("x.mp3"), song}, {"x.mp3", "another song"}, {"a.mp3", "a third"}}, {toX},
         "x.mp3", RenameStatus::Taken,
         {{Recovery("x.mp3"), song}, {"x.mp3", "another song"}, {"a.mp3", "a third"}}},
        {"our placeholder at the target", {{Recovery("x.mp3"), song}, {"x.mp3", kMark}}, {toXHeld},
         "x.mp3", RenameStatus::Renamed, {{"x.mp3", song}}},
        {"our placeholder killed before its mark", {{Recovery("x.mp3"), song}, {"x.mp3", ""}},
         {toXHeld}, "x.mp3", RenameStatus::Renamed, {{"x.mp3", song}}},
        {"an empty file no placeholder of ours was recorded for",
         {{Recovery("x.mp3"), song}, {"x.mp3", ""}}, {toX}, "a.mp3", RenameStatus::Renamed,
         {{"a.mp3", song}, {"x.mp3", ""}}},
        {"another run's placeholder text at the target",
         {{Recovery("x.mp3"), song}, {"x.mp3", theirMark}}, {toXHeld}, "a.mp3",
         RenameStatus::Renamed, {{"a.mp3", song}, {"x.mp3", theirMark}}},
        {"the placeholder text without a token at the target",
         {{Recovery("x.mp3"), song}, {"x.mp3", oldMark}}, {toXHeld}, "a.mp3",
         RenameStatus::Renamed, {{"a.mp3", song}, {"x.mp3", oldMark}}},
        {"one byte off our placeholder",
         {{Recovery("x.mp3"), song}, {"x.mp3", "q" + kMark.substr(1)}}, {toXHeld}, "a.mp3",
         RenameStatus::Renamed, {{"a.mp3", song}, {"x.mp3", "q" + kMark.substr(1)}}},
        {"our placeholder under a token name", {{Recovery("x.mp3"), kMark}}, {}, "",
         RenameStatus::Renamed, {}},
        {"an empty song on its way", {{Recovery("x.mp3"), ""}}, {toX}, "x.mp3",
         RenameStatus::Renamed, {{"x.mp3", ""}}},
        {"changed since it was recorded: not ours any more", {{Recovery("x.mp3"), song}},
         {{"a.mp3", Recovery("x.mp3"), "x.mp3", false, true}}, "!", RenameStatus::Renamed,
         {{Recovery("x.mp3"), song}}},
        {"record lost to a power cut, the run's token on record", {{Recovery("x.mp3"), song}}, {},
         "x.mp3", RenameStatus::Renamed, {{"x.mp3", song}}},
        {"a token this machine never recorded",
         {{"x.mp3.quillow-rename-0badf00d", song}}, {}, "?", RenameStatus::Renamed,
         {{"x.mp3.quillow-rename-0badf00d", song}}},
        {"hidden target", {{Recovery(".x.mp3"), song}}, {{"a.mp3", Recovery(".x.mp3"), ".x.mp3"}},
         ".x.mp3", RenameStatus::Renamed, {{".x.mp3", song}}},
        {"files of the user's own that look like ours",
         {{"notes.txt.quillow-rename", ""}, {"notes.txt", ""}, {".cfg.quillow-rename", "k=v"},
          {"x.mp3.quillow-rename", song}, {"x.mp3", ""}, {"marker.mp3", oldMark},
          {"y.mp3.quillow-rename-zz", song}},
         {}, "", RenameStatus::Renamed,
         {{"notes.txt.quillow-rename", ""}, {"notes.txt", ""}, {".cfg.quillow-rename", "k=v"},
          {"x.mp3.quillow-rename", song}, {"x.mp3", ""}, {"marker.mp3", oldMark},
          {"y.mp3.quillow-rename-zz", song}}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string token = InterruptedRun(folder, c.before, c.journal);
        const std::vector<LeftoverRecovery> done = NextRun(folder);
        if (c.newName.empty() && c.before.count(Recovery("x.mp3")) == 0) {
            EXPECT_TRUE(done.empty()) << c.what;
        } else {
            ASSERT_EQ(done.size(), 1u) << c.what;
            EXPECT_EQ(done[0].unknown, c.newName == "?") << c.what;
            EXPECT_EQ(done[0].changed, c.newName == "!") << c.what;
            if (c.newName != "?" && c.newName != "!") {
                EXPECT_EQ(done[0].newName, c.newName) << c.what;
                EXPECT_EQ(done[0].result.status, c.status) << c.what;
            }
        }
        std::map<std::string, std::string> expected;
        for (const auto& [name, content] : c.after) {
            expected[WithToken(name, token)] = WithToken(content, token);
        }
        EXPECT_EQ(Contents(folder), expected) << c.what;
    }
}

// The journal is made durable once per run, so a power cut may cut its
// last step lines while their files sit under the run's token names. The
// token is on record: each file goes on to the name its token name stands
// for when that is free, and is reported where it stays.
TEST(Recovery, StepsWhoseRecordsAPowerCutLost) {
    TempFolder folder;
    std::string token;
    std::string runFile;
    std::size_t kept = 0;
    {
        RunJournal run;
        ASSERT_TRUE(run.Open(folder.path()));
        token = run.Token();
        ASSERT_TRUE(run.MakeDurable());
        // Step 0: a.mp3 went to x.mp3's recovery name and back (x.mp3 refused it).
        WriteFile(folder / "a.mp3", "a");
        run.Back(run.Announce({JournalStep::Kind::Rename, "a.mp3",
                               WithToken(Recovery("x.mp3"), token), "x.mp3", {1, 0}}));
        runFile = RunFilePath(token);
        ASSERT_FALSE(runFile.empty());
        // The lines so far: the file may hold space reserved beyond them.
        const std::string text = ReadFile(runFile).value_or("");
        kept = std::min(text.size(), text.find('\0'));
        // Then three more, their lines lost but for the start of the first.
        for (const char* target : {"y.mp3", "x.mp3", "z.mp3"}) {
            run.Announce({JournalStep::Kind::Rename, "old.mp3",
                          WithToken(Recovery(target), token), target, {1, 0}});
        }
    }
    // Cut where the power went (once the run let go of its file: Windows
    // does not cut a file another opening writes).
    std::filesystem::resize_file(std::filesystem::u8path(runFile), kept + 5);
    WriteFile(folder / WithToken(Recovery("y.mp3"), token), "song y");
    WriteFile(folder / WithToken(Recovery("x.mp3"), token), "song x");
    WriteFile(folder / WithToken(Recovery("z.mp3"), token), "song z");
    WriteFile(folder / "z.mp3", "another z");

    std::vector<LeftoverRecovery> done = NextRun(folder);
    std::sort(done.begin(), done.end(),
              [](const auto& a, const auto& b) { return a.newName < b.newName; });
    ASSERT_EQ(done.size(), 3u);
    for (std::size_t i = 0; i < done.size(); ++i) {
        EXPECT_FALSE(done[i].unknown) << i;
        EXPECT_EQ(done[i].newName, std::string(1, "xyz"[i]) + ".mp3");
    }
    EXPECT_TRUE(done[0].result.ok());
    EXPECT_TRUE(done[1].result.ok());
    EXPECT_EQ(done[2].result.status, RenameStatus::Taken);
    EXPECT_EQ(Contents(folder),
              (std::map<std::string, std::string>{{"a.mp3", "a"},
                                                  {"x.mp3", "song x"},
                                                  {"y.mp3", "song y"},
                                                  {"z.mp3", "another z"},
                                                  {WithToken(Recovery("z.mp3"), token), "song z"}}));
}

// A driver that died inside its own rename (link, then unlink) leaves one
// file under two names: the next run keeps the one its journal says the
// file is at, and removes the other.
TEST(Recovery, AFileUnderTwoNamesIsSettledToOne) {
    for (const bool atOldName : {true, false}) {
        SCOPED_TRACE(atOldName ? "old name and recovery name" : "recovery name and new name");
        TempFolder folder;
        const std::string kept = atOldName ? "a.mp3" : "x.mp3";
        {
            RunJournal run;
            ASSERT_TRUE(run.Open(folder.path()));
            WriteFile(folder / kept, "song");
            JournalStep step{JournalStep::Kind::Rename, "a.mp3", RecoveryName("x.mp3", run.Token()),
                             "x.mp3", {}};
            const auto stamp = StampOf(folder / kept);
            ASSERT_TRUE(stamp);
            step.stamp = *stamp;
            run.Announce(step);
            std::filesystem::create_hard_link(std::filesystem::u8path(folder / kept),
                                              std::filesystem::u8path(folder / step.recoveryName));
        }
        const std::vector<LeftoverRecovery> done = NextRun(folder);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_TRUE(done[0].result.ok());
        EXPECT_EQ(done[0].newName, kept);
        EXPECT_EQ(done[0].back, atOldName);
        EXPECT_EQ(Contents(folder), (std::map<std::string, std::string>{{kept, "song"}}));
    }
}

// A placeholder whose removal failed (its run took the file back, or went
// on without it) is still on record, and the next run removes it; one the
// journal says is gone, or of another run, stays.
TEST(Recovery, APlaceholderWhoseRemovalFailedGoesWithTheNextRun) {
    struct Case {
        const char* what;
        char end;          // how the step ended: 'B' back, 'D' done
        bool gone;         // the X line: the run saw it go
        bool ours;         // the placeholder holds the run's token
        bool removed;
        bool again = false;  // after it went, another one was made for the step
    };
    const Case cases[] = {
        {"back at the old name, placeholder left", 'B', false, true, true},
        {"done, its placeholder left behind", 'D', false, true, true},
        {"recorded as gone", 'B', true, true, false},
        {"another run's text", 'B', false, false, false},
        {"a second one made after the first went", 'B', true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        std::string token;
        {
            RunJournal run;
            ASSERT_TRUE(run.Open(folder.path()));
            token = run.Token();
            WriteFile(folder / "a.mp3", "song");
            const auto stamp = StampOf(folder / "a.mp3");
            ASSERT_TRUE(stamp);
            const long id = run.Announce({JournalStep::Kind::Rename, "a.mp3",
                                          RecoveryName("x.mp3", token), "x.mp3", *stamp});
            ASSERT_TRUE(run.HoldingName(id));
            WriteFile(folder / "x.mp3", PlaceholderContent(c.ours ? token : "0badf00d"));
            if (c.gone) run.PlaceholderGone(id);
            if (c.again) {
                ASSERT_TRUE(run.HoldingName(id));
            }
            if (c.end == 'B') {
                run.Back(id);
            } else {
                run.Done(id);
            }
        }
        const std::vector<LeftoverRecovery> done = NextRun(folder);
        ASSERT_EQ(done.size(), c.removed ? 1u : 0u);
        if (c.removed) {
            EXPECT_TRUE(done[0].result.ok());
            EXPECT_EQ(done[0].leftover, "x.mp3");
        }
        std::map<std::string, std::string> expected{{"a.mp3", "song"}};
        if (!c.removed) expected["x.mp3"] = PlaceholderContent(c.ours ? token : "0badf00d");
        EXPECT_EQ(Contents(folder), expected);
    }
}

// A journal the release before this one wrote (version 1: explicit recovery
// names, no times on its placeholder lines, completions for a file back at
// its old name as for one at its new) under the same folder key: its
// leftovers are put right, and the run is settled.
TEST(Recovery, AJournalOfTheEarlierFormatIsSettled) {
    TempFolder folder;
    const std::string token = "5eed1e55";
    WriteFile(folder / RecoveryName("x.mp3", token), "song x");
    WriteFile(folder / "y.mp3", PlaceholderContent(token));
    WriteFile(folder / RecoveryName("y.mp3", token), "song y");
    const auto x = StampOf(folder / RecoveryName("x.mp3", token));
    const auto y = StampOf(folder / RecoveryName("y.mp3", token));
    ASSERT_TRUE(x && y);
    const auto line = [&](long id, const char* old, const char* target, const FileStamp& stamp) {
        return "R " + std::to_string(id) + " " + old + " " + RecoveryName(target, token) + " " +
               target + " " + std::to_string(stamp.size) + " " + std::to_string(stamp.modifiedNs) +
               "\n";
    };
    FolderIdentity identity;
    ASSERT_TRUE(IdentifyFolder(folder.path(), identity));
    // The header and the folder line of version 1, as that release wrote them.
    WriteFile(quillow::test::RunFileFor(folder.path(), token),
              "quillow-journal 1 " + token + " 1\nF " + journal::EscapeField(identity.canonicalPath) +
                  " " + journal::EscapeField(identity.volume) + " " +
                  journal::EscapeField(identity.pathInVolume) + "\n" +
                  line(0, "a.mp3", "x.mp3", *x) + line(1, "b.mp3", "y.mp3", *y) + "P 1\n");
    std::vector<LeftoverRecovery> done = NextRun(folder);
    std::sort(done.begin(), done.end(),
              [](const auto& a, const auto& b) { return a.leftover < b.leftover; });
    ASSERT_EQ(done.size(), 2u);
    EXPECT_TRUE(done[0].result.ok());
    EXPECT_TRUE(done[1].result.ok());
    EXPECT_EQ(Contents(folder),
              (std::map<std::string, std::string>{{"x.mp3", "song x"}, {"y.mp3", "song y"}}));
    EXPECT_TRUE(NextRun(folder).empty());
}

TEST(Recovery, SecondLinkOfAMovedFileIsRemoved) {
    TempFolder folder;
    std::string token;
    {
        RunJournal run;
        ASSERT_TRUE(run.Open(folder.path()));
        token = run.Token();
        WriteFile(folder / "x.mp3", "song");
        JournalStep step{JournalStep::Kind::Rename, "a.mp3",
                         WithToken(Recovery("x.mp3"), token), "x.mp3", {4, 0}};
        const auto stamp = StampOf(folder / "x.mp3");
        ASSERT_TRUE(stamp);
        step.stamp = *stamp;
        run.Announce(step);
        std::filesystem::create_hard_link(std::filesystem::u8path(folder / "x.mp3"),
                                          std::filesystem::u8path(folder / step.recoveryName));
    }
    const std::vector<LeftoverRecovery> done = NextRun(folder);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].result.ok());
    EXPECT_EQ(AllEntries(folder.path()), (std::set<std::string>{"x.mp3"}));
    EXPECT_EQ(ReadFile(folder / "x.mp3"), "song");
}

TEST(Recovery, ScanNotesTokenNamesOnly) {
    TempFolder folder;
    for (const char* name :
         {"a.mp3", "b.mp3.quillow-rename-0123abcd", ".c.mp3.quillow-rename-0123abcd",
          "d.quillow-rename-0123abcd.mp3", ".quillow-rename-0123abcd", "e.txt.quillow-aside-ffff0000",
          "f.mp3.quillow-rename", "g.mp3.quillow-rename-0123ABCD", "h.mp3.quillow-rename-0123abc"}) {
        WriteFile(folder / name, "x");
    }
    std::filesystem::create_directory(std::filesystem::u8path(folder / "dir.quillow-rename-0123abcd"));
    std::vector<std::string> names;
    std::vector<std::string> leftovers;
    ASSERT_TRUE(ScanFolderFiles(folder.path(), "*.mp3", names, leftovers));
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
              (std::set<std::string>{"a.mp3", "d.quillow-rename-0123abcd.mp3"}));
    EXPECT_EQ(std::set<std::string>(leftovers.begin(), leftovers.end()),
              (std::set<std::string>{"b.mp3.quillow-rename-0123abcd",
                                     ".c.mp3.quillow-rename-0123abcd",
                                     "e.txt.quillow-aside-ffff0000"}));
}

TEST(Recovery, RecoveryNameKeepsWithin255BytesAndItsExtension) {
    const std::string token = "3f9a2c71";
    EXPECT_EQ(RecoveryName("Песня.mp3", token), "Песня.mp3.quillow-rename-3f9a2c71");
    const std::string cyrillic = std::string(226, 'x') + "ёёёё.mp3";  // 238 bytes
    const std::string cut = RecoveryName(cyrillic, token, 255);
    EXPECT_EQ(cut.size(), 254u);
    // Not inside a letter; the extension kept.
    EXPECT_EQ(cut, std::string(226, 'x') + ".mp3" + std::string(kRecoveryMark) + token);
    EXPECT_EQ(RecoveryName(cyrillic, token, std::string::npos),
              cyrillic + std::string(kRecoveryMark) + token);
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
    for (const RenameMethod method : {RenameMethod::LinkUnlink, RenameMethod::ExchangePlaceholder,
                                      RenameMethod::Placeholder}) {
        for (const Case& c : cases) {
            const std::set<std::string> ownNames = {
                c.from, c.to, RecoveryName(c.to, quillow::platform::detail::ProcessToken())};
            // The changes of an uninterrupted rename, then each of them failing.
            int total = 0;
            for (failAt = 0; failAt <= total + 1; ++failAt) {
                const std::string trace = c.from + " method " +
                                          std::to_string(static_cast<int>(method)) +
                                          " failing change " + std::to_string(failAt);
                TempFolder folder;
                WriteFile(folder / c.from, "the song");
                changes = 0;
                test_hooks::folderChangeHook = FailOnce;
                const RenameResult result =
                    detail::RenameNoReplaceFrom(folder / c.from, folder / c.to, method);
                test_hooks::folderChangeHook = nullptr;
                if (failAt == 0) total = changes;
                std::set<std::string> entries = AllEntries(folder.path());
                // Besides the song, at most its run's placeholder under a name
                // with its token, which the next run removes (a failed removal
                // after the swap onto the placeholder).
                for (auto it = entries.begin(); it != entries.end();) {
                    const bool placeholder =
                        !TokenOfName(*it).empty() &&
                        ReadFile(folder / *it) == PlaceholderContent(detail::ProcessToken());
                    it = placeholder && entries.size() > 1 ? entries.erase(it) : std::next(it);
                }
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

// A step's completion goes out with the next line; a run that completed or
// settled every step says so last, and the next run does not read it for
// leftovers (only for the one it names by a token).
TEST(Journal, CompletionsGoWithTheNextLineAndSettledRunsAreSkipped) {
    TempFolder folder;
    std::string settled;
    {
        RunJournal run;
        ASSERT_TRUE(run.Open(folder.path()));
        settled = run.Token();
        const long first = run.Announce(
            {JournalStep::Kind::Rename, "a.mp3", RecoveryName("b.mp3", settled), "b.mp3", {1, 2}});
        run.Done(first);
        EXPECT_EQ(RunFileText(settled).find("D 0"), std::string::npos);
        run.Settled(run.Announce(
            {JournalStep::Kind::Rename, "c.mp3", RecoveryName("d.mp3", settled), "d.mp3", {3, 4}}));
        const std::string text = RunFileText(settled);
        EXPECT_NE(text.find("D 0\nR 1 "), std::string::npos) << text;
        EXPECT_EQ(text.find("\nE\n"), std::string::npos);
    }
    EXPECT_EQ(RunFileText(settled).substr(RunFileText(settled).size() - 3), "\nE\n");
    std::string open;
    {
        RunJournal run;
        ASSERT_TRUE(run.Open(folder.path()));
        open = run.Token();
        run.Done(run.Announce(
            {JournalStep::Kind::Rename, "e.mp3", RecoveryName("f.mp3", open), "f.mp3", {5, 6}}));
        (void)run.Announce(
            {JournalStep::Kind::Rename, "g.mp3", RecoveryName("h.mp3", open), "h.mp3", {7, 8}});
    }
    const std::string text = RunFileText(open);
    EXPECT_NE(text.find("D 0\n"), std::string::npos);
    EXPECT_EQ(text.find("\nE\n"), std::string::npos);

    RunJournal next;
    ASSERT_TRUE(next.Open(folder.path()));
    EXPECT_EQ(next.EarlierTokens(), (std::vector<std::string>{settled, open}));
    const std::vector<const RunRecord*> unsettled = next.UnsettledRuns();
    ASSERT_EQ(unsettled.size(), 1u);
    EXPECT_EQ(unsettled[0]->Token(), open);
    ASSERT_EQ(unsettled[0]->StepCount(), 2u);
    JournalStep step;
    ASSERT_TRUE(unsettled[0]->Step(0, step));
    EXPECT_TRUE(step.done);
    ASSERT_TRUE(unsettled[0]->Step(1, step));
    EXPECT_FALSE(step.Completed());
    EXPECT_EQ(step.oldName, "g.mp3");
    const RunRecord* byName = next.RunOfName("b.mp3" + std::string(kRecoveryMark) + settled);
    ASSERT_NE(byName, nullptr);
    EXPECT_TRUE(byName->Settled());
    ASSERT_EQ(byName->StepCount(), 2u);
    ASSERT_TRUE(byName->Step(0, step));
    EXPECT_TRUE(step.done);
    ASSERT_TRUE(byName->Step(1, step));
    EXPECT_FALSE(step.done);
    EXPECT_TRUE(step.unmoved);
}

// Any name's bytes survive the journal's line: spaces, "%", controls, bytes
// that are no UTF-8, and the empty field.
TEST(Journal, FieldsKeepEveryByte) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    for (const std::string& field :
         {all, std::string(), std::string("%"), std::string("a b%20c"), std::string("\xD0\x96 \x98")}) {
        const std::string escaped = journal::EscapeField(field);
        EXPECT_EQ(escaped.find_first_of(std::string(" \n\r\t\0", 5)), std::string::npos);
        std::string back;
        ASSERT_TRUE(journal::UnescapeField(escaped, back));
        EXPECT_EQ(back, field);
    }
    // The form on disk, which journals already written hold.
    EXPECT_EQ(journal::EscapeField("a b%20c\x7F\xD0\x96"), "a%20b%2520c%7F\xD0\x96");
    EXPECT_EQ(journal::EscapeField("\x01"), "%01");
}

}  // namespace
