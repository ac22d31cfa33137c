// One lock and one journal per folder, whatever path reaches it: two
// spellings of one folder on a case-insensitive exFAT mount ("Music" and
// "MUSIC"), a symbolic link to it and a bind mount of it. Without --wait a
// second run exits 3; with it, it waits, then runs; a run killed through one
// path is put right through another; a --wait that finds the folder gone or
// moved stops with one line and exit 2, never running unlocked.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "platform/FolderLock.h"
#include "platform/TestHooks.h"
#include "platform/TokenNames.h"
#include "support/FuseImages.h"
#include "CliProcess.h"
#include "support/SilentView.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using namespace quillow;

namespace {

using Ended = test::CliRun;

pid_t Start(const std::string& scratch, const std::vector<std::string>& args) {
    return test::StartCli(scratch, args);
}

Ended Wait(const std::string& scratch, pid_t pid) { return test::WaitCli(scratch, pid); }

Ended RunToEnd(const std::string& scratch, const std::vector<std::string>& args) {
    return test::RunCli(scratch, args);
}

// Still running after `ms` milliseconds.
bool StillRunning(pid_t pid, int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == 0;
}

// Waits (up to 20 s) until `pid`, past its exec, sleeps between its tries
// of the lock: it is waiting for the folder (its start is slow under the
// sanitizers).
bool Waiting(pid_t pid) {
    const fs::path program = fs::canonical(QUILLOW_CLI);
    const std::string proc = "/proc/" + std::to_string(pid);
    for (int tries = 0; tries < 2000; ++tries) {
        std::error_code error;
        if (fs::read_symlink(proc + "/exe", error) == program) {
            std::ifstream in(proc + "/syscall");
            long call = -1;
            if (in >> call && (call == SYS_clock_nanosleep || call == SYS_nanosleep)) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

using test::Contents;

void MakeSongs(const std::string& folder) {
    fs::create_directories(folder);
    for (const char* name : {"ветер.mp3", "зима.mp3", "поле.mp3"}) {
        test::WriteFile(folder + "/" + name, std::string("song ") + name);
    }
}

const std::map<std::string, std::string> kRenamed = {
    {"pole.mp3", "song поле.mp3"}, {"veter.mp3", "song ветер.mp3"}, {"zima.mp3", "song зима.mp3"}};

const std::string kBusy = "quillow-cli: папка занята другим запуском Quillow\n";

class OneLock : public ::testing::Test {
protected:
    void SetUp() override {
        mountPoint_ = root_ / "mnt";
        fs::create_directory(mountPoint_);
        const std::string reason = test::Exfat::Mount(root_ / "image", mountPoint_, device_);
        if (!reason.empty()) {
            test::Exfat::Unmount(mountPoint_, device_);
            device_.clear();
            QUILLOW_FUSE_MISSING(test::Exfat::kName << " not available: " << reason);
        }
        mounted_ = true;
    }
    void TearDown() override {
        for (const std::string& bind : binds_) (void)std::system(("umount '" + bind + "'").c_str());
        if (mounted_) test::Exfat::Unmount(mountPoint_, device_);
    }
    test::TempFolder root_;
    std::string mountPoint_;
    std::string device_;
    bool mounted_ = false;
    std::vector<std::string> binds_;
};

// Held through "Music", the folder is busy through every other path to it;
// --wait waits for it and then runs.
TEST_F(OneLock, EveryPathToTheFolderTakesTheSameLock) {
    const std::string music = mountPoint_ + "/Music";
    MakeSongs(music);
    const std::string link = root_ / "link";
    fs::create_directory_symlink(music, link);
    const std::string bound = root_ / "bound";
    fs::create_directory(bound);
    if (std::system(("mount --bind '" + music + "' '" + bound + "'").c_str()) == 0) {
        binds_.push_back(bound);
    } else {
        ADD_FAILURE() << "no bind mount here";
    }
    const std::vector<std::string> others = {mountPoint_ + "/MUSIC", mountPoint_ + "/music",
                                             link, bound, mountPoint_ + "/./MuSiC/"};
    platform::FolderLock held;
    ASSERT_EQ(held.TryLock(music), platform::FolderLock::Result::Held);
    for (const std::string& path : others) {
        SCOPED_TRACE(path);
        const Ended busy = RunToEnd(root_.path(), {"translit", path});
        EXPECT_EQ(busy.status, 3);
        EXPECT_EQ(busy.err, kBusy);
        const Ended undo = RunToEnd(root_.path(), {"undo", path});
        EXPECT_EQ(undo.status, 3);
        EXPECT_EQ(undo.err, kBusy);
    }
    // And the other way round: held through "MUSIC", busy through "Music".
    held.Release();
    ASSERT_EQ(held.TryLock(mountPoint_ + "/MUSIC"), platform::FolderLock::Result::Held);
    EXPECT_EQ(RunToEnd(root_.path(), {"translit", music}).status, 3);
    const pid_t waiting = Start(root_.path(), {"--wait", "-v", "translit", mountPoint_ + "/music"});
    EXPECT_TRUE(Waiting(waiting));
    EXPECT_TRUE(StillRunning(waiting, 200));
    EXPECT_EQ(Contents(music).count("ветер.mp3"), 1u);
    held.Release();
    const Ended ran = Wait(root_.path(), waiting);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
    EXPECT_EQ(Contents(music), kRenamed);
    // The journal is one too: the run through "music" is undone through the link.
    const Ended undo = RunToEnd(root_.path(), {"undo", link});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(Contents(music).count("ветер.mp3"), 1u);
}

int changes = 0;
int killAt = 0;
int KillAtChange() {
    if (++changes == killAt) ::raise(SIGKILL);
    return 0;
}

// A run killed through "Music" at each of its first instants, or through
// "MUSIC": a run through the other spelling knows every name it left, and
// finds every file whole. (Runs change the folder through the spelling its
// volume stores: exfat-fuse's kernel side keeps the files of two spellings
// apart, and a placeholder written through one, then replaced through the
// other, later overwrote the song that took its name.)
TEST_F(OneLock, ARunKilledThroughOneSpellingIsPutRightThroughTheOther) {
    int withLeftovers = 0;
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE(k);
        const std::string folder = "Music" + std::to_string(k);
        const std::string music = mountPoint_ + "/" + folder;
        std::string other = folder;
        for (char& c : other) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string upper = mountPoint_ + "/" + other;
        MakeSongs(music);
        // Killed through the spelling stored or another, put right through the other one.
        const pid_t child = ::fork();
        if (child == 0) {
            changes = 0;
            killAt = k;
            platform::test_hooks::folderChangeHook = KillAtChange;
            test::SilentView view;
            DiskFolderAccess disk;
            Engine(view, disk).RunBatch(k % 2 == 0 ? music : upper, "mp3", RunMode::Transliterate);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        bool leftover = false;
        for (const auto& [name, content] : Contents(music)) {
            leftover = leftover || !platform::TokenOfName(name).empty();
        }
        withLeftovers += leftover;
        const Ended next = RunToEnd(root_.path(), {"translit", mountPoint_ + "/" + (k % 2 == 0 ? other : folder)});
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(next.err.find("неизвестный"), std::string::npos) << next.err;
        EXPECT_EQ(Contents(music), kRenamed);
    }
    EXPECT_GT(withLeftovers, 0);
}

// A --wait that finds the folder moved or gone when the run holding it ends:
// one line, exit 2, nothing renamed anywhere. (A folder made at its path
// meanwhile is the folder of that path, on that volume: the one the run
// was asked for, and its lock.)
TEST_F(OneLock, AWaitThatFindsTheFolderGoneOrMovedStops) {
    const std::string gone =
        "папка исчезла или перемещена, пока запуск ждал её; переименование не начато\n";
    {
        const std::string music = mountPoint_ + "/Moving";
        MakeSongs(music);
        platform::FolderLock held;
        ASSERT_EQ(held.TryLock(music), platform::FolderLock::Result::Held);
        const pid_t waiting = Start(root_.path(), {"--wait", "translit", music});
        EXPECT_TRUE(Waiting(waiting));
        fs::rename(music, mountPoint_ + "/Moved");
        held.Release();
        const Ended ended = Wait(root_.path(), waiting);
        EXPECT_EQ(ended.status, 2);
        EXPECT_EQ(ended.err, "quillow-cli: " + music + ": " + gone);
        EXPECT_EQ(Contents(mountPoint_ + "/Moved").count("ветер.mp3"), 1u);
    }
    {
        const std::string music = mountPoint_ + "/Going";
        fs::create_directory(music);
        platform::FolderLock held;
        ASSERT_EQ(held.TryLock(music), platform::FolderLock::Result::Held);
        const pid_t waiting = Start(root_.path(), {"--wait", "translit", music});
        EXPECT_TRUE(Waiting(waiting));
        fs::remove(music);
        held.Release();
        const Ended ended = Wait(root_.path(), waiting);
        EXPECT_EQ(ended.status, 2);
        EXPECT_EQ(ended.err, "quillow-cli: " + music + ": " + gone);
    }
}

}  // namespace
