// Runs over many generated folders on disk, each built to make renames
// collide, and checks after every run that nothing was lost: the contents of
// the folder are the same multiset, no entry left the folder or appeared in
// it, other entries are untouched, and each file that kept its name against
// the run's intent was reported exactly once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/Engine.h"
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

// A folder to run in, inside a folder of its own, so that an entry that
// moved out of the run's folder would show up beside it. Both are writable
// by everybody: the runs go unprivileged, so that permission bits count.
struct Nest {
    TempFolder outer;
    std::string folder = outer / "run";
    Nest() {
        std::filesystem::create_directory(folder);
        ::chmod(outer.path().c_str(), 0777);
        ::chmod(folder.c_str(), 0777);
    }
    std::string operator/(const std::string& name) const { return folder + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(*this / name, std::ios::binary) << bytes;
    }
};

std::string UpToZero(const std::string& text) { return text.substr(0, text.find('\0')); }

// What a tag reader makes of a text written as plain single-byte text: the
// ID3v1 field keeps 30 bytes and loses trailing U+0000..U+0020; a v2.3 frame
// gives at most 249 text bytes and loses them at both ends. The texts used
// are ASCII, so decoding changes nothing.
// A reader's text: up to its first zero character, then trimmed.
std::string TrimEnds(std::string s, bool front) {
    s = s.substr(0, s.find('\0'));
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.pop_back();
    std::size_t start = 0;
    while (front && start < s.size() && static_cast<unsigned char>(s[start]) <= 0x20) ++start;
    return s.substr(start);
}

struct Tag {
    std::string artist, title;
};

struct PlannedFile {
    std::string name;
    std::string content;
    std::optional<Tag> v1, v2;  // as written
    bool unreadable = false;
};

// Texts for tags: case variants, separators, dot names, control characters,
// zero bytes, a text too long for a name, an empty one.
const std::vector<std::string> kSafeTexts = {"A", "B", "a", "Band", "band", "Song", "song"};
const std::vector<std::string> kAwkwardTexts = {"AC/DC",
                                                "..",
                                                ".",
                                                "Ctl\x01x\x1f"
                                                "y",
                                                "",
                                                std::string(260, 'x'),
                                                "../up",
                                                "sub/x"};
// Zero bytes only in ID3v1 fields, where the reader keeps them inside the text.
const std::vector<std::string> kZeroTexts = {std::string("Abc\0/x", 6), std::string("\0abc", 4)};

std::string Pick(std::mt19937& rng, const std::vector<std::string>& pool) {
    return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)];
}
bool Chance(std::mt19937& rng, int percent) {
    return std::uniform_int_distribution<int>(0, 99)(rng) < percent;
}

std::string TagText(std::mt19937& rng, bool v1) {
    const int r = std::uniform_int_distribution<int>(0, 99)(rng);
    if (r < 65) return Pick(rng, kSafeTexts);
    if (v1 && r < 75) return Pick(rng, kZeroTexts);
    return Pick(rng, kAwkwardTexts);
}

// Names of the transliteration folders: short runs of syllables that collide
// after transliteration (ш/щ, е/э, и/ы, ъ dropped), with Latin twins and case
// variants, and extensions in any case.
const std::vector<std::string> kSyllables = {"ш",  "щ", "Ш", "Щ", "sh", "Sh", "е", "э", "e",
                                             "E",  "и", "ы", "i", "ъ",  "ь",  "'", "ю", "yu",
                                             "Yu", "Ю", "а", "a", "А",  "р",  "r", "ё", "yo"};
const std::vector<std::string> kExtensions = {".mp3", ".mp3", ".MP3", ".Mp3", ".txt"};

std::string Audio(std::mt19937& rng, int index) {
    // Unique per file (the index), so each file can be followed by content.
    std::string bytes = "audio#" + std::to_string(index) + "#";
    const int n = std::uniform_int_distribution<int>(0, 40)(rng);
    for (int i = 0; i < n; ++i) bytes += static_cast<char>(rng() & 0xFF);
    return bytes;
}


struct Figures {
    int folders = 0, files = 0, renamed = 0, reported = 0, refused = 0, questions = 0;
    int fifos = 0, links = 0, subfolders = 0, readOnly = 0, unreadable = 0;
};

