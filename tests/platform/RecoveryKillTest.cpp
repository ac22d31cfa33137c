// Journals of runs killed at chosen instants, in child processes: what a run
// leaves when it cannot close its journal (POSIX: fork and SIGKILL).
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/Journal.h"
#include "platform/Recovery.h"
#include "platform/TokenNames.h"
#include "support/TempFolder.h"
#include "RecoverySupport.h"

namespace {

using namespace quillow::platform;
using namespace quillow::test::recovery;
using quillow::test::TempFolder;
using quillow::test::WriteFile;

// Runs `steps` in a child process, which exits with their result unless
// they kill it first (as a run can be killed at any instant, its objects
// left as they were); the child's wait status.
int InChild(const std::function<int()>& steps) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) ::_exit(steps());
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// A run killed without a chance to close its journal leaves every line it
// wrote, over a record longer than the part of the file held in memory at a
// time; its file is read up to the last whole line, whatever follows it.
TEST(Journal, RunKilledMidwayLeavesEveryLineItWrote) {
    TempFolder folder;
    constexpr long kSteps = 6000;  // about a megabyte of lines
    const std::string longName(120, 'n');
    const int status = InChild([&] {
        RunJournal run;
        if (!run.Open(folder.path())) return 2;
        for (long i = 0; i < kSteps; ++i) {
            const std::string old = longName + std::to_string(i) + ".mp3";
            const long id = run.Announce({JournalStep::Kind::Rename, old,
                                          RecoveryName("new" + old, run.Token()), "new" + old,
                                          {static_cast<std::uint64_t>(i), i}});
            if (id != i) return 3;
            run.Done(id);
        }
        ::raise(SIGKILL);
        return 4;
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    RunJournal next;
    ASSERT_TRUE(next.Open(folder.path()));
    const std::vector<const RunRecord*> unsettled = next.UnsettledRuns();
    ASSERT_EQ(unsettled.size(), 1u);
    const RunRecord& run = *unsettled[0];
    EXPECT_FALSE(run.Settled());
    EXPECT_FALSE(run.Alive());
    ASSERT_EQ(run.StepCount(), static_cast<std::size_t>(kSteps));
    for (long i = 0; i < kSteps; ++i) {
        JournalStep step;
        ASSERT_TRUE(run.Step(static_cast<std::size_t>(i), step)) << i;
        ASSERT_EQ(step.oldName, longName + std::to_string(i) + ".mp3") << i;
        ASSERT_EQ(step.stamp.modifiedNs, i);
        // The last completion was still to go out with the next line.
        ASSERT_EQ(step.done, i + 1 < kSteps) << i;
    }
    EXPECT_TRUE(run.MayBeDone(run.StepCount() - 1));
}

// A run killed while threads of its own still worked (a run from tags reads
// ahead in threads): the next run, right after, takes it for ended. The
// system may tear a killed threaded process's memory down some time after
// it is reaped, and with it the mapping of its journal.
TEST(Journal, RunKilledWithItsThreadsIsOverWhenReaped) {
    TempFolder folder;
    const int status = InChild([&] {
        RunJournal run;
        if (!run.Open(folder.path())) return 2;
        if (run.Announce({JournalStep::Kind::Rename, "a.mp3", RecoveryName("b.mp3", run.Token()),
                          "b.mp3", {1, 2}}) != 0) {
            return 3;
        }
        std::atomic<int> started{0};
        for (int i = 0; i < 16; ++i) {
            std::thread([&started] {
                ++started;
                for (;;) std::this_thread::sleep_for(std::chrono::microseconds(10));
            }).detach();
        }
        while (started < 16) std::this_thread::yield();
        ::raise(SIGKILL);
        return 4;
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    RunJournal next;
    ASSERT_TRUE(next.Open(folder.path()));
    const std::vector<const RunRecord*> unsettled = next.UnsettledRuns();
    ASSERT_EQ(unsettled.size(), 1u);
    EXPECT_FALSE(unsettled[0]->Alive());
}

// A run killed while a placeholder held a new name: the next run tells the
// empty placeholder from a file of the user's by the journal's time, which
// the line announcing the placeholder moves even where it lands in a part
// of the file already written (whose time would otherwise stand still).
TEST(Journal, PlaceholderLineMovesTheJournalsTime) {
    TempFolder folder;
    const int status = InChild([&] {
        RunJournal run;
        if (!run.Open(folder.path())) return 2;
        const std::string recovery = "x.mp3" + std::string(kRecoveryMark) + run.Token();
        WriteFile(folder / recovery, "a song");
        struct stat st {};
        if (::lstat((folder / recovery).c_str(), &st) != 0) return 3;
        const long id = run.Announce(
            {JournalStep::Kind::Rename, "a.mp3", recovery, "x.mp3",
             {static_cast<std::uint64_t>(st.st_size),
              static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec}});
        // As if that line had been written a minute ago.
        const timespec aMinuteAgo[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
        if (id < 0 || ::utimensat(AT_FDCWD, RunFilePath(run.Token()).c_str(), aMinuteAgo, 0) != 0)
            return 4;
        if (!run.HoldingName(id)) return 5;
        WriteFile(folder / "x.mp3", "");  // killed before the placeholder's mark
        ::raise(SIGKILL);
        return 6;
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    const std::vector<LeftoverRecovery> done = NextRun(folder);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].newName, "x.mp3");
    EXPECT_TRUE(done[0].result.ok());
    EXPECT_EQ(Contents(folder), (std::map<std::string, std::string>{{"x.mp3", "a song"}}));
}

}  // namespace
