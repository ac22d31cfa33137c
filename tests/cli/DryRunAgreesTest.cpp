// The dry run against the real run, each case run both ways on the same
// folder: what the dry run reports (file by file, on standard output and
// error) and its exit status are what the real run then does. The cases are
// those where the folder itself decides: a read-only mount, a folder the
// user may not write, a sticky folder of another user's files, a folder on
// exFAT that a killed run left (the recovery frees its placeholder's name),
// and a state folder the journal cannot be written in, on exFAT (the run
// does not start, one line) and on ext4 (renames in one step go on, a
// change of letter case fails for want of the journal).
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "platform/TestHooks.h"
#include "platform/TokenNames.h"
#include "support/FuseImages.h"
#include "support/TagBytes.h"
#include "CliProcess.h"
#include "support/SilentView.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using namespace quillow;

namespace {

using Result = test::CliRun;
using How = test::CliHow;
using test::Contents;
using test::RunCli;

std::string WithoutDryRunMark(std::string lines) {
    const std::string mark = ", \"dry_run\": true";
    for (std::size_t at; (at = lines.find(mark)) != std::string::npos;) lines.erase(at, mark.size());
    return lines;
}

// The dry run's standard error without its summary line.
std::string WithoutSummary(const std::string& err) {
    const std::size_t at = err.rfind("Пробный прогон");
    return at == std::string::npos ? err : err.substr(0, at);
}

// Runs `args` over `folder` as a dry run, then for real: both say the same,
// the dry run changed nothing. The real run's result.
Result BothWays(const std::string& scratch, const std::string& folder,
                std::vector<std::string> args, const How& how, const std::string& trace) {
    args.push_back(folder);
    std::vector<std::string> dryArgs = args;
    dryArgs.insert(dryArgs.begin(), "-n");
    const auto before = Contents(folder);
    const Result dry = RunCli(scratch, dryArgs, how);
    EXPECT_EQ(Contents(folder), before) << trace << ": the dry run changed the folder";
    const Result real = RunCli(scratch, args, how);
    EXPECT_EQ(WithoutDryRunMark(dry.out), real.out) << trace;
    EXPECT_EQ(WithoutSummary(dry.err), real.err) << trace;
    EXPECT_EQ(dry.status, real.status) << trace;
    return real;
}

const std::string kFiles[] = {"ветер.mp3", "зима.mp3", "поле.mp3"};

void MakeSongs(const std::string& folder) {
    ASSERT_TRUE(fs::create_directory(folder)) << folder;
    for (const std::string& name : kFiles) test::WriteFile(folder + "/" + name, "song " + name);
}

class DryRunAgrees : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "mounts and runs as nobody need root";
        ::chmod(root_.path().c_str(), 0755);
    }
    test::TempFolder root_;
};

