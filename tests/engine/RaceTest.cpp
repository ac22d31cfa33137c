// A folder that changes while a run is under way: names the run is about to
// take appear (from a hook right before the rename, and from another
// thread), and listed files vanish, become unreadable or turn into folders
// before their turn. No existing entry is ever replaced, nothing else is
// touched, and each file that could not get its name is reported once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "engine/Paths.h"
#include "engine/Transliteration.h"
#include "support/TempFolder.h"
#include "support/TagBytes.h"
#include "FolderSnapshot.h"

using namespace quillow;
using quillow::test::AsUnprivileged;
using quillow::test::CountingView;
using quillow::test::FolderSnapshot;
using quillow::test::TempFolder;

namespace {

// Creates `path` only if nothing holds the name; true when it did.
bool CreateExclusive(const std::string& path, const std::string& content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool written =
        ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ::close(fd);
    return written;
}

// A file whose ID3v1 tag names it "<artist> - <title>.mp3".
std::string TaggedContent(const std::string& artist, const std::string& title, int serial) {
    return "audio#" + std::to_string(serial) + tagbytes::ArtistTitleV1(artist, title);
}

struct Planned {
    std::string name, content, target;
};

// `count` files; transliteration turns "песня N" into "pesnya N", the tags
// name them "Band - Song N".
std::vector<Planned> MakeFolder(const TempFolder& dir, RunMode mode, int count) {
    std::vector<Planned> files;
    for (int i = 0; i < count; ++i) {
        Planned f;
        f.name = "песня " + std::to_string(1000 + i) + ".mp3";
        if (mode == RunMode::Transliterate) {
            f.content = "audio#" + std::to_string(i);
            f.target = Transliterate(f.name);
        } else {
            f.content = TaggedContent("Band", "Song " + std::to_string(1000 + i), i);
            f.target = "Band - Song " + std::to_string(1000 + i) + ".mp3";
        }
        dir.Write(f.name, f.content);
        files.push_back(f);
    }
    return files;
}

// After a run where other programs took some target names: every intruder
// is where it was put with its own content, every file is at its target with
// no box, or at its old name with exactly one box.
void CheckOutcome(const TempFolder& dir, const std::vector<Planned>& files,
                  const std::map<std::string, std::string>& intruders, const CountingView& view,
                  int& lostRaces) {
    const FolderSnapshot after = FolderSnapshot::Take(dir.path());
    EXPECT_EQ(after.files.size(), files.size() + intruders.size());
    for (const auto& [name, content] : intruders) {
        EXPECT_EQ(dir.Read(name), content) << "an intruding file was replaced: " << name;
    }
    for (const Planned& f : files) {
        const auto found = after.files.equal_range(f.content);
        ASSERT_EQ(std::distance(found.first, found.second), 1) << f.name;
        const std::string& now = found.first->second;
        const int boxes = view.errorsByFile.count(f.name) ? view.errorsByFile.at(f.name) : 0;
        if (now == f.target) {
            EXPECT_EQ(boxes, 0) << f.name;
            EXPECT_EQ(intruders.count(f.target), 0u) << f.name;
        } else {
            EXPECT_EQ(now, f.name);
            EXPECT_EQ(boxes, 1) << f.name;
            EXPECT_EQ(intruders.count(f.target), 1u) << f.name << " failed with its name free";
            ++lostRaces;
        }
    }
    EXPECT_TRUE(after.others.empty());
}

// Another program creates the new name right before the rename is tried.
class IntrudingDisk : public DiskFolderAccess {
public:
    explicit IntrudingDisk(unsigned seed) : rng_(seed) {}
    std::map<std::string, std::string> intruders;  // name -> content

    platform::RenameResult RenameNoReplace(const std::string& oldPath,
                                           const std::string& newPath) override {
        if (oldPath != newPath && rng_() % 2 == 0) {
            const std::string content = "intruder for " + newPath;
            if (CreateExclusive(newPath, content)) intruders[NamePart(newPath)] = content;
        }
        return DiskFolderAccess::RenameNoReplace(oldPath, newPath);
    }

private:
    std::mt19937 rng_;
};

TEST(Race, NamesTakenRightBeforeTheRenameAreNeverReplaced) {
    int files = 0, intruders = 0, lost = 0;
    for (const RunMode mode : {RunMode::Transliterate, RunMode::FromTags}) {
        for (unsigned seed = 1; seed <= 10; ++seed) {
            TempFolder dir;
            const auto planned = MakeFolder(dir, mode, 20);
            CountingView view;
            IntrudingDisk disk(seed);
            Engine(view, disk).RunBatch(dir.path(), "mp3", mode);
            CheckOutcome(dir, planned, disk.intruders, view, lost);
            files += static_cast<int>(planned.size());
            intruders += static_cast<int>(disk.intruders.size());
        }
    }
    EXPECT_GT(intruders, 0);
    std::printf(
        "[ race hook ] 20 folders, %d files, %d names taken right before their rename, "
        "%d renames refused for it\n",
        files, intruders, lost);
    ::testing::Test::RecordProperty("hook_intruders", intruders);
}

// The folder itself is renamed by another program once the run has begun:
// the run goes on with its files in it, under the folder's new name, as it
// found them by the folder it was given.
class MovingTheFolder : public DiskFolderAccess {
public:
    MovingTheFolder(std::string from, std::string to) : from_(std::move(from)), to_(std::move(to)) {}
    bool moved = false;