class NothingLost : public ::testing::Test {
protected:
    static Figures figures;
    static void TearDownTestSuite() {
        std::printf(
            "[ nothing lost ] %d folders, %d files: %d renamed, %d reported (%d names refused for "
            "a "
            "separator, the others taken or too long), %d questions; %d FIFOs, %d dangling links, "
            "%d subfolders named like a target, %d read-only files, %d unreadable files\n",
            figures.folders, figures.files, figures.renamed, figures.reported, figures.refused,
            figures.questions, figures.fifos, figures.links, figures.subfolders, figures.readOnly,
            figures.unreadable);
        ::testing::Test::RecordProperty("folders", figures.folders);
        ::testing::Test::RecordProperty("files", figures.files);
        ::testing::Test::RecordProperty("reported", figures.reported);
    }

    // Builds one folder from `seed`, runs it and checks the outcome.
    void RunFolder(unsigned seed, RunMode mode) {
        SCOPED_TRACE("seed " + std::to_string(seed) +
                     (mode == RunMode::Transliterate ? " transliterate" : " from tags"));
        std::mt19937 rng(seed);
        Nest nest;
        std::vector<PlannedFile> planned;
        std::set<std::string> taken;
        const int count = std::uniform_int_distribution<int>(4, 18)(rng);
        for (int i = 0; i < count; ++i) {
            PlannedFile f;
            if (mode == RunMode::Transliterate) {
                const int parts = std::uniform_int_distribution<int>(1, 3)(rng);
                for (int p = 0; p < parts; ++p) f.name += Pick(rng, kSyllables);
                f.name += Pick(rng, kExtensions);
            } else {
                // Names that tags also give, so renames form chains and
                // collisions, and a few others.
                f.name = Chance(rng, 70)
                             ? Pick(rng, kSafeTexts) + " - " + Pick(rng, kSafeTexts) + ".mp3"
                             : "t" + std::to_string(i) + ".mp3";
                if (Chance(rng, 75)) f.v1 = Tag{TagText(rng, true), TagText(rng, true)};
                if (Chance(rng, 75)) f.v2 = Tag{TagText(rng, false), TagText(rng, false)};
                if (f.v1 && f.v2 && Chance(rng, 30)) f.v2 = Tag{f.v1->artist, f.v1->title};
                f.unreadable = Chance(rng, 8);
            }
            if (!taken.insert(f.name).second) continue;
            f.content = (f.v2 ? tagbytes::ArtistTitleV2(f.v2->artist, f.v2->title) : "") +
                        Audio(rng, i) +
                        (f.v1 ? tagbytes::ArtistTitleV1(f.v1->artist, f.v1->title) : "");
            nest.Write(f.name, f.content);
            if (f.unreadable) {
                ::chmod((nest / f.name).c_str(), 0);
            } else if (Chance(rng, 15)) {
                ::chmod((nest / f.name).c_str(), 0444);
                ++figures.readOnly;
            }
            planned.push_back(f);
        }
        // Entries that are not files, some named like a file's target: a
        // subfolder (with a file inside), a FIFO, a dangling link.
        const auto targetOf = [&](const PlannedFile& f) -> std::string {
            if (mode == RunMode::Transliterate) return Transliterate(f.name);
            const auto name = IntendedFromTags(f);
            return name ? *name : "unnamed.mp3";
        };
        const auto otherName = [&](const std::string& fallback) -> std::string {
            std::string name =
                Chance(rng, 60) ? targetOf(planned[rng() % planned.size()]) : fallback;
            // A target too long to exist cannot be taken beforehand.
            if (name.size() > 255) return {};
            return taken.insert(name).second ? name : std::string();
        };
        if (Chance(rng, 50)) {
            if (const std::string name = otherName(Pick(rng, {"папка.mp3", "AC", "sub"}));
                !name.empty()) {
                std::filesystem::create_directory(nest / name);
                std::ofstream(nest / name + "/inside.mp3") << "inside";
                ++figures.subfolders;
            }
        }
        if (Chance(rng, 50)) {
            if (const std::string name = otherName("канал.mp3"); !name.empty()) {
                ASSERT_EQ(::mkfifo((nest / name).c_str(), 0666), 0);
                ++figures.fifos;
            }
        }
        if (Chance(rng, 50)) {
            if (const std::string name = otherName("ссылка.mp3"); !name.empty()) {
                ASSERT_EQ(::symlink("nowhere.mp3", (nest / name).c_str()), 0);
                ++figures.links;
            }
        }

        const FolderSnapshot before = FolderSnapshot::Take(nest.folder);
        const auto outerBefore = nest.outer.Names();

        CountingView view;
        view.answer = [](const std::string& fileName) { return AnswerFor(fileName); };
        DiskFolderAccess disk;
        Engine engine(view, disk);
        {
            AsUnprivileged unprivileged;
            for (PlannedFile& f : planned) {
                if (f.unreadable) {
                    f.unreadable =
                        ::faccessat(AT_FDCWD, (nest / f.name).c_str(), R_OK, AT_EACCESS) != 0;
                }
                figures.unreadable += f.unreadable ? 1 : 0;
            }
            engine.RunBatch(nest.folder, "mp3", mode);
        }

        const FolderSnapshot after = FolderSnapshot::Take(nest.folder);
        EXPECT_EQ(after.Contents(), before.Contents()) << "file contents lost, doubled or changed";
        EXPECT_EQ(after.others, before.others) << "a folder, FIFO or link was touched";
        EXPECT_EQ(after.EntryCount(), before.EntryCount()) << "entries appeared or vanished";
        EXPECT_EQ(nest.outer.Names(), outerBefore) << "something moved out of the folder";

        // Each listed file: at its intended name, or at its old name with
        // exactly one error box; never anywhere else.
        int expectedQuestions = 0;
        for (const PlannedFile& f : planned) {
            const bool listed = f.name.size() > 4 && f.name.substr(f.name.size() - 4) != ".txt";
            std::optional<std::string> intended = f.name;
            if (listed) {
                if (mode == RunMode::Transliterate) {
                    intended = Transliterate(f.name);
                } else {
                    intended = IntendedFromTags(f);
                    expectedQuestions += AsksQuestion(f) ? 1 : 0;
                }
            }
            const auto found = after.files.equal_range(f.content);
            ASSERT_EQ(std::distance(found.first, found.second), 1) << f.name;
            const std::string& now = found.first->second;
            const int boxes = view.errorsByFile.count(f.name) ? view.errorsByFile.at(f.name) : 0;
            if (intended && now == *intended) {
                EXPECT_EQ(boxes, 0) << f.name << " was renamed and yet reported";
                if (now != f.name) ++figures.renamed;
            } else {
                EXPECT_EQ(now, f.name) << "moved to a name it was not meant to have";
                EXPECT_EQ(boxes, 1) << f.name << " kept its name: one error box expected";
                ++figures.reported;
                if (!intended) ++figures.refused;
            }
        }
        int boxes = 0;
        for (const auto& [name, n] : view.errorsByFile) boxes += n;
        EXPECT_EQ(boxes, view.errorBoxes);
        EXPECT_EQ(view.questions, expectedQuestions);
        ++figures.folders;
        figures.files += static_cast<int>(planned.size());
        figures.questions += view.questions;
    }

