// The undo of any journaled run, on disk: which runs go back with the one
// asked for, what an undo counts as taken back, an interrupted run put right
// before it goes back, and the list of runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "engine/Engine.h"
#include "engine/FolderAccess.h"
#include "engine/Undo.h"
#include "platform/FileStamp.h"
#include "platform/FolderIdentity.h"
#include "platform/JournalFormat.h"
#include "platform/StateFolder.h"
#include "platform/TokenNames.h"
#include "support/JournalFiles.h"
#include "support/RecordingView.h"
#include "support/TagBuilder.h"
#include "support/TempFolder.h"

using namespace quillow;
using quillow::test::RecordingView;
using quillow::test::TempFolder;

namespace {

using Names = std::set<std::string>;

// A song whose tags name it "Группа - Песня.mp3".
const std::string kTagged =
    tagbytes::ArtistTitleV2("Группа", "Песня", 4, '\3') + std::string(64, 'a');

// A run over `folder` as a window makes it; its id.
std::string RunOver(const TempFolder& folder, RunMode mode, const std::string& extension = "mp3") {
    RecordingView view;
    DiskFolderAccess disk;
    Engine engine(view, disk);
    engine.RunBatch(folder.path(), extension, mode);
    return disk.Journal().Token();
}

struct Undone {
    UndoPlan plan;
    UndoReport report;
    std::vector<FileOutcome> outcomes;
};

// The undo of `plan` on disk.
Undone TakeBackOnDisk(UndoPlan plan) {
    Undone undone{std::move(plan), {}, {}};
    RecordingView view;
    DiskFolderAccess disk;
    undone.report = TakeBackRuns(undone.plan, disk, view, false);
    undone.outcomes = view.outcomes;
    return undone;
}

Undone UndoOnDisk(const TempFolder& folder, const std::string& id) {
    return TakeBackOnDisk(PlanUndo(folder.path(), id, platform::StateFolder()));
}

struct ThreeRuns {
    const char* what;
    // Makes the files and three runs; their ids, oldest first.
    std::function<std::vector<std::string>(const TempFolder&)> runs;
    int undo;                // which run is undone (0 the oldest)
    std::vector<int> later;  // the runs that go back first, newest first
    Names after;
};

}  // namespace

// Undoing a run that later runs changed (moved its files on, or moved on the
// files of runs that did) takes those back first, newest first; later runs
// over other files stay.
TEST(Undo, RunOfThreeWithAndWithoutLaterRunsThatMovedItsFiles) {
    const ThreeRuns rows[] = {
        {"no overlap: only the run's own file goes back",
         [](const TempFolder& f) {
             f.Write("ёж.mp3", "hedgehog");
             const std::string first = RunOver(f, RunMode::Transliterate);
             f.Write("дом.mp3", "house");
             const std::string second = RunOver(f, RunMode::Transliterate);
             f.Write("кот.mp3", "cat");
             return std::vector<std::string>{first, second, RunOver(f, RunMode::Transliterate)};
         },
         1,
         {},
         {"yoj.mp3", "дом.mp3", "kot.mp3"}},
        {"overlap: the third run named the second's file from its tags",
         [](const TempFolder& f) {
             f.Write("ёж.mp3", "hedgehog");
             const std::string first = RunOver(f, RunMode::Transliterate);
             f.Write("ёлка.mp3", kTagged);
             const std::string second = RunOver(f, RunMode::Transliterate);
             return std::vector<std::string>{first, second, RunOver(f, RunMode::FromTags)};
         },
         1,
         {2},
         {"yoj.mp3", "ёлка.mp3"}},
        {"the later runs of a chain go back newest first",
         [](const TempFolder& f) {
             f.Write("ёлка.mp3", kTagged);
             const std::string first = RunOver(f, RunMode::Transliterate);
             const std::string second = RunOver(f, RunMode::FromTags);
             return std::vector<std::string>{first, second, RunOver(f, RunMode::Transliterate)};
         },
         0,
         {2, 1},
         {"ёлка.mp3"}},
        {"a later run over another extension is no later run of these files",
         [](const TempFolder& f) {
             f.Write("ёлка.mp3", kTagged);
             f.Write("ёлка.wav", "wave");
             const std::string first = RunOver(f, RunMode::Transliterate);
             const std::string second = RunOver(f, RunMode::Transliterate, "wav");
             f.Write("кот.wav", "cat");
             return std::vector<std::string>{first, second,
                                             RunOver(f, RunMode::Transliterate, "wav")};
         },
         0,
         {},
         {"ёлка.mp3", "yolka.wav", "kot.wav"}},
    };
    for (const ThreeRuns& row : rows) {
        SCOPED_TRACE(row.what);
        TempFolder folder;
        const std::vector<std::string> ids = row.runs(folder);
        const UndoPlan plan = PlanUndo(folder.path(), ids[row.undo], platform::StateFolder());
        ASSERT_EQ(plan.verdict, UndoPlan::Verdict::Ready);
        std::vector<std::string> later;
        for (const int i : row.later) later.push_back(ids[i]);
        EXPECT_EQ(plan.later, later);
        const Undone undone = TakeBackOnDisk(plan);
        EXPECT_EQ(folder.Names(), row.after);
        for (const FileOutcome& outcome : undone.outcomes) {
            EXPECT_EQ(outcome.status, FileOutcome::Status::Renamed) << outcome.oldName;
        }
        // Each run taken back says so: undone, and nothing left to undo.
        const RunHistory history = ListJournaledRuns(folder.path(), platform::StateFolder());
        ASSERT_EQ(history.runs.size(), 4u);
        EXPECT_EQ(history.runs[0].action, platform::RunAction::Undo);
        for (std::size_t i = 1; i < history.runs.size(); ++i) {
            const JournaledRun& run = history.runs[i];
            const bool wasUndone = run.id == ids[row.undo] ||
                                   std::find(later.begin(), later.end(), run.id) != later.end();
            EXPECT_EQ(!run.undoneBy.empty(), wasUndone && run.renamed > 0) << run.id;
            if (wasUndone) EXPECT_EQ(run.atNewNames, 0u) << run.id;
        }
        EXPECT_EQ(PlanUndo(folder.path(), ids[row.undo], platform::StateFolder()).verdict,
                  UndoPlan::Verdict::AlreadyUndone);
    }
}

