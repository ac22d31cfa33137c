// Two runs on one folder without the folder lock (as if the system gave
// none): before every call of one run that changes the folder, a whole
// other run goes through the same folder: a renaming run of the same mode,
// or a run over another extension that only recovers. On ext4 and on exFAT
// and NTFS images through FUSE, both modes. Nothing may be lost or replaced,
// and each file the first run reports renamed is at its new name.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "platform/FileSystem.h"
#include "platform/Journal.h"
#include "platform/TokenNames.h"
#include "platform/TestHooks.h"
#include "support/FuseImages.h"
#include "support/TagBytes.h"
#include "support/TempFolder.h"

using namespace quillow;

namespace {

std::string Tagged(int id, const std::string& artist, const std::string& title) {
    return "song #" + std::to_string(id) + std::string(100, 'x') +
           tagbytes::ArtistTitleV1(artist, title);
}

// Case-only changes, collisions within the run and with a file already
// there, in both modes.
std::map<std::string, std::string> Fixture() {
    return {
        {"artist - song.mp3", Tagged(1, "Artist", "Song")},
        {"Группа.mp3", Tagged(2, "Группа", "Песня")},
        {"02.mp3", Tagged(3, "Band", "Hit")},
        {"03.mp3", Tagged(4, "Band", "Hit")},
        {"Ёлка.mp3", Tagged(5, "Ёлка", "Зима")},
        {"Yolka.mp3", Tagged(6, "Other", "One")},
    };
}

class ReportingView : public RunView {
public:
    void ShowProgress(int, int) override {}
    void SetStatusVisible(bool) override {}
    int AskTagVersion(const std::string&, const std::string&, const std::string&,
                      const std::string&, const std::string&, const TagRoles&) override {
        return 2;
    }
    void FileDone(const FileOutcome& outcome) override { outcomes.push_back(outcome); }
    void UnknownLeftovers(const std::vector<std::string>& names) override {
        unknown += static_cast<int>(names.size());
    }
    std::vector<FileOutcome> outcomes;
    int unknown = 0;
};

void Run(const std::string& folder, const std::string& extension, RunMode mode,
         ReportingView& view) {
    DiskFolderAccess disk;
    Engine engine(view, disk);
    engine.RunBatch(folder, extension, mode);
}

std::map<std::string, std::string> ReadAll(const std::string& folder) {
    std::map<std::string, std::string> contents;
    for (const std::string& name : test::AllEntries(folder)) {
        contents[name] = test::ReadFile(folder + "/" + name).value_or("?");
    }
    return contents;
}

int changes = 0;
int interleaveAt = 0;
std::function<void()> otherRun;
int Change() {
    if (++changes == interleaveAt && otherRun) {
        const auto hook = platform::test_hooks::folderChangeHook;
        platform::test_hooks::folderChangeHook = nullptr;
        otherRun();
        platform::test_hooks::folderChangeHook = hook;
    }
    return 0;
}

struct Figures {
    int interleavings = 0;
    int files = 0;
    int lost = 0;
    int falseReports = 0;
};

void Interleavings(const std::string& base, const char* fileSystem) {
    const std::map<std::string, std::string> fixture = Fixture();
    Figures figures;
    int folderNumber = 0;
    const auto makeFolder = [&] {
        const std::string folder = base + "/f" + std::to_string(++folderNumber);
        EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0);
        for (const auto& [name, content] : fixture) test::WriteFile(folder + "/" + name, content);
        return folder;
    };
    for (const RunMode mode : {RunMode::Transliterate, RunMode::FromTags}) {
        for (const bool otherRenames : {false, true}) {
            // The changes an undisturbed run makes here.
            const std::string probe = makeFolder();
            changes = 0;
            interleaveAt = 0;
            platform::test_hooks::folderChangeHook = Change;
            ReportingView probeView;
            Run(probe, "mp3", mode, probeView);
            const int total = changes;
            for (int k = 1; k <= total; ++k) {
                const std::string folder = makeFolder();
                const std::string trace = std::string(fileSystem) +
                                          (mode == RunMode::FromTags ? " tags" : " translit") +
                                          (otherRenames ? ", renaming" : ", recovering") +
                                          " run before change " + std::to_string(k);
                ReportingView other;
                otherRun = [&] {
                    Run(folder, otherRenames ? "mp3" : "xyz", mode, other);
                };
                changes = 0;
                interleaveAt = k;
                ReportingView first;
                Run(folder, "mp3", mode, first);
                otherRun = nullptr;
                ++figures.interleavings;
                figures.files += static_cast<int>(fixture.size());
                // Every report of either run is true when it is made; checked
                // for the first run after both.
                for (const FileOutcome& outcome : first.outcomes) {
                    // NTFS with ignore_case lists every name in lower case.
                    if (outcome.status != FileOutcome::Status::Renamed ||
                        fixture.count(outcome.oldName) == 0) {
                        continue;
                    }
                    const auto now = test::ReadFile(folder + "/" + *outcome.newName);
                    if (now != fixture.at(outcome.oldName)) {
                        ++figures.falseReports;
                        ADD_FAILURE() << trace << ": " << outcome.oldName << " reported at "
                                      << *outcome.newName;
                    }
                }
                EXPECT_EQ(first.unknown + other.unknown, 0) << trace;
                // A third run puts right what was left; then each song is
                // there once, under an ordinary name.
                ReportingView last;
                Run(folder, "mp3", mode, last);
                std::multiset<std::string> songs;
                for (const auto& [name, content] : ReadAll(folder)) {
                    EXPECT_TRUE(platform::TokenOfName(name).empty()) << trace << ": " << name;
                    songs.insert(content);
                }
                for (const auto& [name, content] : fixture) {
                    if (songs.count(content) != 1) {
                        ++figures.lost;
                        ADD_FAILURE() << trace << ": " << name << " present "
                                      << songs.count(content) << " times";
                    }
                }
                EXPECT_EQ(songs.size(), fixture.size()) << trace;
            }
            platform::test_hooks::folderChangeHook = nullptr;
        }
    }
    std::printf(
        "[ two runs ] %s: %d interleavings, %d files, %d lost or doubled, %d false reports\n",
        fileSystem, figures.interleavings, figures.files, figures.lost, figures.falseReports);
}

template <class FileSystem>
void OnFuse() {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer pass runs the interleavings on ext4 only (time)";
#endif
    test::TempFolder dir;
    test::OnMountedImage<FileSystem>(dir.path(), [](const std::string& mountPoint) {
        Interleavings(mountPoint, FileSystem::kName);
    });
}

}  // namespace

TEST(TwoRuns, EveryInterleavingOnExt4) {
    test::TempFolder dir;
    Interleavings(dir.path(), "ext4");
}

TEST(TwoRuns, EveryInterleavingOnExfat) { OnFuse<test::Exfat>(); }

TEST(TwoRuns, EveryInterleavingOnNtfs) { OnFuse<test::Ntfs>(); }
