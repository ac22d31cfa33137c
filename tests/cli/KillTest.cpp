// Kills beyond the runs of tests/engine/CrashTest.cpp: undos (from the
// folder's journal and from a --log) and runs whose state folder cannot be
// written (a file in its place, missing under a file, a read-only mount),
// each killed with SIGKILL at seeded instants, on ext4 and on exFAT and NTFS
// through FUSE. An instant is "right before the K-th call that changes the
// folder" (the platform's test hook), K drawn from the calls an
// uninterrupted undo or run makes there.
//
// After the kill every song is in the folder once (one file, under one or
// two names); then quillow-cli's next run and an undo of it (or, after a
// killed undo, the same undo again, which leaves the folder as it was made):
// every song is
// at a name it had (its first name, or one a report gave it), none under a
// name with a token, nothing else is left, no content is lost, doubled or
// replaced (every file compared byte for byte), and every report is true
// (the file a "renamed" record or a recovery line names is where it says).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "cli/Json.h"
#include "cli/Options.h"
#include "cli/TerminalView.h"
#include "cli/Undo.h"
#include "engine/Engine.h"
#include "platform/FolderIdentity.h"
#include "platform/StateFolder.h"
#include "platform/TestHooks.h"
#include "platform/TokenNames.h"
#include "support/FuseImages.h"
#include "support/TagBytes.h"
#include "CliProcess.h"
#include "support/SilentView.h"
#include "support/TempFolder.h"
#include "support/Windows1251.h"

namespace fs = std::filesystem;
using namespace quillow;

namespace {

constexpr int kUndoInstants = 8;      // per form of undo and file system
constexpr int kNoJournalInstants = 4;  // per unwritable state folder and file system

using Contents = std::map<std::string, std::string>;  // name -> bytes

// NTFS with ignore_case shows every name in lower case: there names are
// compared in lower case (Latin and Russian letters, all the fixture has).
bool foldNames = false;
// On exFAT and NTFS a name is found in any letter case.
bool caseInsensitive = false;

std::string Lower(const std::string& name);

std::string Folded(const std::string& name) { return foldNames ? Lower(name) : name; }

std::string Lower(const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        const auto next = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c + 32);
        } else if (c == 0xD0 && next >= 0x90 && next <= 0x9F) {  // А..П
            out += '\xD0';
            out += static_cast<char>(next + 0x20);
            ++i;
        } else if (c == 0xD0 && next >= 0xA0 && next <= 0xAF) {  // Р..Я
            out += '\xD1';
            out += static_cast<char>(next - 0x20);
            ++i;
        } else if (c == 0xD0 && next == 0x81) {  // Ё
            out += "\xD1\x91";
            ++i;
        } else {
            out += name[i];
        }
    }
    return out;
}

Contents Read(const std::string& folder) {
    Contents contents;
    for (const std::string& name : test::AllEntries(folder)) {
        contents[Folded(name)] = test::ReadFile(folder + "/" + name).value_or("?");
    }
    return contents;
}

std::string Song(int id, const std::string& artist, const std::string& title) {
    return "audio of song " + std::to_string(id) + std::string(100, 'x') +
           (artist.empty() ? std::string()
                           : tagbytes::ArtistTitleV1(test::ToWindows1251(artist),
                                                     test::ToWindows1251(title)));
}

// Case-only changes, collisions within the run and with a file there,
// Cyrillic names, in both modes.
Contents Fixture() {
    Contents files;
    int id = 0;
    const auto add = [&](const std::string& name, const std::string& artist,
                         const std::string& title) { files[name] = Song(++id, artist, title); };
    add("artist - song.mp3", "Artist", "Song");
    add("ветер.mp3", "Ветер", "Поле");
    add("02.mp3", "Band", "Hit");
    add("03.mp3", "Band", "Hit");
    add("Other - One.mp3", "", "");
    add("05.mp3", "Other", "One");
    add("зима.mp3", "Кино", "Звезда");
    add("Zima.mp3", "", "");
    return files;
}

bool IsPlaceholder(const std::string& content) {
    return content.empty() || content.rfind("Quillow placeholder ", 0) == 0;
}