    static int AnswerFor(const std::string& fileName) {
        return std::hash<std::string>{}(fileName) % 2 == 0 ? 1 : 2;
    }

    // The texts a reader gives for a tag as written; none when the tag
    // counts as absent (not readable, or artist and title both empty).
    static std::optional<Tag> Read(const PlannedFile& f, bool first) {
        const std::optional<Tag>& written = first ? f.v1 : f.v2;
        if (!written || f.unreadable) return std::nullopt;
        Tag t = first ? Tag{TrimEnds(written->artist.substr(0, 30), false),
                            TrimEnds(written->title.substr(0, 30), false)}
                      : Tag{TrimEnds(written->artist.substr(0, 249), true),
                            TrimEnds(written->title.substr(0, 249), true)};
        if (UpToZero(t.artist).empty() && UpToZero(t.title).empty()) return std::nullopt;
        return t;
    }
    static bool AsksQuestion(const PlannedFile& f) {
        const auto a = Read(f, true), b = Read(f, false);
        return a && b &&
               (UpToZero(a->artist) != UpToZero(b->artist) ||
                UpToZero(a->title) != UpToZero(b->title));
    }
    static std::optional<std::string> IntendedFromTags(const PlannedFile& f) {
        const auto a = Read(f, true), b = Read(f, false);
        std::optional<Tag> chosen = a ? a : b;
        if (AsksQuestion(f)) chosen = AnswerFor(f.name) == 1 ? a : b;
        if (!chosen) return f.name;
        const TagName name = NameFromTags(chosen->artist, chosen->title, "mp3", f.name);
        if (!name.ok()) return std::nullopt;
        return name.name;
    }
};

Figures NothingLost::figures;

TEST_F(NothingLost, TransliterationOverRandomFolders) {
    for (unsigned seed = 1; seed <= 60; ++seed) RunFolder(seed, RunMode::Transliterate);
}

TEST_F(NothingLost, RenamingFromTagsOverRandomFolders) {
    for (unsigned seed = 1001; seed <= 1060; ++seed) RunFolder(seed, RunMode::FromTags);
}

}  // namespace
