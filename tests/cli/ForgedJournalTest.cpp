// Run files of the journal that another program wrote or that a disk
// damaged, each named like a run file of the music folder: names that lead
// out of the folder ("../", absolute), a zero byte, a FIFO, a folder and a
// link to /dev/zero in its place, an 8 GiB sparse file, a line over the cap,
// a line cut in the middle of the file, a header of another token. A run and
// an undo over the folder: nothing of the folder or outside it is moved by
// the file, the file is reported (quillow-cli names the file and the line),
// the run renames its own files and exits as ever, and nothing aborts,
// hangs (each under a deadline) or takes more than bounded memory.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileStamp.h"
#include "platform/FolderIdentity.h"
#include "platform/JournalFormat.h"
#include "platform/TokenNames.h"
#include "support/JournalFiles.h"
#include "CliProcess.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using namespace quillow;

namespace {

// A run or an undo keeps to 64 MiB of memory; under AddressSanitizer, whose
// own bookkeeping takes more, what matters is that no file is read whole.
#ifdef __SANITIZE_ADDRESS__
constexpr long kPeakKiB = 512 * 1024;
#else
constexpr long kPeakKiB = 64 * 1024;
#endif

// quillow-cli with `args`, ended after 20 s, within 1 GiB of address space
// (a read of a whole 8 GiB file fails there instead of taking the machine;
// AddressSanitizer reserves terabytes for its shadow, and gets no cap).
test::CliRun RunCli(const std::string& scratch, const std::vector<std::string>& args) {
    test::CliHow how;
    how.timeoutSeconds = 20;
#ifndef __SANITIZE_ADDRESS__
    how.addressSpace = 1ull << 30;
#endif
    return test::RunCli(scratch, args, how);
}

using test::Contents;

const std::string kToken = "deadbeef";
const std::string kBait = "bait.mp3" + std::string(platform::kRecoveryMark) + kToken;

struct Forged {
    const char* what;
    // Makes the entry at `runFile` (the path of a run file of `folder` with
    // kToken), given the folder's header lines and the bait's size and time.
    std::function<void(const std::string& runFile, const std::string& header,
                       const std::string& stamp, const std::string& outside)>
        make;
    std::size_t line;  // the line reported; 0: the file as a whole
};

void Write(const std::string& path, const std::string& text) { test::WriteFile(path, text); }

const Forged kForged[] = {
    {"a new name that leads to the parent folder",
     [](const std::string& file, const std::string& header, const std::string& stamp,
        const std::string&) {
         Write(file, header + "R 0 bait.mp3 " + kBait + " ../outside/pwned.mp3 " + stamp + "\n");
     },
     3},
    {"an old name that leads to the parent folder (a finished run for undo)",
     [](const std::string& file, const std::string& header, const std::string& stamp,
        const std::string&) {
         Write(file, header + "R 0 ../outside/stolen.mp3 r1 pesnya.mp3 " + stamp + "\nD 0\nE\n");
     },
     3},
    {"an absolute name",
     [](const std::string& file, const std::string& header, const std::string& stamp,
        const std::string& outside) {
         Write(file, header + "R 0 bait.mp3 " + kBait + " " + outside + "/pwned.mp3 " + stamp + "\n");
     },
     3},
    {"a zero byte in a name",
     [](const std::string& file, const std::string& header, const std::string& stamp,
        const std::string&) {
         Write(file, header + "R 0 bait.mp3 " + kBait + " bait%00.mp3 " + stamp + "\n");
     },
     3},
    {"a FIFO", [](const std::string& file, const std::string&, const std::string&,
                  const std::string&) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
     0},
    {"a folder", [](const std::string& file, const std::string&, const std::string&,
                    const std::string&) { fs::create_directory(file); },
     0},
    {"a link to /dev/zero", [](const std::string& file, const std::string&, const std::string&,
                               const std::string&) { fs::create_symlink("/dev/zero", file); },
     0},
    {"a line over the cap",
     [](const std::string& file, const std::string& header, const std::string& stamp,
        const std::string&) {
         Write(file, header + "R 0 bait.mp3 " + kBait + " " + std::string(1 << 20, 'x') + " " +
                         stamp + "\n");
     },
     3},
    {"a line cut short inside the file",
     [](const std::string& file, const std::string& header, const std::string& stamp,
        const std::string&) {
         Write(file, header + "R 0 bait.mp3 " + kBait + "\nR 1 a.mp3 b.mp3 c.mp3 " + stamp + "\n");
     },
     3},
    {"a header of another token",
     [](const std::string& file, const std::string& header, const std::string& stamp,
        const std::string&) {
         std::string other = header;
         other.replace(other.find(kToken), kToken.size(), "feedf00d");
         Write(file, other + "R 0 bait.mp3 " + kBait + " bait.mp3 " + stamp + "\n");
     },
     1},
};

class ForgedJournal : public ::testing::Test {
protected:
    test::TempFolder root_;
};

TEST_F(ForgedJournal, NothingMovedEachReportedNoAbortNoHang) {
    long peakKiB = 0;
    for (const Forged& forged : kForged) {
        SCOPED_TRACE(forged.what);
        const std::string music = root_ / "music";
        const std::string outside = root_ / "outside";
        fs::create_directory(music);
        fs::create_directory(outside);
        test::WriteFile(music + "/" + kBait, "bait");
        test::WriteFile(music + "/песня.mp3", "song");
        test::WriteFile(outside + "/secret.txt", "secret");
        const auto stamp = platform::StampOf(music + "/" + kBait);
        ASSERT_TRUE(stamp);
        platform::FolderIdentity identity;
        ASSERT_TRUE(platform::IdentifyFolder(music, identity));
        // Newer than the run that follows, so that the undo meets it first.
        const long long start =
            std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::system_clock::now().time_since_epoch() + std::chrono::hours(1))
                .count();
        const std::string header =
            platform::journal::HeaderLines(kToken, start, platform::RunAction::Transliterate,
                                           identity.canonicalPath, identity.volume,
                                           identity.pathInVolume);
        const std::string runFile = test::RunFileFor(music, kToken, start);
        forged.make(runFile, header,
                    std::to_string(stamp->size) + " " + std::to_string(stamp->modifiedNs), outside);

        const test::CliRun run = RunCli(root_.path(), {"-v", "translit", music});
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "песня.mp3 -> pesnya.mp3\n");
        const std::string where = "журнал " + runFile + (forged.line > 0 ? ", строка " + std::to_string(forged.line) + ":" : " ");
        EXPECT_NE(run.err.find("quillow-cli: " + where), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(kBait + ": остаток прерванного переименования, неизвестный журналу"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(Contents(music),
                  (std::map<std::string, std::string>{{kBait, "bait"}, {"pesnya.mp3", "song"}}));

        // The undo takes back the run that was, never what the forged file says.
        const test::CliRun undo = RunCli(root_.path(), {"-v", "undo", music});
        EXPECT_FALSE(undo.timedOut);
        EXPECT_EQ(undo.signal, 0);
        EXPECT_EQ(undo.status, 0) << undo.err;
        EXPECT_EQ(undo.out, "pesnya.mp3 -> песня.mp3\n");
        EXPECT_NE(undo.err.find("quillow-cli: " + where), std::string::npos) << undo.err;
        EXPECT_EQ(Contents(music),
                  (std::map<std::string, std::string>{{kBait, "bait"}, {"песня.mp3", "song"}}));
        EXPECT_EQ(Contents(outside), (std::map<std::string, std::string>{{"secret.txt", "secret"}}));
        for (const test::CliRun* o : {&run, &undo}) {
            EXPECT_LT(o->maxRssKiB, kPeakKiB);
            peakKiB = std::max(peakKiB, o->maxRssKiB);
        }
        std::error_code ignored;
        fs::remove_all(runFile, ignored);
        fs::remove_all(music, ignored);
        fs::remove_all(outside, ignored);
        for (const auto& entry : fs::directory_iterator(fs::path(runFile).parent_path())) {
            fs::remove_all(entry.path(), ignored);  // the runs' own files
        }
    }
    std::printf("[ forged   ] %zu run files refused, nothing moved; peak memory of a run or an "
                "undo %ld KiB\n",
                std::size(kForged), peakKiB);
}

// A run file of 8 GiB, sparse: its header, then nothing but the space a run
// reserves ahead (zero bytes). Read up to its data, in bounded memory and
// time, like a run killed right after it began: no step to put right.
TEST_F(ForgedJournal, SparseRunFileIsReadUpToItsData) {
    const std::string music = root_ / "music";
    fs::create_directory(music);
    test::WriteFile(music + "/песня.mp3", "song");
    platform::FolderIdentity identity;
    ASSERT_TRUE(platform::IdentifyFolder(music, identity));
    const std::string runFile = test::RunFileFor(music, kToken, 1);
    Write(runFile, platform::journal::HeaderLines(kToken, 1, platform::RunAction::Transliterate,
                                                 identity.canonicalPath, identity.volume,
                                                 identity.pathInVolume));
    fs::resize_file(runFile, 8ull << 30);
    const auto started = std::chrono::steady_clock::now();
    const test::CliRun run = RunCli(root_.path(), {"-v", "translit", music});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "песня.mp3 -> pesnya.mp3\n");
    EXPECT_EQ(run.err, "");
    EXPECT_LT(run.maxRssKiB, kPeakKiB);
    EXPECT_EQ(Contents(music), (std::map<std::string, std::string>{{"pesnya.mp3", "song"}}));
    std::printf("[ forged   ] an 8 GiB sparse run file: read in %.2f s, peak memory %ld KiB\n",
                seconds, run.maxRssKiB);
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(fs::path(runFile).parent_path())) {
        fs::remove_all(entry.path(), ignored);
    }
}

}  // namespace