using Outcome = test::CliRun;
using test::RunCli;

// A folder in short: each name with "song N", "placeholder" or "other".
std::map<std::string, std::string> Shown(const Contents& contents) {
    std::map<std::string, std::string> shown;
    for (const auto& [name, content] : contents) {
        const std::string song = "audio of song ";
        shown[name] = content.rfind(song, 0) == 0
                          ? "song " + content.substr(song.size(), content.find('x') - song.size())
                      : IsPlaceholder(content) ? "placeholder"
                                               : "other";
    }
    return shown;
}

// The names each song had: its first, and each a true report gave it.
struct Songs {
    std::map<std::string, std::set<std::string>> names;  // content -> names
    int reports = 0;
    int falseReports = 0;

    // `made`: the folder as made (NTFS with ignore_case shows every name in
    // lower case).
    explicit Songs(const Contents& made) {
        for (const auto& [name, content] : made) names[content].insert(name);
    }
    bool IsSong(const std::string& content) const { return names.count(content) != 0; }

    // Checks what one command printed between `before` and `after`: its
    // recovery lines (standard error, told first), then its --json records,
    // each applied in turn to the folder as it was; the folder they make is
    // the folder there is.
    void Check(const Contents& before, const Contents& after, const Outcome& outcome,
               const std::string& trace) {
        Contents state = before;
        const auto moved = [&](const std::string& reportedFrom, const std::string& reportedTo) {
            std::string from = Folded(reportedFrom);
            const std::string to = Folded(reportedTo);
            ++reports;
            auto was = state.find(from);
            if (was == state.end() && caseInsensitive) {
                // Named in another letter case than the folder keeps it in.
                was = std::find_if(state.begin(), state.end(),
                                   [&](const auto& e) { return Lower(e.first) == Lower(from); });
                if (was != state.end()) from = was->first;
            }
            // A recovery removes its run's placeholder from the name first,
            // or finds the file there already (its second link).
            const auto held = state.find(to);
            if (was == state.end() || !IsSong(was->second) ||
                (held != state.end() && to != from && !IsPlaceholder(held->second) &&
                 held->second != was->second)) {
                ++falseReports;
                ADD_FAILURE() << trace << ": reported " << from << " -> " << to;
                return;
            }
            const std::string content = was->second;
            state.erase(was);
            state[to] = content;
            names[content].insert(to);
        };
        const std::string prefix = "quillow-cli: ";
        std::istringstream err(outcome.err);
        for (std::string line; std::getline(err, line);) {
            if (line.rfind(prefix, 0) != 0) continue;
            const std::size_t colon = line.find(": ", prefix.size());
            if (colon == std::string::npos) continue;
            std::string name = line.substr(prefix.size(), colon - prefix.size());
            const std::string what = line.substr(colon + 2);
            const std::size_t open = what.rfind("«");
            const std::size_t close = what.rfind("»");
            const std::string quoted = open == std::string::npos || close < open
                                           ? std::string()
                                           : what.substr(open + 2, close - open - 2);
            if (what.rfind("прерванное переименование завершено", 0) == 0 ||
                what.rfind("прерванное переименование отменено", 0) == 0) {
                moved(name, quoted);
            } else if (what == "остаток прерванного переименования удалён") {
                ++reports;
                name = Folded(name);
                // A placeholder, or a second name of a song that keeps its other.
                const auto was = state.find(name);
                const bool secondName =
                    was != state.end() &&
                    std::count_if(state.begin(), state.end(),
                                  [&](const auto& e) { return e.second == was->second; }) > 1;
                if (was == state.end() || (IsSong(was->second) && !secondName)) {
                    ++falseReports;
                    ADD_FAILURE() << trace << ": " << line;
                } else {
                    state.erase(was);
                }
            }
            // Any other line is a file that kept its name, or one for the
            // folder: nothing moved for it.
        }
        std::istringstream out(outcome.out);
        for (std::string line; std::getline(out, line);) {
            const auto record = cli::ParseFlatObject(line);
            if (!record) {
                ADD_FAILURE() << trace << ": not a record: " << line;
                continue;
            }
            const auto field = [&](const char* key) -> std::string {
                const auto it = record->find(key);
                return it != record->end() && it->second ? *it->second : std::string();
            };
            if (field("status") == "renamed") moved(field("old"), field("new"));
        }
        EXPECT_EQ(Shown(state), Shown(after)) << trace << ": the reports do not tell what changed:\n" << outcome.err << outcome.out;
    }
};

