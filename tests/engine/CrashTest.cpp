// A run killed with SIGKILL at seeded instants, on ext4 (a temporary
// folder) and on exFAT and NTFS images mounted through FUSE, where renames
// go through steps. An instant is "right before the K-th call of the run that
// changes the folder" (each link, unlink, rename, exclusive create and mark
// write): the child process kills itself there through the platform's test
// hook, K drawn from the calls an uninterrupted run makes.
//
// After each kill every file's content is present exactly once, under an
// ordinary name or a recovery name, and nothing else is left but
// placeholders (marked, or empty when killed before the mark was written,
// and then only beside a file under its recovery name). After the next run:
// ordinary names only, nothing lost, no placeholder.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Transliteration.h"
#include "platform/FileSystem.h"
#include "platform/Journal.h"
#include "platform/TokenNames.h"
#include "platform/TestHooks.h"
#include "support/TagBuilder.h"
#include "support/TempFolder.h"
#include "support/FuseImages.h"

using namespace quillow;

namespace {

constexpr int kInstantsPerMode = 30;

// Audio bytes that tell the files apart, then an ID3v1 tag (none when the
// artist is empty).
std::string Song(int id, const std::string& artist, const std::string& title) {
    std::string bytes = "audio of song " + std::to_string(id) + std::string(200, 'x');
    if (!artist.empty()) {
        bytes += tagbytes::ArtistTitleV1(artist, title);
    }
    return bytes;
}

// Names a run changes in both modes: case only, collisions within the run,
// targets already taken by another file, Cyrillic and Latin names.
std::map<std::string, std::string> Fixture() {
    std::map<std::string, std::string> files;
    int id = 0;
    const auto add = [&](const std::string& name, const std::string& artist,
                         const std::string& title) { files[name] = Song(++id, artist, title); };
    add("artist - song.mp3", "Artist", "Song");    // case only
    add("группа - песня.mp3", "Группа", "Песня");  // case only, Cyrillic
    add("02.mp3", "Band", "Hit");
    add("03.mp3", "Band", "Hit");   // collides with 02
    add("04.mp3", "BAND", "HIT");   // collides where case is ignored
    add("05.mp3", "Other", "One");  // its name is taken
    add("Other - One.mp3", "", "");
    add("Ёлка.mp3", "Ёлка", "Зима");
    add(Transliterate("Ёлка.mp3"), "", "");  // taken for the transliteration
    add("Ария.mp3", "Ария", "Ангел");
    add("Ветер.mp3", "Ветер", "Поле");
    add("06.mp3", "Кино", "Звезда");
    return files;
}

class SilentView : public RunView {
public:
    void ShowProgress(int, int) override {}
    void SetStatusVisible(bool) override {}
    void UnknownLeftovers(const std::vector<std::string>&) override {}
    // `errors` counts what the window would show a box for.
    void FileDone(const FileOutcome& outcome) override {
        const bool failed = outcome.status == FileOutcome::Status::Failed;
        if (failed) ++errors;
        if (outcome.recovery != FileOutcome::Recovery::None) failed ? ++failedRecoveries : ++recovered;
    }
    int AskTagVersion(const std::string&, const std::string&, const std::string&,
                      const std::string&, const std::string&, const TagRoles&) override {
        return 1;
    }
    int errors = 0;
    int recovered = 0;
    int failedRecoveries = 0;
};

void Run(const std::string& folder, RunMode mode, SilentView& view) {
    DiskFolderAccess disk;
    Engine engine(view, disk);
    engine.RunBatch(folder, "mp3", mode);
}

int changes = 0;
int killAt = 0;
int CountChange() {
    if (++changes == killAt) ::raise(SIGKILL);
    return 0;
}

std::map<std::string, std::string> ReadAll(const std::string& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().native();
        std::ifstream in(entry.path(), std::ios::binary);
        contents[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return contents;
}

bool IsRecoveryName(const std::string& name) { return !platform::TokenOfName(name).empty(); }

// A placeholder's text, whatever run's token it carries.
bool IsMark(const std::string& content) {
    const std::size_t at = std::string_view("Quillow placeholder ").size();
    return content.size() > at + platform::kTokenLength &&
           content == platform::PlaceholderContent(content.substr(at, platform::kTokenLength));
}

struct Figures {
    int instants = 0;
    int killed = 0;
    int recoveryNames = 0;
    int placeholders = 0;
    int emptyPlaceholders = 0;
    int leftAfterNextRun = 0;
};

// Checks that every song is in the folder once, and what else is there;
// counts the leftovers into `figures`.
void CheckFolder(const std::string& folder, const std::set<std::string>& songs, bool afterNextRun,
                 Figures& figures, const std::string& trace) {
    // A file killed between its link and its unlink has two names for a
    // moment: still one file.
    std::map<std::string, std::set<ino_t>> seen;
    int recoveryNames = 0;
    int marked = 0;
    int empty = 0;
    for (const auto& [name, content] : ReadAll(folder)) {
        EXPECT_NE(name[0], '.') << trace << ": hidden " << name;
        if (songs.count(content) != 0) {
            struct stat st {};
            ASSERT_EQ(::lstat((folder + "/" + name).c_str(), &st), 0) << trace << ": " << name;
            seen[content].insert(st.st_ino);
            if (IsRecoveryName(name)) ++recoveryNames;
        } else if (IsMark(content)) {
            ++marked;
        } else if (content.empty()) {
            ++empty;
        } else {
            ADD_FAILURE() << trace << ": unknown file " << name;
        }
    }
    for (const std::string& song : songs) {
        EXPECT_EQ(seen[song].size(), 1u) << trace << ": " << song.substr(0, 16);
    }
    if (afterNextRun) {
        EXPECT_EQ(recoveryNames + marked + empty, 0) << trace;
        figures.leftAfterNextRun += recoveryNames + marked + empty;
    } else {
        // An empty placeholder only beside the file it holds a name for.
        EXPECT_LE(empty, recoveryNames) << trace;
        figures.recoveryNames += recoveryNames;
        figures.placeholders += marked;
        figures.emptyPlaceholders += empty;
    }
}

void CrashRuns(const std::string& base, const char* fileSystem, unsigned seed) {
    const std::map<std::string, std::string> fixture = Fixture();
    std::set<std::string> songs;
    for (const auto& [name, content] : fixture) songs.insert(content);
    const auto makeFolder = [&](const std::string& path) {
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
        for (const auto& [name, content] : fixture) {
            std::ofstream(path + "/" + name, std::ios::binary) << content;
        }
    };
    std::mt19937 rng(seed);
    Figures figures;
    int folderNumber = 0;
    for (const RunMode mode : {RunMode::Transliterate, RunMode::FromTags}) {
        // How many changes an uninterrupted run makes here.
        const std::string probe = base + "/probe" + std::to_string(static_cast<int>(mode));
        makeFolder(probe);
        changes = 0;
        killAt = 0;
        platform::test_hooks::folderChangeHook = CountChange;
        SilentView probeView;
        Run(probe, mode, probeView);
        platform::test_hooks::folderChangeHook = nullptr;
        const int total = changes;
        ASSERT_GT(total, 0);

        for (int instant = 0; instant < kInstantsPerMode; ++instant) {
            const std::string folder = base + "/run" + std::to_string(++folderNumber);
            makeFolder(folder);
            const int k = 1 + static_cast<int>(rng() % static_cast<unsigned>(total));
            const std::string trace =
                std::string(fileSystem) + (mode == RunMode::FromTags ? " tags" : " translit") +
                " kill before change " + std::to_string(k) + "/" + std::to_string(total);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                changes = 0;
                killAt = k;
                platform::test_hooks::folderChangeHook = CountChange;
                SilentView view;
                Run(folder, mode, view);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << trace;
            ++figures.instants;
            CheckFolder(folder, songs, false, figures, trace);

            SilentView next;
            Run(folder, mode, next);
            EXPECT_EQ(next.failedRecoveries, 0) << trace;
            CheckFolder(folder, songs, true, figures, trace + ", after the next run");
        }
    }
    std::printf(
        "[ figures  ] %s: %d instants, %zu files each; after the kill: %d files under a recovery "
        "name, "
        "%d marked and %d empty placeholders; after the next run: %d left\n",
        fileSystem, figures.instants, fixture.size(), figures.recoveryNames, figures.placeholders,
        figures.emptyPlaceholders, figures.leftAfterNextRun);
}

template <class FileSystem>
void OnFuse(unsigned seed) {
    test::TempFolder dir;
    test::OnMountedImage<FileSystem>(dir.path(), [seed](const std::string& mountPoint) {
        CrashRuns(mountPoint, FileSystem::kName, seed);
    });
}

}  // namespace

TEST(Crash, KilledRunsLoseNothingOnExt4) {
    test::TempFolder dir;
    CrashRuns(dir.path(), "ext4", 18);
}

TEST(Crash, KilledRunsLoseNothingOnExfat) { OnFuse<test::Exfat>(1801); }

TEST(Crash, KilledRunsLoseNothingOnNtfs) { OnFuse<test::Ntfs>(1802); }

// A stick pulled during a run: the run killed, the image unmounted, then
// attached and mounted again at another folder (new device, new inode
// numbers). The next run knows its leftover by the journal: volume serial,
// path in the volume, names, token, size and time.
TEST(Crash, ReplugRecoversByTheJournal) {
    test::TempFolder dir;
    const std::string first = dir / "mnt";
    const std::string second = dir / "mnt-again";
    ASSERT_EQ(::mkdir(first.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(second.c_str(), 0755), 0);
    std::string device;
    const std::string reason = test::Exfat::Mount(dir / "image", first, device);
    if (!reason.empty()) {
        test::Exfat::Unmount(first, device);
        QUILLOW_FUSE_MISSING(test::Exfat::kName << " not available: " << reason);
    }
    const std::map<std::string, std::string> songs = {
        {"Шар1.mp3", "song one"}, {"Шар2.mp3", "song two"}, {"Шар3.mp3", "song three"}};
    // The first instant that leaves a name with a token.
    std::string folder;
    std::string leftover;
    for (int k = 1; k < 40 && leftover.empty(); ++k) {
        folder = "music" + std::to_string(k);
        ASSERT_EQ(::mkdir((first + "/" + folder).c_str(), 0755), 0);
        for (const auto& [name, content] : songs) {
            std::ofstream(first + "/" + folder + "/" + name, std::ios::binary) << content;
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            changes = 0;
            killAt = k;
            platform::test_hooks::folderChangeHook = CountChange;
            SilentView view;
            ::Run(first + "/" + folder, RunMode::Transliterate, view);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        for (const auto& [name, content] : ReadAll(first + "/" + folder)) {
            if (IsRecoveryName(name) && content.rfind("song", 0) == 0) leftover = name;
        }
    }
    ASSERT_FALSE(leftover.empty());
    test::Exfat::Unmount(first, device);
    ASSERT_EQ(test::Exfat::MountAgain(dir / "image", second, device), "");
    SilentView next;
    ::Run(second + "/" + folder, RunMode::Transliterate, next);
    EXPECT_GE(next.recovered, 1);
    EXPECT_EQ(next.failedRecoveries, 0);
    std::set<std::string> contents;
    for (const auto& [name, content] : ReadAll(second + "/" + folder)) {
        EXPECT_FALSE(IsRecoveryName(name)) << name;
        EXPECT_TRUE(contents.insert(content).second) << name;
    }
    for (const auto& [name, content] : songs) EXPECT_EQ(contents.count(content), 1u) << name;
    std::printf("[ replug   ] exFAT: %s recovered after the image was mounted again\n",
                leftover.c_str());
    test::Exfat::Unmount(second, device);
}

namespace {

// The changes a run of `files` files makes in a folder of `base`.
int ChangesOfARun(const std::string& base, const std::string& name, int files) {
    const std::string folder = base + "/" + name;
    EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0) << folder;
    for (int i = 0; i < files; ++i) {
        std::ofstream(folder + "/Шар" + std::to_string(i) + ".mp3", std::ios::binary) << "song " << i;
    }
    changes = 0;
    killAt = 0;
    platform::test_hooks::folderChangeHook = CountChange;
    SilentView view;
    ::Run(folder, RunMode::Transliterate, view);
    platform::test_hooks::folderChangeHook = nullptr;
    return changes;
}

template <class FileSystem>
void RefusedCallsOnce() {
    test::TempFolder dir;
    test::OnMountedImage<FileSystem>(dir.path(), [](const std::string& mountPoint) {
        const int one = ChangesOfARun(mountPoint, "one", 1);
        const int two = ChangesOfARun(mountPoint, "two", 2);
        const int twelve = ChangesOfARun(mountPoint, "twelve", 12);
        // The first file asks the calls the file system refuses, the others
        // go straight to the way it takes (and make the journal durable once
        // each, not once more for the placeholder).
        const int each = two - one;
        EXPECT_LT(each, one) << FileSystem::kName;
        EXPECT_EQ(twelve, one + 11 * each) << FileSystem::kName;
        std::printf("[ methods  ] %s: the first file's rename makes %d changes, each later one %d\n",
                    FileSystem::kName, one, each);
    });
}

}  // namespace

TEST(Crash, RefusedCallsAreAskedOncePerRunOnExfat) { RefusedCallsOnce<test::Exfat>(); }

TEST(Crash, RefusedCallsAreAskedOncePerRunOnNtfs) { RefusedCallsOnce<test::Ntfs>(); }