// The folder's own refusals: the dry run meets them first, as the real run.
TEST_F(DryRunAgrees, WhereTheFolderRefuses) {
    const std::string music = root_ / "music";
    struct Case {
        const char* what;
        std::function<bool()> prepare;  // false: not possible here
        How how;
        std::string err;  // of the real run
        int status;
        std::function<void()> undo;
    };
    const Case cases[] = {
        {"a read-only mount",
         [&] {
             MakeSongs(root_ / "source");
             fs::create_directory(music);
             return std::system(("mount --bind '" + root_ / "source" + "' '" + music +
                                 "' && mount -o remount,ro,bind '" + music + "'")
                                    .c_str()) == 0;
         },
         {},
         "quillow-cli: " + music +
             ": файловая система доступна только для чтения, переименование остановлено\n",
         1,
         [&] {
             (void)std::system(("umount '" + music + "' 2>/dev/null").c_str());
             fs::remove_all(root_ / "source");
         }},
        {"a folder the user may not write",
         [&] {
             MakeSongs(music);
             fs::permissions(music, fs::perms(0555));
             return true;
         },
         {true},
         "quillow-cli: " + music + ": нет прав на запись в папку, переименование остановлено\n", 1,
         [] {}},
        {"a sticky folder of another user's files",
         [&] {
             MakeSongs(music);
             fs::permissions(music, fs::perms(01777));
             return true;
         },
         {true},
         "quillow-cli: ветер.mp3: нет прав на переименование\n"
         "quillow-cli: зима.mp3: нет прав на переименование\n"
         "quillow-cli: поле.mp3: нет прав на переименование\n",
         1,
         [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.prepare()) {
            c.undo();
            ADD_FAILURE() << "cannot prepare " << c.what;
            continue;
        }
        const Result real = BothWays(root_.path(), music, {"translit"}, c.how, c.what);
        EXPECT_EQ(real.err, c.err);
        EXPECT_EQ(real.status, c.status);
        c.undo();
        std::error_code ignored;
        fs::permissions(music, fs::perms::owner_all, ignored);
        fs::remove_all(music, ignored);
    }
}

// State folders the journal cannot be written in: a file where its folder
// would be, a path that cannot be made, a read-only mount of it.
struct Unwritable {
    const char* what;
    // XDG_STATE_HOME for the run, made in `scratch`; a mount it made goes
    // to `mounts`, for the test to take down.
    std::function<std::string(const std::string& scratch, std::vector<std::string>& mounts)> make;
};

const Unwritable kUnwritable[] = {
    {"a file in its place",
     [](const std::string& scratch, std::vector<std::string>&) {
         fs::create_directories(scratch + "/state-file");
         test::WriteFile(scratch + "/state-file/quillow", "not a folder");
         return scratch + "/state-file";
     }},
    {"missing, under a file",
     [](const std::string& scratch, std::vector<std::string>&) {
         test::WriteFile(scratch + "/plain", "x");
         return scratch + "/plain/state";
     }},
    {"on a read-only mount",
     [](const std::string& scratch, std::vector<std::string>& mounts) {
         fs::create_directories(scratch + "/state-source/quillow/journal");
         fs::create_directories(scratch + "/state-ro");
         const std::string target = scratch + "/state-ro";
         if (std::system(("mount --bind '" + scratch + "/state-source' '" + target +
                          "' && mount -o remount,ro,bind '" + target + "'")
                             .c_str()) == 0) {
             mounts.push_back(target);
         }
         return target;
     }},
};

void Unmount(std::vector<std::string>& mounts) {
    for (const std::string& mount : mounts) (void)std::system(("umount '" + mount + "'").c_str());
    mounts.clear();
}

// Without the journal a run makes no name with a token. On ext4 every
// rename is one call that makes none (a change of letter case too: ext4
// tells case apart), and the run goes on, saying once that it is not
// recorded. Where renames take two steps
// through such names (exFAT, NTFS through FUSE), the run does not start and
// says so in one line.
void WithoutJournal(const std::string& scratch, const std::string& base, bool oneStep) {
    int folder = 0;
    for (const Unwritable& u : kUnwritable) {
        SCOPED_TRACE(u.what);
        const std::string music = base + "/music" + std::to_string(++folder);
        ASSERT_TRUE(fs::create_directory(music));
        const std::string tagged = "x" + tagbytes::ArtistTitleV1("Artist", "Song");
        test::WriteFile(music + "/ветер.mp3", "wind");
        test::WriteFile(music + "/artist - song.mp3", tagged);
        const auto before = Contents(music);
        std::vector<std::string> mounts;
        const How how{false, u.make(scratch, mounts)};
        const Result translit = BothWays(scratch, music, {"-v", "translit"}, how, u.what);
        const Result tags = BothWays(scratch, music, {"-v", "--tag-version", "1", "tags"}, how, u.what);
        Unmount(mounts);
        if (oneStep) {
            EXPECT_EQ(translit.out, "ветер.mp3 -> veter.mp3\n");
            EXPECT_EQ(tags.out, "artist - song.mp3 -> Artist - Song.mp3\n");
            // Said once: the run goes on, unrecorded.
            for (const Result* r : {&translit, &tags}) {
                EXPECT_EQ(r->err.rfind("quillow-cli: журнал Quillow недоступен: ", 0), 0u) << r->err;
                EXPECT_NE(r->err.find("этот запуск не записывается, отменить его будет нельзя\n"),
                          std::string::npos)
                    << r->err;
                EXPECT_EQ(std::count(r->err.begin(), r->err.end(), '\n'), 1) << r->err;
                EXPECT_EQ(r->status, 0);
            }
            EXPECT_EQ(Contents(music), (std::map<std::string, std::string>{
                                           {"Artist - Song.mp3", tagged}, {"veter.mp3", "wind"}}));
            continue;
        }
        for (const Result* r : {&translit, &tags}) {
            EXPECT_EQ(r->out, "");
            EXPECT_EQ(r->err.rfind("quillow-cli: " + music + ": журнал Quillow недоступен: ", 0), 0u)
                << r->err;
            EXPECT_NE(r->err.find("переименование не начато\n"), std::string::npos) << r->err;
            EXPECT_EQ(std::count(r->err.begin(), r->err.end(), '\n'), 1) << r->err;
            EXPECT_EQ(r->status, 1);
        }
        EXPECT_EQ(Contents(music), before);
    }
}

TEST_F(DryRunAgrees, StateFolderThatCannotBeWrittenOnExt4) {
    WithoutJournal(root_.path(), root_.path(), true);
}

TEST_F(DryRunAgrees, StateFolderThatCannotBeWrittenOnExfat) {
    test::TempFolder images;
    test::OnMountedImage<test::Exfat>(images.path(), [&](const std::string& mountPoint) {
        WithoutJournal(root_.path(), mountPoint, false);
    });
}

TEST_F(DryRunAgrees, StateFolderThatCannotBeWrittenOnNtfs) {
    test::TempFolder images;
    test::OnMountedImage<test::Ntfs>(images.path(), [&](const std::string& mountPoint) {
        WithoutJournal(root_.path(), mountPoint, false);
    });
}

int changes = 0;
int killAt = 0;
int KillAtChange() {
    if (++changes == killAt) ::raise(SIGKILL);
    return 0;
}

// A run killed at each instant of its changes: what the dry run then
// reports (the recovery first, with the names it frees and takes) is what
// the real run does.
void AfterAKill(const std::string& scratch, const std::string& mountPoint) {
    const auto killed = [&](const std::string& folder, int k) {
        const pid_t child = ::fork();
        if (child == 0) {
            changes = 0;
            killAt = k;
            platform::test_hooks::folderChangeHook = KillAtChange;
            test::SilentView view;
            DiskFolderAccess disk;
            Engine(view, disk).RunBatch(folder, "mp3", RunMode::Transliterate);
            ::_exit(0);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFSIGNALED(status);
    };
    int leftovers = 0;
    int placeholders = 0;
    int instants = 0;
    for (int k = 1;; ++k) {
        const std::string music = mountPoint + "/killed" + std::to_string(k);
        MakeSongs(music);
        // A file beside them that takes one of the names: the file goes back.
        test::WriteFile(music + "/pole.mp3", "another");
        if (!killed(music, k)) break;  // the run ended before the k-th change
        ++instants;
        for (const auto& [name, content] : Contents(music)) {
            if (!platform::TokenOfName(name).empty()) ++leftovers;
            if (content.rfind("Quillow placeholder", 0) == 0 || content.empty()) ++placeholders;
        }
        const std::string trace = "killed before change " + std::to_string(k);
        const Result real = BothWays(scratch, music, {"-v", "translit"}, {}, trace);
        for (const auto& [name, content] : Contents(music)) {
            EXPECT_TRUE(platform::TokenOfName(name).empty()) << trace << ": " << name;
            EXPECT_NE(content.rfind("Quillow placeholder", 0), 0u) << trace << ": " << name;
        }
    }
    EXPECT_GE(instants, 6);
    EXPECT_GT(leftovers, 0);
    EXPECT_GT(placeholders, 0);
    std::printf("[ figures  ] exFAT: %d killed runs, %d names with a token and %d placeholders "
                "after the kills; the dry run and the real run after each agreed\n",
                instants, leftovers, placeholders);
}

TEST_F(DryRunAgrees, AfterAKillOnExfat) {
    test::TempFolder images;
    test::OnMountedImage<test::Exfat>(images.path(), [&](const std::string& mountPoint) {
        AfterAKill(root_.path(), mountPoint);
    });
}

}  // namespace