struct Figures {
    int kills = 0;
    int tokenNames = 0;    // after the kills
    int placeholders = 0;  // after the kills
    int lost = 0;          // songs not there once after the next run and the undo
    int stranded = 0;      // names with a token, placeholders or unknown files left
    int elsewhere = 0;     // songs under a name no report gave them
};

// After a kill: each song once (its names are one file), besides at most
// placeholders; counted.
void CheckAfterKill(const std::string& folder, const Songs& songs, Figures& figures,
                    const std::string& trace) {
    std::map<std::string, std::set<ino_t>> files;
    for (const auto& [name, content] : Read(folder)) {
        if (!platform::TokenOfName(name).empty()) ++figures.tokenNames;
        if (songs.IsSong(content)) {
            struct stat st {};
            ASSERT_EQ(::lstat((folder + "/" + name).c_str(), &st), 0);
            files[content].insert(st.st_ino);
        } else if (IsPlaceholder(content)) {
            ++figures.placeholders;
        } else {
            ADD_FAILURE() << trace << ": unknown file " << name;
        }
    }
    for (const auto& [content, names] : songs.names) {
        // Two spellings of one name may show as two numbers on FUSE: count names.
        EXPECT_GE(files[content].size(), 1u) << trace << ": lost " << content.substr(0, 16);
    }
}

// The next run and an undo of it, through quillow-cli; then the end state.
void NextRunAndUndo(const std::string& scratch, const std::string& folder, const char* mode,
                    Songs& songs, Figures& figures, const std::string& trace) {
    const Contents killed = Read(folder);
    const Outcome next = RunCli(scratch, {"--json", "--tag-version", "1", mode, folder});
    const Contents afterNext = Read(folder);
    EXPECT_TRUE(next.status == 0 || next.status == 1) << trace << ": " << next.err;
    songs.Check(killed, afterNext, next, trace + ", next run");
    const Outcome undo = RunCli(scratch, {"--json", "undo", folder});
    const Contents afterUndo = Read(folder);
    EXPECT_TRUE(undo.status == 0 || undo.status == 1 || undo.status == 2) << trace << ": " << undo.err;
    songs.Check(afterNext, afterUndo, undo, trace + ", undo");
    std::map<std::string, int> seen;
    for (const auto& [name, content] : afterUndo) {
        if (!platform::TokenOfName(name).empty() || !songs.IsSong(content)) {
            ++figures.stranded;
            ADD_FAILURE() << trace << ": left " << name;
            continue;
        }
        ++seen[content];
        if (songs.names.at(content).count(name) == 0) {
            ++figures.elsewhere;
            ADD_FAILURE() << trace << ": " << name << " is a name no report gave its song";
        }
    }
    for (const auto& [content, names] : songs.names) {
        if (seen[content] != 1) {
            ++figures.lost;
            ADD_FAILURE() << trace << ": " << *names.begin() << " there " << seen[content]
                          << " times";
        }
    }
}

void MakeFolder(const std::string& folder, const Contents& fixture) {
    ASSERT_TRUE(fs::create_directories(folder)) << folder;
    for (const auto& [name, content] : fixture) test::WriteFile(folder + "/" + name, content);
}

int changes = 0;
int killAt = 0;
int CountChange() {
    if (++changes == killAt) ::raise(SIGKILL);
    return 0;
}

// Runs `body` in a child, killed before its `k`-th change (0: never); the
// number of changes it made when it ended by itself, -1 when killed.
int InChild(int k, const std::function<void()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return -2;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        changes = 0;
        killAt = k;
        platform::test_hooks::folderChangeHook = CountChange;
        body();
        const int made = changes;
        (void)!::write(fds[1], &made, sizeof made);
        ::_exit(0);
    }
    ::close(fds[1]);
    int made = -1;
    if (::read(fds[0], &made, sizeof made) != sizeof made) made = -1;
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? -1 : made;
}

