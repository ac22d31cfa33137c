// The name options: each repair on its own (tables of cases), then runs over
// folders holding what users meet (AC/DC, equal tags, a tag without artist
// or title, a title too long for a name), the dry run against the real run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/SimulatedFolder.h"
#include "engine/UsableNames.h"
#include "platform/DeviceNames.h"
#include "platform/HiddenNames.h"
#include "support/RecordingView.h"
#include "support/TagBuilder.h"
#include "support/TempFolder.h"

using namespace quillow;
using quillow::test::RecordingView;
using quillow::test::TempFolder;

namespace {

// A Linux file system: 255 bytes, every character but "/". exFAT: 255
// UTF-16 units, letter case folded, the Windows characters refused.
const platform::NamingRules kLinux{};
const platform::NamingRules kExfat{true, true, true, false};

// The count is of repetitions, not bytes: "Ж" takes two bytes in UTF-8, so Repeat("Ж", 120) is 240
// bytes long but 120 UTF-16 units. Zero times gives an empty string.
std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(ReplaceRefused, TheTableOfEachFileSystem) {
    const struct {
        std::string text;
        // Refers to kLinux or kExfat, which outlive the table, so a row copies no rules.
        const platform::NamingRules& rules;
        // Each refused character gets its own hyphen and runs are not merged: the row ending in
        // |\/ ends in three hyphens. Spaces stay where they were.
        std::string replaced;
    } cases[] = {
        {"AC/DC", kLinux, "AC-DC"},
        // Linux takes these (Windows does not, whatever the file system).
        {"B: C? <*>", kLinux, platform::DeviceNamesReserved() ? "B- C- ---" : "B: C? <*>"},
        {"B: C? <*>", kExfat, "B- C- ---"},
        {"\"Весна\" |\\/", kExfat, "-Весна- ---"},
        // A control character is refused as it is, never replaced.
        {"Tab\there", kExfat, "Tab\there"},
        {"Ветер", kExfat, "Ветер"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        bool replaced = false;
        EXPECT_EQ(ReplaceRefused(c.text, c.rules, replaced), c.replaced);
        // The flag has to tell exactly whether the text changed, so the rows that come back as
        // they were, the one with the tab included, expect false.
        EXPECT_EQ(replaced, c.replaced != c.text);
    }
}

TEST(ComposeName, CutsAtAWholeCharacterKeepingWhatCounts) {
    // Long enough to pass 255 when bytes are counted and to fit when UTF-16 units are: with
    // "Ария", " - " and ".mp3" the name takes 275 bytes but 141 units.
    const std::string zh260 = Repeat("Ж", 130);  // 260 bytes, 130 UTF-16 units
    const struct {
        const char* label;
        // In order: first part, second part, whether both are joined by " - ", the number, the
        // extension with its dot. The separator, number and extension are never cut, so the title
        // gets what they and the artist leave: 255 - 8 - 3 - 4 = 240 bytes, or 120 letters "Ж";
        // with " (2)" it is 236 bytes, or 118 letters.
        NameParts parts;
        const platform::NamingRules& rules;
        // The rows with 200 letters "a" leave 48 bytes for the title. The 48th is a space in one,
        // which is dropped, and in the other an "e" whose two-byte accent no longer fits, so the
        // "e" goes too. Where the artist has 300 letters, the parts share 248 bytes and the artist
        // is cut to half, 124, although "Song" leaves more room.
        std::string name;
    } cases[] = {
        {"title cut to 255 bytes",
         {"Ария", zh260, true, "", ".mp3"},
         kLinux,
         "Ария - " + Repeat("Ж", 120) + ".mp3"},
        {"the same fits in UTF-16 units",
         {"Ария", zh260, true, "", ".mp3"},
         kExfat,
         "Ария - " + zh260 + ".mp3"},
        {"no space left at the cut",
         {std::string(200, 'a'), std::string(47, 'b') + " " + std::string(20, 'c'), true, "",
          ".mp3"},
         kLinux,
         std::string(200, 'a') + " - " + std::string(47, 'b') + ".mp3"},
        {"a combining mark goes with its letter",
         {std::string(200, 'a'), std::string(47, 'b') + "e\xCC\x81" + "f", true, "", ".mp3"},
         kLinux,
         std::string(200, 'a') + " - " + std::string(47, 'b') + ".mp3"},
        {"an artist too long: both keep about half",
         {std::string(300, 'a'), "Song", true, "", ".mp3"},
         kLinux,
         std::string(124, 'a') + " - Song.mp3"},
        {"one part",
         {std::string(300, 'a'), "", false, "", ".mp3"},
         kLinux,
         std::string(251, 'a') + ".mp3"},
        {"the number is kept",
         {"Ария", zh260, true, " (2)", ".mp3"},
         kLinux,
         "Ария - " + Repeat("Ж", 118) + " (2).mp3"},
        {"an extension too long alone: as it is",
         {"a", "b", true, "", "." + std::string(300, 'x')},
         kLinux,
         "a - b." + std::string(300, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        bool shortened = false;
        const std::string name = ComposeName(c.parts, c.rules, true, shortened);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(shortened, name != c.parts.Joined());
        // The second condition is for the extension of 301 bytes: no cut of the parts could make
        // that name fit, so it comes back whole and over the limit, with `shortened` false.
        EXPECT_TRUE(platform::NameLength(c.rules, name) <= platform::kMaxNameLength ||
                    name == c.parts.Joined());
        // Without the option nothing is cut.
        bool untouched = false;
        // With the option off even the names over the limit come back whole; finding them too long
        // is left to the caller.
        EXPECT_EQ(ComposeName(c.parts, c.rules, false, untouched), c.parts.Joined());
        EXPECT_FALSE(untouched);
    }
}

TEST(NameFromTags, WithTheNameOptions) {
    NameOptions skip;
    skip.skipEmpty = true;
    NameOptions replace;
    replace.replace = true;
    const struct {
        const char* artist;
        const char* title;
        // Some rows bind this to a temporary NameOptions{}. Brace initialization of an aggregate
        // keeps that temporary alive as long as the table; if the struct got a constructor, the
        // reference would dangle.
        const NameOptions& options;
        std::string name;  // empty: refused
    } cases[] = {
        {"", "Интро", skip, "Интро.mp3"},
        {"Сплин", "", skip, "Сплин.mp3"},
        {"", "Интро", NameOptions{}, " - Интро.mp3"},
        {"AC/DC", "Thunderstruck", replace, "AC-DC - Thunderstruck.mp3"},
        {"AC/DC", "Thunderstruck", NameOptions{}, ""},
        // The other refusals hold with every option.
        {".hidden", "", skip, platform::LeadingDotHidesFile() ? "" : ".hidden.mp3"},
        {"Band\x1B[31m", "Song", replace, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.artist) + " / " + c.title);
        const TagName name = NameFromTags(c.artist, c.title, "mp3", "a.mp3", c.options, kLinux);
        // A refusal is compared as an empty string, so a row tells that a name is refused but not
        // for which reason.
        EXPECT_EQ(name.ok() ? name.name : "", c.name);
    }
}

// Whether a name is free, as the dry run judges it: held by another entry,
// never by the file itself, also in another letter case where that folds.
TEST(SimulatedFolder, TellsWhetherANameIsTaken) {
    TempFolder dir;
    // "sub" stands for a subfolder: the list holds bare names, and any of them can take a name,
    // not only the files of the run.
    SimulatedFolder folding({"a.mp3", "B.mp3", "sub"}, kExfat);
    folding.Load(dir.path(), {});
    // A change of letter case only must stay possible: where case folds, "A.mp3" finds the entry
    // "a.mp3", which is the file being renamed itself.
    EXPECT_FALSE(folding.NameTaken(dir / "a.mp3", dir / "A.mp3"));
    EXPECT_FALSE(folding.NameTaken(dir / "a.mp3", dir / "a.mp3"));
    EXPECT_TRUE(folding.NameTaken(dir / "a.mp3", dir / "b.mp3"));
    EXPECT_TRUE(folding.NameTaken(dir / "a.mp3", dir / "SUB"));
    EXPECT_FALSE(folding.NameTaken(dir / "a.mp3", dir / "c.mp3"));
    SimulatedFolder exact({"a.mp3", "B.mp3"}, kLinux);
    exact.Load(dir.path(), {});
    // The same question as with the folding rules, with the opposite answer: here "b.mp3" and
    // "B.mp3" are two names.
    EXPECT_FALSE(exact.NameTaken(dir / "a.mp3", dir / "b.mp3"));
    EXPECT_TRUE(exact.NameTaken(dir / "a.mp3", dir / "B.mp3"));
}

struct File {
    std::string name;
    std::string bytes;
};

// Equal tags give equal bytes, so the files of a scenario that share a tag can be told apart by
// name only, not by content.
std::string Tagged(const std::string& artist, const std::string& title) {
    return tagbytes::ArtistTitleV2(artist, title, 4, '\x03') + std::string(100, 'U');
}

// What became of each file: "old -> new (status; changes)".
std::vector<std::string> Lines(const RecordingView& view) {
    std::vector<std::string> lines;
    for (const FileOutcome& o : view.outcomes) {
        // A failed file still shows the name it was meant to get when the outcome carries one; "-"
        // stands for no name at all.
        std::string line = o.oldName + " -> " + o.newName.value_or("-") + " (" +
                           (o.status == FileOutcome::Status::Renamed     ? "renamed"
                            : o.status == FileOutcome::Status::Unchanged ? "unchanged"
                                                                         : "failed");
        // The order of these checks is part of the expected strings: a file with several changes
        // lists them in this order.
        if (o.changes.replaced) line += "; replace";
        if (o.changes.shortened) line += "; shorten";
        if (o.changes.numbered) line += "; number";
        if (o.changes.onePart) line += "; skip-empty";
        lines.push_back(line + ")");
    }
    return lines;
}

struct Scenario {
    const char* label;
    RunMode mode;
    NameOptions options;
    std::vector<File> files;
    std::vector<std::string> folders;  // subfolders standing in the way
    // In the order the run reports the files, which need not be that of `files`: "Shar (2).mp3" is
    // written last in its scenario and expected first.
    std::vector<std::string> outcomes;
};

// Four bools in a row: swapped arguments still compile, so check a call against this order.
NameOptions With(bool replace, bool shorten, bool number, bool skipEmpty) {
    NameOptions options;
    options.replace = replace;
    options.shorten = shorten;
    options.number = number;
    options.skipEmpty = skipEmpty;
    return options;
}

// Must stay above kScenarios, which copies it while being initialized: objects of one source file
// are initialized in the order of their definitions.
const std::string kLongTitle = Repeat("Ж", 130);

// A number is taken only if no entry holds it, whether it stood there before or was given during
// the run. With three equal tags the second file gets (2), and the third passes (2) and the folder
// at (3) to get (4). For "Щар.mp3", "Shar.mp3" was given just before and "Shar (2).mp3" was there
// already, so it gets (3).
const Scenario kScenarios[] = {
    {"equal tags numbered, a folder in the way",
     RunMode::FromTags,
     With(false, false, true, false),
     {{"1.mp3", Tagged("Сплин", "Романс")},
      {"2.mp3", Tagged("Сплин", "Романс")},
      {"3.mp3", Tagged("Сплин", "Романс")},
      {"Кино - Звезда.mp3", Tagged("Кино", "Звезда")}},
     {"Сплин - Романс (3).mp3"},
     {"1.mp3 -> Сплин - Романс.mp3 (renamed)", "2.mp3 -> Сплин - Романс (2).mp3 (renamed; number)",
      "3.mp3 -> Сплин - Романс (4).mp3 (renamed; number)",
      "Кино - Звезда.mp3 -> Кино - Звезда.mp3 (unchanged)"}},
    {"equal tags without the option",
     RunMode::FromTags,
     NameOptions{},
     {{"1.mp3", Tagged("Сплин", "Романс")}, {"2.mp3", Tagged("Сплин", "Романс")}},
     {},
     {"1.mp3 -> Сплин - Романс.mp3 (renamed)", "2.mp3 -> Сплин - Романс.mp3 (failed)"}},
    {"transliterations that meet, numbered",
     RunMode::Transliterate,
     With(false, false, true, false),
     {{"Шар.mp3", "1"}, {"Щар.mp3", "2"}, {"Shar (2).mp3", "3"}},
     {},
     {"Shar (2).mp3 -> Shar (2).mp3 (unchanged)", "Шар.mp3 -> Shar.mp3 (renamed)",
      "Щар.mp3 -> Shar (3).mp3 (renamed; number)"}},
    {"AC/DC, a missing artist, a missing title, a long title",
     RunMode::FromTags,
     With(true, true, true, true),
     {{"1.mp3", Tagged("AC/DC", "Thunderstruck")},
      {"2.mp3", Tagged("", "Интро")},
      {"3.mp3", Tagged("Сплин", "")},
      {"4.mp3", Tagged("Ария", kLongTitle)},
      {"5.mp3", Tagged("", "")}},
     {},
     {"1.mp3 -> AC-DC - Thunderstruck.mp3 (renamed; replace)",
      "2.mp3 -> Интро.mp3 (renamed; skip-empty)", "3.mp3 -> Сплин.mp3 (renamed; skip-empty)",
      // The reader takes 249 bytes of the title: 124 letters, cut to 120
      // where names count bytes; Windows counts 135 UTF-16 units.
#ifdef _WIN32
      "4.mp3 -> Ария - " + Repeat("Ж", 124) + ".mp3 (renamed)",
#else
      "4.mp3 -> Ария - " + Repeat("Ж", 120) + ".mp3 (renamed; shorten)",
#endif
      "5.mp3 -> 5.mp3 (unchanged)"}},
};

TEST(NameOptionsRun, DryRunAndRealRunAgreeFileByFile) {
    for (const Scenario& s : kScenarios) {
        SCOPED_TRACE(s.label);
        TempFolder dir;
        // The names the simulated folder starts from. A subfolder left out here would block its
        // name in the real run only, and the two runs would differ.
        std::vector<std::string> entries;
        for (const File& f : s.files) {
            dir.Write(f.name, f.bytes);
            entries.push_back(f.name);
        }
        for (const std::string& sub : s.folders) {
            std::filesystem::create_directory(quillow::test::FsPath(dir / sub));
            entries.push_back(sub);
        }
        RecordingView dryView;
        // By the folder's rules, as quillow-cli's dry run goes.
        SimulatedFolder simulated(entries, platform::FolderNamingRules(dir.path(), entries));
        // The dry run goes first, while the files still have the names in `entries`; the real run
        // renames them.
        Engine(dryView, simulated).RunBatch(dir.path(), "mp3", s.mode, s.options);
        RecordingView realView;
        DiskFolderAccess disk;
        Engine(realView, disk).RunBatch(dir.path(), "mp3", s.mode, s.options);
        // The real run is held against the table and the dry run against the real one, so a
        // failure of the second check alone points to the simulation.
        EXPECT_EQ(Lines(realView), s.outcomes);
        EXPECT_EQ(Lines(dryView), Lines(realView));
        // Every file is there once, none replaced.
        EXPECT_EQ(dir.Names().size(), entries.size());
    }
}

}  // namespace