// An undone run is never redone by accident: once its names are taken again
// by a later run, undoing it once more does nothing, and the later run is
// the last one to undo. Undoing the undo puts the names back, after the
// later run that renamed its files again.
TEST(Undo, AnUndoneRunIsNothingToUndo) {
    TempFolder folder;
    folder.Write("ёж.mp3", "hedgehog");
    const std::string first = RunOver(folder, RunMode::Transliterate);
    ASSERT_EQ(folder.Names(), Names{"yoj.mp3"});
    ASSERT_EQ(UndoOnDisk(folder, first).report.handled, 1);
    ASSERT_EQ(folder.Names(), Names{"ёж.mp3"});
    const std::string again = RunOver(folder, RunMode::Transliterate);
    ASSERT_EQ(folder.Names(), Names{"yoj.mp3"});

    const UndoPlan plan = PlanUndo(folder.path(), first, platform::StateFolder());
    EXPECT_EQ(plan.verdict, UndoPlan::Verdict::AlreadyUndone);
    ASSERT_EQ(plan.run.undoneBy.size(), 1u);
    EXPECT_EQ(TakeBackOnDisk(plan).report.handled, 0);
    EXPECT_EQ(folder.Names(), Names{"yoj.mp3"});
    const UndoPlan last = PlanUndoOfLastRun(folder.path(), platform::StateFolder());
    EXPECT_EQ(last.id, again);

    const std::string undo = plan.run.undoneBy.front();
    const UndoPlan redo = PlanUndo(folder.path(), undo, platform::StateFolder());
    ASSERT_EQ(redo.verdict, UndoPlan::Verdict::Ready);
    EXPECT_EQ(redo.later, std::vector<std::string>{again});
    TakeBackOnDisk(redo);
    EXPECT_EQ(folder.Names(), Names{"yoj.mp3"});
    // The first run's rename holds again: its undo was taken back.
    const UndoPlan once = PlanUndo(folder.path(), first, platform::StateFolder());
    EXPECT_EQ(once.verdict, UndoPlan::Verdict::Ready);
    TakeBackOnDisk(once);
    EXPECT_EQ(folder.Names(), Names{"ёж.mp3"});
}