// An undo as quillow-cli makes it: of the folder's last journaled run, or
// of a --log.
void Undo(const std::string& folder, const std::string& log) {
    cli::Options options;
    options.command = cli::Command::Undo;
    options.undoLog = log.empty() ? folder : log;
    cli::Streams streams;
    std::FILE* null = std::fopen("/dev/null", "w");
    streams.out = streams.err = streams.question = null;
    // The folder is this process's alone: no lock to take.
    cli::UndoSession session{
        options, streams, [](std::vector<std::string>) { return 0; }, [] { return false; }};
    (void)cli::Undo(session);
    std::fclose(null);
}

void RunWith(const std::string& folder, RunMode mode, const std::string& stateHome) {
    ::setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
    test::SilentView view;
    DiskFolderAccess disk;
    Engine(view, disk).RunBatch(folder, "mp3", mode);
}

// State folders that cannot be written, made in `scratch`; a mount made goes
// to `mounts`.
std::vector<std::pair<const char*, std::string>> UnwritableStates(const std::string& scratch,
                                                                   std::vector<std::string>& mounts) {
    fs::create_directories(scratch + "/state-file");
    test::WriteFile(scratch + "/state-file/quillow", "not a folder");
    test::WriteFile(scratch + "/plain", "x");
    fs::create_directories(scratch + "/state-source/quillow/journal");
    fs::create_directories(scratch + "/state-ro");
    std::vector<std::pair<const char*, std::string>> states = {
        {"a file in its place", scratch + "/state-file"},
        {"missing, under a file", scratch + "/plain/state"}};
    const std::string ro = scratch + "/state-ro";
    if (std::system(("mount --bind '" + scratch + "/state-source' '" + ro +
                     "' && mount -o remount,ro,bind '" + ro + "'")
                        .c_str()) == 0) {
        mounts.push_back(ro);
        states.push_back({"on a read-only mount", ro});
    }
    return states;
}

