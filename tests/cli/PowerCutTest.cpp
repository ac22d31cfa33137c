// A power cut of the stick and of the journal's disk at once. The journal
// is on an ext4 image of its own (a loop device), the music on an exFAT
// image mounted through exfat-fuse. At a seeded instant of a run (right
// before the K-th call that changes the folder, the platform's test hook)
// the journal's file system is shut down without flushing its log
// (FS_IOC_SHUTDOWN, FS_SHUTDOWN_FLAGS_NOLOGFLUSH: what was not made durable
// is lost, as in a power cut), the FUSE driver is killed, and so is the run.
// Both are mounted again; the next run (quillow-cli) puts every file at a
// name it had, and leaves no placeholder and no name with a token.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Transliteration.h"
#include "platform/TestHooks.h"
#include "platform/TokenNames.h"
#include "support/FuseImages.h"
#include "support/SilentView.h"
#include "support/TempFolder.h"

#ifndef FS_IOC_SHUTDOWN
#define FS_IOC_SHUTDOWN _IOR('X', 125, __u32)
#endif
#ifndef FS_SHUTDOWN_FLAGS_NOLOGFLUSH
#define FS_SHUTDOWN_FLAGS_NOLOGFLUSH 0x2
#endif

namespace fs = std::filesystem;
using namespace quillow;