// What the list says of each run, newest first.
TEST(Undo, ListSaysWhatEachRunDidAndWhatIsLeftOfIt) {
    TempFolder folder;
    folder.Write("ёж.mp3", "hedgehog");
    folder.Write("дом.mp3", "house");
    const std::string first = RunOver(folder, RunMode::Transliterate);
    folder.Write("кот.mp3", "cat");
    const std::string second = RunOver(folder, RunMode::Transliterate);
    UndoOnDisk(folder, second);
    // A file of the first run renamed by hand since: no longer at its new name.
    std::filesystem::rename(test::FsPath(folder / "dom.mp3"), test::FsPath(folder / "house.mp3"));

    const RunHistory history = ListJournaledRuns(folder.path(), platform::StateFolder());
    ASSERT_EQ(history.runs.size(), 3u);
    EXPECT_TRUE(history.problems.empty());
    const JournaledRun& undo = history.runs[0];
    EXPECT_EQ(undo.action, platform::RunAction::Undo);
    EXPECT_EQ(undo.undoes, std::vector<std::string>{second});
    EXPECT_EQ(undo.renamed, 1u);
    EXPECT_EQ(undo.atNewNames, 1u);
    const JournaledRun& undone = history.runs[1];
    EXPECT_EQ(undone.id, second);
    EXPECT_EQ(undone.renamed, 1u);
    EXPECT_EQ(undone.takenBack, 1u);
    EXPECT_EQ(undone.atNewNames, 0u);
    EXPECT_EQ(undone.undoneBy, std::vector<std::string>{undo.id});
    const JournaledRun& run = history.runs[2];
    EXPECT_EQ(run.id, first);
    EXPECT_EQ(run.action, platform::RunAction::Transliterate);
    EXPECT_EQ(run.renamed, 2u);
    EXPECT_EQ(run.atNewNames, 1u);
    EXPECT_FALSE(run.interrupted);
    EXPECT_FALSE(run.going);
    EXPECT_LE(run.startedNs, undone.startedNs);
    EXPECT_LE(undone.startedNs, undo.startedNs);
}

// The journal keeps 20 runs of a folder: the undo's own record must not
// push out the oldest, which is the one it takes back.
TEST(Undo, TheOldestOfTheRunsKeptCanBeUndone) {
    TempFolder folder;
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < platform::journal::kRunsKept; ++i) {
        folder.Write("ж" + std::to_string(i) + ".mp3", std::to_string(i));
        ids.push_back(RunOver(folder, RunMode::Transliterate));
    }
    ASSERT_EQ(ListJournaledRuns(folder.path(), platform::StateFolder()).runs.size(),
              platform::journal::kRunsKept);
    const Undone undone = UndoOnDisk(folder, ids.front());
    ASSERT_EQ(undone.plan.verdict, UndoPlan::Verdict::Ready);
    EXPECT_EQ(undone.report.handled, 1);
    EXPECT_TRUE(folder.Names().count("ж0.mp3"));
    EXPECT_FALSE(folder.Names().count("j0.mp3"));
}

namespace {

// The stamp of a file of the folder as a run records it.
std::string StampFields(const TempFolder& folder, const std::string& name) {
    const std::optional<platform::FileStamp> stamp = platform::StampOf(folder / name);
    EXPECT_TRUE(stamp) << name;
    return stamp ? std::to_string(stamp->size) + " " + std::to_string(stamp->modifiedNs) : "0 0";
}

}  // namespace

// An interrupted run (its file without an end, one rename left under its
// recovery name): the undo first puts right what the journal lists, then
// takes back; a file it cannot put right is reported with its state, and
// the run is never told undone while a file is not at its old name.
TEST(Undo, AnInterruptedRunIsPutRightThenTakenBack) {
    for (const bool changedSince : {false, true}) {
        SCOPED_TRACE(changedSince ? "the waiting file was written since" : "as the run left it");
        TempFolder folder;
        const std::string token = "0badc0de";
        const std::string waiting = platform::RecoveryName("b.mp3", token);
        folder.Write(waiting, "on its way");
        folder.Write("d.mp3", "renamed");
        const std::string lines = "R 0 a.mp3 = b.mp3 " + StampFields(folder, waiting) +
                                  "\nR 1 c.mp3 = d.mp3 " + StampFields(folder, "d.mp3") + "\nD 1\n";
        test::WriteRunFile(folder.path(), token, lines);
        if (changedSince) folder.Write(waiting, "written over since");

        const RunHistory history = ListJournaledRuns(folder.path(), platform::StateFolder());
        ASSERT_EQ(history.runs.size(), 1u);
        EXPECT_TRUE(history.runs[0].interrupted);
        const Undone undone = UndoOnDisk(folder, token);
        ASSERT_EQ(undone.plan.verdict, UndoPlan::Verdict::Ready);
        ASSERT_FALSE(undone.outcomes.empty());
        // The leftover first.
        EXPECT_EQ(undone.outcomes.front().oldName, waiting);
        if (!changedSince) {
            EXPECT_EQ(undone.outcomes.front().recovery, FileOutcome::Recovery::Finished);
            EXPECT_EQ(folder.Names(), (Names{"a.mp3", "c.mp3"}));
            EXPECT_EQ(folder.Read("a.mp3"), "on its way");
            for (const FileOutcome& outcome : undone.outcomes) {
                EXPECT_NE(outcome.status, FileOutcome::Status::Failed) << outcome.oldName;
            }
            continue;
        }
        // Told once, as the leftover it is, and a failure.
        EXPECT_EQ(undone.outcomes.front().status, FileOutcome::Status::Failed);
        EXPECT_EQ(undone.outcomes.front().refusal, NameRefusal::ChangedSinceInterrupted);
        EXPECT_EQ(folder.Names(), (Names{waiting, "c.mp3"}));
        ASSERT_EQ(undone.outcomes.size(), 2u);
        EXPECT_EQ(undone.outcomes.back().oldName, "d.mp3");
        EXPECT_EQ(undone.report.handled, 2);
    }
}