void KillsOn(const std::string& scratch, const std::string& base, const char* fileSystem,
             unsigned seed) {
    const Contents fixture = Fixture();
    std::mt19937 rng(seed);
    Figures figures;
    int number = 0;
    const auto folderPath = [&] { return base + "/f" + std::to_string(++number); };
    const std::string state = platform::StateFolder();
    const std::string stateHome = state.substr(0, state.size() - std::string("/quillow").size());

    // Undos, of the journal's last run and of a log, each killed.
    for (const bool fromLog : {false, true}) {
        const char* mode = fromLog ? "tags" : "translit";
        // The folder made and renamed by a first run; as it was made.
        const auto renamed = [&](const std::string& folder, const std::string& log) {
            MakeFolder(folder, fixture);
            const Contents made = Read(folder);
            std::vector<std::string> args = {"--tag-version", "1"};
            if (!log.empty()) args.insert(args.end(), {"--log", log});
            args.insert(args.end(), {mode, folder});
            const Outcome first = RunCli(scratch, args);
            EXPECT_TRUE(first.status == 0 || first.status == 1) << first.err;
            return made;
        };
        const std::string probe = folderPath();
        renamed(probe, fromLog ? probe + ".log" : "");
        const int total = InChild(0, [&] { Undo(probe, fromLog ? probe + ".log" : ""); });
        ASSERT_GT(total, 0) << fileSystem;
        for (int instant = 0; instant < kUndoInstants; ++instant) {
            const std::string folder = folderPath();
            const std::string log = fromLog ? folder + ".log" : "";
            const Contents made = renamed(folder, log);
            const int k = 1 + static_cast<int>(rng() % static_cast<unsigned>(total));
            const std::string trace = std::string(fileSystem) + (fromLog ? " undo LOG" : " undo DIR") +
                                      " killed before change " + std::to_string(k) + "/" +
                                      std::to_string(total);
            Songs songs(made);
            // The names the run gave, as it reported them in its log or as
            // the folder shows them: they are names the songs had.
            for (const auto& [name, content] : Read(folder)) {
                if (songs.IsSong(content)) songs.names[content].insert(name);
            }
            ASSERT_EQ(InChild(k, [&] { Undo(folder, log); }), -1) << trace;
            ++figures.kills;
            CheckAfterKill(folder, songs, figures, trace);
            if (instant % 2 == 0) {
                NextRunAndUndo(scratch, folder, mode, songs, figures, trace);
                continue;
            }
            // The same undo again: it puts right what the killed one left,
            // then takes back the rest; the folder is as it was made.
            const Contents killed = Read(folder);
            const Outcome again =
                RunCli(scratch, {"--json", "undo", log.empty() ? folder : log});
            EXPECT_EQ(again.status, 0) << trace << ": " << again.err;
            songs.Check(killed, Read(folder), again, trace + ", undo again");
            if (Shown(Read(folder)) != Shown(made)) {
                ++figures.lost;
                ADD_FAILURE() << trace << ", undo again: not as it was\n" << again.err << again.out;
            }
        }
    }

    // Runs without a writable state folder, killed.
    std::vector<std::string> mounts;
    for (const auto& [what, home] : UnwritableStates(scratch, mounts)) {
        const std::string probe = folderPath();
        MakeFolder(probe, fixture);
        const int total = InChild(0, [&, home = home] { RunWith(probe, RunMode::FromTags, home); });
        if (total == 0) {
            // Every rename here takes two steps: the run does not start.
            EXPECT_EQ(Read(probe).size(), fixture.size()) << fileSystem << ", " << what;
            continue;
        }
        for (int instant = 0; instant < kNoJournalInstants; ++instant) {
            const std::string folder = folderPath();
            MakeFolder(folder, fixture);
            const Contents made = Read(folder);
            const int k = 1 + static_cast<int>(rng() % static_cast<unsigned>(total));
            const std::string trace = std::string(fileSystem) + " run with the state folder " +
                                      what + " killed before change " + std::to_string(k) + "/" +
                                      std::to_string(total);
            Songs songs(made);
            ASSERT_EQ(InChild(k, [&, home = home] { RunWith(folder, RunMode::FromTags, home); }), -1)
                << trace;
            ++figures.kills;
            // Nothing journals it: the names it gave are found on disk.
            for (const auto& [name, content] : Read(folder)) {
                EXPECT_TRUE(platform::TokenOfName(name).empty()) << trace << ": " << name;
                if (songs.IsSong(content)) songs.names[content].insert(name);
            }
            CheckAfterKill(folder, songs, figures, trace);
            NextRunAndUndo(scratch, folder, "tags", songs, figures, trace);
        }
    }
    for (const std::string& mount : mounts) (void)std::system(("umount '" + mount + "'").c_str());
    ::setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
    std::printf("[ figures  ] %s: %d undos and runs without a journal killed, %zu files each; after "
                "the kills %d names with a token and %d placeholders; after the next run and an "
                "undo: %d lost or doubled, %d left stranded, %d under a name no report gave\n",
                fileSystem, figures.kills, fixture.size(), figures.tokenNames,
                figures.placeholders, figures.lost, figures.stranded, figures.elsewhere);
}

template <class FileSystem>
void OnFuse(unsigned seed) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer pass kills on ext4 only (time)";
#endif
    test::TempFolder dir;
    foldNames = std::is_same_v<FileSystem, test::Ntfs>;
    caseInsensitive = true;
    test::OnMountedImage<FileSystem>(dir.path(), [&](const std::string& mountPoint) {
        KillsOn(dir.path(), mountPoint, FileSystem::kName, seed);
    });
    foldNames = false;
    caseInsensitive = false;
}

}  // namespace

TEST(Kill, UndosAndRunsWithoutAJournalOnExt4) {
    if (::geteuid() != 0) GTEST_SKIP() << "the read-only state folder is a mount, which needs root";
    test::TempFolder dir;
    KillsOn(dir.path(), dir / "music", "ext4", 3901);
}

TEST(Kill, UndosAndRunsWithoutAJournalOnExfat) { OnFuse<test::Exfat>(3902); }

TEST(Kill, UndosAndRunsWithoutAJournalOnNtfs) { OnFuse<test::Ntfs>(3903); }