    platform::RenameResult RenameNoReplace(const std::string& oldPath,
                                           const std::string& newPath) override {
        if (!moved) moved = std::rename(from_.c_str(), to_.c_str()) == 0;
        return DiskFolderAccess::RenameNoReplace(oldPath, newPath);
    }

private:
    std::string from_, to_;
};

TEST(Race, AFolderMovedDuringTheRunHasItsFilesRenamedInIt) {
    for (const RunMode mode : {RunMode::Transliterate, RunMode::FromTags}) {
        TempFolder outer;
        const std::string folder = outer / "music", moved = outer / "moved";
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        std::map<std::string, std::string> expected;  // content -> new name
        for (int i = 0; i < 12; ++i) {
            const std::string name = "песня " + std::to_string(100 + i) + ".mp3";
            const std::string content =
                mode == RunMode::Transliterate
                    ? "audio#" + std::to_string(i)
                    : TaggedContent("Band", "Song " + std::to_string(100 + i), i);
            ASSERT_TRUE(CreateExclusive(JoinFolderAndName(folder, name), content));
            expected[content] = mode == RunMode::Transliterate
                                    ? Transliterate(name)
                                    : "Band - Song " + std::to_string(100 + i) + ".mp3";
        }
        CountingView view;
        MovingTheFolder disk(folder, moved);
        Engine(view, disk).RunBatch(folder, "mp3", mode);
        ASSERT_TRUE(disk.moved);
        EXPECT_EQ(view.errorBoxes, 0);
        EXPECT_FALSE(std::filesystem::exists(folder));
        const FolderSnapshot after = FolderSnapshot::Take(moved);
        std::map<std::string, std::string> found(after.files.begin(), after.files.end());
        EXPECT_EQ(found, expected);
        EXPECT_TRUE(after.others.empty());
    }
}

TEST(Race, AnotherThreadTakingNamesDuringTheRunReplacesNothing) {
    int files = 0, created = 0, lost = 0;
    for (const RunMode mode : {RunMode::Transliterate, RunMode::FromTags}) {
        for (int round = 0; round < 5; ++round) {
            TempFolder dir;
            const auto planned = MakeFolder(dir, mode, 60);
            // The run processes the files in this order; the other thread
            // takes the target of an even file as soon as the run reaches
            // that file, of an odd one when the run reaches the file before,
            // so that either side wins some of the races.
            std::atomic<int> reached{-1};
            std::atomic<bool> finished{false};
            CountingView view;
            view.beforeTurn = [&](int index) { reached.store(index); };
            std::map<std::string, std::string> intruders;
            std::thread other([&] {
                for (std::size_t i = 0; i < planned.size(); ++i) {
                    const int when = static_cast<int>(i) - static_cast<int>(i % 2);
                    while (reached.load() < when && !finished.load()) {
                        std::this_thread::yield();
                    }
                    if (finished.load()) break;
                    const std::string content = "intruder " + planned[i].target;
                    if (CreateExclusive(dir / planned[i].target, content)) {
                        intruders[planned[i].target] = content;
                    }
                }
            });
            DiskFolderAccess disk;
            Engine engine(view, disk);
            // Half the rounds read ahead from the start.
            if (round % 2 == 1) engine.SetReadAheadStart(platform::ReadAhead::Start::Always);
            engine.RunBatch(dir.path(), "mp3", mode);
            finished.store(true);
            other.join();
            CheckOutcome(dir, planned, intruders, view, lost);
            files += static_cast<int>(planned.size());
            created += static_cast<int>(intruders.size());
        }
    }
    std::printf(
        "[ race thread ] 10 folders, %d files, %d names taken by the other thread before "
        "the run's rename, the rest by the run first\n",
        files, created);
    ::testing::Test::RecordProperty("thread_intruders", created);
    ::testing::Test::RecordProperty("thread_races_lost", lost);
}

// What happens to the second of three listed files right before its turn.
struct Change {
    const char* what;
    void (*apply)(const std::string& path);
    // What is under the old name afterwards: "gone", "file" (same content,
    // kept its name), "renamed" (at its target), "folder" (untouched).
    const char* outcome;
    bool reported;
};

void PrintTo(const Change& change, std::ostream* out) { *out << change.what; }

void Vanish(const std::string& path) { std::filesystem::remove(path); }
void MakeUnreadable(const std::string& path) { ::chmod(path.c_str(), 0); }
void ReplaceByFolder(const std::string& path) {
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    std::ofstream(path + "/inside.mp3") << "inside";
}

// The third part: whether the run reads ahead from the start, so that the
// change comes after the file's bytes were read ahead.
class BetweenListingAndTurn : public ::testing::TestWithParam<std::tuple<Change, RunMode, bool>> {};

TEST_P(BetweenListingAndTurn, OnlyThatFileIsAffected) {
    const auto& [change, mode, readAhead] = GetParam();
    TempFolder dir;
    ::chmod(dir.path().c_str(), 0777);  // the run goes unprivileged
    const auto planned = MakeFolder(dir, mode, 3);
    if (::geteuid() == 0) {
        // The unprivileged run (and the change made during it) owns the files.
        for (const Planned& f : planned)
            ASSERT_EQ(::chown((dir / f.name).c_str(), 65534, 65534), 0);
    }
    const Planned& victim = planned[1];

    CountingView view;
    view.beforeTurn = [&](int index) {
        if (index == 1) change.apply(dir / victim.name);
    };
    DiskFolderAccess disk;
    {
        AsUnprivileged unprivileged;
        if (change.apply == &MakeUnreadable && !AsUnprivileged::BitsCount()) {
            GTEST_SKIP() << "running as root and cannot drop to an unprivileged user";
        }
        Engine engine(view, disk);
        if (readAhead) engine.SetReadAheadStart(platform::ReadAhead::Start::Always);
        engine.RunBatch(dir.path(), "mp3", mode);
    }

    // The other two files are renamed as ever.
    for (const Planned* f : {&planned[0], &planned[2]}) {
        EXPECT_EQ(dir.Read(f->target), f->content) << f->name;
        EXPECT_EQ(view.errorsByFile.count(f->name), 0u) << f->name;
    }
    const std::string outcome = change.outcome;
    const auto names = dir.Names();
    if (outcome == "gone") {
        EXPECT_EQ(names.size(), 2u);
    } else if (outcome == "renamed") {
        EXPECT_EQ(dir.Read(victim.target), victim.content);
        EXPECT_EQ(names.size(), 3u);
    } else if (outcome == "file") {
        EXPECT_EQ(names.count(victim.name), 1u);
        EXPECT_EQ(names.size(), 3u);
        ::chmod((dir / victim.name).c_str(), 0644);
        EXPECT_EQ(dir.Read(victim.name), victim.content);
    } else {
        EXPECT_TRUE(std::filesystem::is_directory(dir / victim.name));
        EXPECT_EQ(dir.Read(victim.name + "/inside.mp3"), "inside");
        EXPECT_EQ(names.size(), 3u);
    }
    EXPECT_EQ(view.errorBoxes, change.reported ? 1 : 0);
    if (change.reported) {
        EXPECT_EQ(view.errorsByFile[victim.name], 1);
    }
}

const Change kVanish{"vanishes", &Vanish, "gone", true};
const Change kUnreadableRenamed{"becomes unreadable", &MakeUnreadable, "renamed", false};
const Change kUnreadableSkipped{"becomes unreadable", &MakeUnreadable, "file", false};
const Change kFolder{"becomes a folder", &ReplaceByFolder, "folder", true};

// A file that cannot be read any more is still renamed by transliteration,
// which never reads it; from tags it counts as untagged and keeps its name.
INSTANTIATE_TEST_SUITE_P(
    Changes, BetweenListingAndTurn,
    ::testing::Values(std::make_tuple(kVanish, RunMode::Transliterate, false),
                      std::make_tuple(kVanish, RunMode::FromTags, false),
                      std::make_tuple(kVanish, RunMode::FromTags, true),
                      std::make_tuple(kUnreadableRenamed, RunMode::Transliterate, false),
                      std::make_tuple(kUnreadableSkipped, RunMode::FromTags, false),
                      std::make_tuple(kUnreadableSkipped, RunMode::FromTags, true),
                      std::make_tuple(kFolder, RunMode::Transliterate, false),
                      std::make_tuple(kFolder, RunMode::FromTags, false),
                      std::make_tuple(kFolder, RunMode::FromTags, true)),
    [](const auto& param) {
        std::string name =
            std::string(std::get<0>(param.param).what) +
            (std::get<1>(param.param) == RunMode::Transliterate ? "_transliterate" : "_fromtags") +
            (std::get<2>(param.param) ? "_readahead" : "");
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

}  // namespace