// An undo killed midway (its last rename back done or not, its completion
// unwritten), with its record of the run or without one (an undo of a
// log): undoing the run again finishes it, and the undo's renames back are
// no later run that moved the run's files on.
TEST(Undo, AnUndoKilledMidwayIsFinishedByUndoingAgain) {
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "the undo names the run" : "an undo of a log");
        TempFolder folder;
        for (const char* name : {"ёж.mp3", "дом.mp3", "кот.mp3"}) folder.Write(name, name);
        const std::string run = RunOver(folder, RunMode::Transliterate);
        ASSERT_EQ(folder.Names(), (Names{"yoj.mp3", "dom.mp3", "kot.mp3"}));
        const RunHistory before = ListJournaledRuns(folder.path(), platform::StateFolder());
        ASSERT_EQ(before.runs.size(), 1u);
        // Two files went back; the second's completion never reached the record.
        std::string lines;
        for (const auto& [from, to] :
             {std::pair{"dom.mp3", "дом.mp3"}, std::pair{"kot.mp3", "кот.mp3"}}) {
            lines += "R " + std::to_string(lines.empty() ? 0 : 1) + " " + from + " = " +
                     platform::journal::EscapeField(to) + " " + StampFields(folder, from) + "\n";
            std::filesystem::rename(test::FsPath(folder / from), test::FsPath(folder / to));
            if (lines.find("D 0") == std::string::npos) lines += "D 0\n";
        }
        const std::string token = "0dead0ff";
        platform::FolderIdentity identity;
        ASSERT_TRUE(platform::IdentifyFolder(folder.path(), identity));
        test::WriteFile(test::RunFileFor(folder.path(), token, before.runs[0].startedNs + 1),
                        platform::journal::HeaderLines(
                            token, before.runs[0].startedNs + 1, platform::RunAction::Undo,
                            identity.canonicalPath, identity.volume, identity.pathInVolume) +
                            (named ? "U " + run + "\n" : "") + lines);

        const UndoPlan plan = PlanUndoOfLastRun(folder.path(), platform::StateFolder());
        ASSERT_EQ(plan.verdict, UndoPlan::Verdict::Ready);
        EXPECT_EQ(plan.id, run);
        EXPECT_TRUE(plan.later.empty());
        TakeBackOnDisk(plan);
        EXPECT_EQ(folder.Names(), (Names{"ёж.mp3", "дом.mp3", "кот.mp3"}));
    }
}

#ifndef _WIN32
namespace {

// Kills its process at the `killAt`th file of the run.
class KillingView : public RecordingView {
public:
    explicit KillingView(std::size_t killAt) : killAt_(killAt) {}
    void FileDone(const FileOutcome& outcome) override {
        RecordingView::FileDone(outcome);
        if (outcomes.size() == killAt_) ::raise(SIGKILL);
    }

private:
    std::size_t killAt_;
};

}  // namespace

// A run killed in the middle (a child process, killed with no chance to end
// its journal): listed as interrupted, and its undo brings every name back.
TEST(Undo, ARunKilledMidwayIsUndoneWhole) {
    TempFolder folder;
    Names originals;
    for (int i = 0; i < 30; ++i) {
        const std::string name = "ж" + std::to_string(i) + ".mp3";
        folder.Write(name, name);
        originals.insert(name);
    }
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        KillingView view(12);
        DiskFolderAccess disk;
        Engine engine(view, disk);
        engine.RunBatch(folder.path(), "mp3", RunMode::Transliterate);
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_NE(folder.Names(), originals);

    const RunHistory history = ListJournaledRuns(folder.path(), platform::StateFolder());
    ASSERT_EQ(history.runs.size(), 1u);
    EXPECT_TRUE(history.runs[0].interrupted);
    EXPECT_GE(history.runs[0].atNewNames, 12u);
    const Undone undone = TakeBackOnDisk(PlanUndoOfLastRun(folder.path(), platform::StateFolder()));
    ASSERT_EQ(undone.plan.verdict, UndoPlan::Verdict::Ready);
    EXPECT_EQ(folder.Names(), originals);
    for (const std::string& name : originals) EXPECT_EQ(folder.Read(name), name);
    for (const FileOutcome& outcome : undone.outcomes) {
        EXPECT_EQ(outcome.status, FileOutcome::Status::Renamed) << outcome.oldName;
    }
}
#endif