namespace {

constexpr int kRounds = 40;

int Shell(const std::string& command, std::string& output) { return test::Run(command, output); }

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The process of the FUSE driver serving `device` (started by this test's
// mount); 0 when none.
pid_t FuseDriverOf(const std::string& device) {
    pid_t found = 0;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return 0;
    while (const dirent* entry = ::readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        std::ifstream in("/proc/" + std::string(entry->d_name) + "/cmdline", std::ios::binary);
        std::string line((std::istreambuf_iterator<char>(in)), {});
        std::vector<std::string> args;
        std::istringstream parts(line);
        for (std::string arg; std::getline(parts, arg, '\0');) args.push_back(arg);
        if (args.size() >= 2 && args[0].find("exfat") != std::string::npos &&
            std::find(args.begin(), args.end(), device) != args.end()) {
            found = pid;
        }
    }
    ::closedir(proc);
    return found;
}

// Alive and not yet a zombie.
bool Running(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

int changes = 0;
int cutAt = 0;
int journalDisk = -1;  // the journal's file system, held open for the shutdown
pid_t fuseDriver = 0;
int Cut() {
    if (++changes == cutAt) {
        __u32 flags = FS_SHUTDOWN_FLAGS_NOLOGFLUSH;
        (void)::ioctl(journalDisk, FS_IOC_SHUTDOWN, &flags);
        if (fuseDriver > 0) ::kill(fuseDriver, SIGKILL);
        ::raise(SIGKILL);
    }
    return 0;
}

std::map<std::string, std::string> Read(const std::string& folder) {
    std::map<std::string, std::string> contents;
    for (const std::string& name : test::AllEntries(folder)) {
        contents[name] = test::ReadFile(folder + "/" + name).value_or("?");
    }
    return contents;
}

class PowerCut : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing =
            test::MissingForFuse({"mkfs.exfat", "mount.exfat-fuse", "mkfs.ext4", "losetup", "fusermount"});
        if (!missing.empty()) QUILLOW_FUSE_MISSING("no power cut here: " + missing);
        std::string output;
        stateImage_ = root_ / "state.img";
        stickImage_ = root_ / "stick.img";
        state_ = root_ / "state";
        stick_ = root_ / "stick";
        fs::create_directory(state_);
        fs::create_directory(stick_);
        ASSERT_EQ(Shell("truncate -s 32M " + Quoted(stateImage_) + " " + Quoted(stickImage_), output), 0);
        ASSERT_EQ(Shell("mkfs.ext4 -q -F " + Quoted(stateImage_), output), 0) << output;
        ASSERT_EQ(Shell("mkfs.exfat " + Quoted(stickImage_), output), 0) << output;
        ASSERT_TRUE(MountBoth()) << output;
    }
    void TearDown() override { UnmountBoth(); }

    bool MountBoth() {
        std::string output;
        if (Shell("losetup -f --show " + Quoted(stateImage_), output) != 0) return false;
        stateDevice_ = output.substr(0, output.find('\n'));
        if (Shell("mount " + Quoted(stateDevice_) + " " + Quoted(state_), output) != 0) return false;
        stateMounted_ = true;
        if (Shell("losetup -f --show " + Quoted(stickImage_), output) != 0) return false;
        stickDevice_ = output.substr(0, output.find('\n'));
        if (Shell("mount.exfat-fuse " + Quoted(stickDevice_) + " " + Quoted(stick_), output) != 0) {
            return false;
        }
        stickMounted_ = true;
        return true;
    }
    void UnmountBoth() {
        std::string output;
        if (stickMounted_ && Shell("fusermount -u " + Quoted(stick_), output) != 0) {
            Shell("umount -l " + Quoted(stick_), output);
        }
        stickMounted_ = false;
        if (!stickDevice_.empty()) Shell("losetup -d " + Quoted(stickDevice_), output);
        stickDevice_.clear();
        if (stateMounted_ && Shell("umount " + Quoted(state_), output) != 0) {
            Shell("umount -l " + Quoted(state_), output);
        }
        stateMounted_ = false;
        if (!stateDevice_.empty()) Shell("losetup -d " + Quoted(stateDevice_), output);
        stateDevice_.clear();
    }

    test::TempFolder root_;
    std::string stateImage_, stickImage_, state_, stick_, stateDevice_, stickDevice_;
    bool stateMounted_ = false;
    bool stickMounted_ = false;
};

TEST_F(PowerCut, OfTheStickAndTheJournalsDiskAtOnce) {
    const std::vector<std::string> songs = {"ветер.mp3", "зима.mp3", "поле.mp3", "река.mp3"};
    const auto make = [&](const std::string& folder) {
        fs::create_directory(folder);
        for (const std::string& name : songs) test::WriteFile(folder + "/" + name, "song " + name);
        // A name the transliteration takes is held: the file goes back.
        test::WriteFile(folder + "/reka.mp3", "another");
    };
    const auto run = [&](const std::string& folder) {
        ::setenv("XDG_STATE_HOME", state_.c_str(), 1);
        test::SilentView view;
        DiskFolderAccess disk;
        Engine(view, disk).RunBatch(folder, "mp3", RunMode::Transliterate);
    };
    const std::string ownState = std::getenv("XDG_STATE_HOME");
    // The changes an uninterrupted run makes here.
    make(stick_ + "/probe");
    changes = 0;
    cutAt = 0;
    platform::test_hooks::folderChangeHook = Cut;
    run(stick_ + "/probe");
    platform::test_hooks::folderChangeHook = nullptr;
    ::setenv("XDG_STATE_HOME", ownState.c_str(), 1);
    const int total = changes;
    ASSERT_GT(total, 4);

    std::mt19937 rng(3904);
    int tokenNames = 0, placeholders = 0, empty = 0, left = 0, lost = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::string name = "m" + std::to_string(round);
        const std::string folder = stick_ + "/" + name;
        make(folder);
        const int k = 1 + static_cast<int>(rng() % static_cast<unsigned>(total));
        const std::string trace = "cut before change " + std::to_string(k) + "/" + std::to_string(total);
        journalDisk = ::open(state_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(journalDisk, 0);
        fuseDriver = FuseDriverOf(stickDevice_);
        ASSERT_GT(fuseDriver, 0) << "no exfat-fuse process for " << stickDevice_;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            changes = 0;
            cutAt = k;
            platform::test_hooks::folderChangeHook = Cut;
            run(folder);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << trace;
        ::close(journalDisk);
        // The driver is gone; what it had taken from the run is on the stick or lost.
        for (int tries = 0; tries < 100 && Running(fuseDriver); ++tries) ::usleep(10000);
        UnmountBoth();
        ASSERT_TRUE(MountBoth()) << trace;

        const std::string music = stick_ + "/" + name;
        for (const auto& [entry, content] : Read(music)) {
            if (!platform::TokenOfName(entry).empty()) ++tokenNames;
            if (content.empty()) ++empty;
            if (content.rfind("Quillow placeholder", 0) == 0) ++placeholders;
        }
        std::string output;
        const int exit = Shell("env LC_ALL=C.UTF-8 XDG_STATE_HOME=" + Quoted(state_) + " " +
                                   Quoted(QUILLOW_CLI) + " translit " + Quoted(music),
                               output);
        // 1: the file whose name is held keeps its own.
        EXPECT_EQ(exit, 1) << trace << "\n" << output;
        const auto after = Read(music);
        std::map<std::string, int> seen;
        for (const auto& [entry, content] : after) {
            if (!platform::TokenOfName(entry).empty() || content.empty() ||
                content.rfind("Quillow placeholder", 0) == 0) {
                ++left;
                ADD_FAILURE() << trace << ": left " << entry << "\n" << output;
                continue;
            }
            ++seen[content];
            // A name it had: its own, or its new one.
            const bool another = content == "another";
            const std::string old = another ? "reka.mp3" : content.substr(5);
            EXPECT_TRUE(entry == old || (!another && entry == Transliterate(old)))
                << trace << ": " << entry << " holds " << content;
        }
        for (const std::string& song : songs) {
            if (seen["song " + song] != 1) {
                ++lost;
                ADD_FAILURE() << trace << ": " << song << " there " << seen["song " + song]
                              << " times\n" << output;
            }
        }
        EXPECT_EQ(seen["another"], 1) << trace;
    }
    std::printf("[ figures  ] power cut of exFAT (exfat-fuse) and the journal's ext4 at once: %d "
                "rounds, %zu files each; after the cut %d names with a token, %d marked and %d "
                "empty files; after the next run: %d left, %d lost or doubled\n",
                kRounds, songs.size() + 1, tokenNames, placeholders, empty, left, lost);
}

// The stick pulled in the middle of a run (its FUSE driver gone): every
// call after that fails, and the run ends with one failure, for the folder,
// not one for each file left. Plugged back in, the next run finds every file
// at a name it had.
int pullAt = 0;
int Pull() {
    if (++changes == pullAt && fuseDriver > 0) ::kill(fuseDriver, SIGKILL);
    return 0;
}

TEST_F(PowerCut, AStickPulledMidRunEndsItWithOneFailureForTheFolder) {
    class Outcomes : public test::SilentView {
    public:
        void FileDone(const FileOutcome& outcome) override { all.push_back(outcome); }
        std::vector<FileOutcome> all;
    };
    const std::string music = stick_ + "/music";
    fs::create_directory(music);
    std::vector<std::string> songs;
    for (int i = 0; i < 40; ++i) {
        songs.push_back("песня " + std::to_string(i) + ".mp3");
        test::WriteFile(music + "/" + songs.back(), "song " + std::to_string(i));
    }
    const std::string ownState = std::getenv("XDG_STATE_HOME");
    ::setenv("XDG_STATE_HOME", state_.c_str(), 1);
    fuseDriver = FuseDriverOf(stickDevice_);
    ASSERT_GT(fuseDriver, 0);
    // Each rename here takes a few changes: the driver goes a few files in.
    changes = 0;
    pullAt = 12;
    platform::test_hooks::folderChangeHook = Pull;
    Outcomes view;
    {
        DiskFolderAccess disk;
        Engine(view, disk).RunBatch(music, "mp3", RunMode::Transliterate);
    }
    platform::test_hooks::folderChangeHook = nullptr;
    ::setenv("XDG_STATE_HOME", ownState.c_str(), 1);
    ASSERT_FALSE(view.all.empty());
    ASSERT_TRUE(view.all.back().folderFailure) << view.all.size() << " files reported";
    EXPECT_EQ(view.all.back().folderFailure->cause, FolderFailure::Cause::Vanished);
    EXPECT_LT(view.all.size(), songs.size() / 2) << "the run went on after the folder went";
    int failures = 0;
    for (const FileOutcome& outcome : view.all) failures += outcome.status == FileOutcome::Status::Failed;
    EXPECT_EQ(failures, 1);

    for (int tries = 0; tries < 100 && Running(fuseDriver); ++tries) ::usleep(10000);
    UnmountBoth();
    ASSERT_TRUE(MountBoth());
    std::string output;
    const int exit = Shell("env LC_ALL=C.UTF-8 XDG_STATE_HOME=" + Quoted(state_) + " " +
                               Quoted(QUILLOW_CLI) + " translit " + Quoted(music),
                           output);
    EXPECT_EQ(exit, 0) << output;
    std::map<std::string, std::string> expected;
    for (int i = 0; i < 40; ++i) {
        expected[Transliterate(songs[static_cast<std::size_t>(i)])] = "song " + std::to_string(i);
    }
    EXPECT_EQ(Read(music), expected) << output;
}

}  // namespace
