// Renaming from tags on real files: the decision table, the question, and
// the names that must not be built.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "engine/Engine.h"
#include "platform/DeviceNames.h"
#include "platform/HiddenNames.h"
#include "support/CharacterClasses.h"
#include "support/RecordingView.h"
#include "support/TempFolder.h"
#include "support/TagBytes.h"

using namespace quillow;
using quillow::test::RecordingView;
using quillow::test::TempFolder;

namespace {

// "Ветер" and "Песня" in windows-1251, as tags carry them.
const std::string kVeter = "\xC2\xE5\xF2\xE5\xF0";
const std::string kPesnya = "\xCF\xE5\xF1\xED\xFF";

using tagbytes::ArtistTitleV1;
using tagbytes::ArtistTitleV2;

// The ID3v2 bytes go first and the ID3v1 bytes last, where readers look for them. The 300 filler
// bytes outnumber the 128 of an ID3v1 tag, so without one the end of the file holds only filler
// and no part of the ID3v2 tag. The arguments are v2, then v1, the reverse of the columns in the
// decision table.
std::string File(const std::optional<std::string>& v2, const std::optional<std::string>& v1) {
    return v2.value_or("") + std::string(300, 'a') + v1.value_or("");
}

// Members are built in the order they are declared, and engine is built from view and disk, so it
// has to stay below them. Each TagRun has its own folder and view, so nothing recorded in one run
// leaks into another.
struct TagRun {
    TempFolder dir;
    RecordingView view;
    DiskFolderAccess disk;
    Engine engine{view, disk};
    void Run(const std::string& ext = "mp3") {
        engine.RunBatch(dir.path(), ext, RunMode::FromTags);
    }
};

}  // namespace

TEST(RenameFromTags, DecisionTable) {
    // The second column is ID3v1 and the third ID3v2. One file goes into the folder, so newName is
    // also the whole expected listing.
    struct Case {
        const char* what;
        std::optional<std::string> v1, v2;
        // An empty queue stands for a question closed without a choice. The ID3v2 texts are used
        // then, which is why "Song" against "song" ends as "Band - song.mp3". Answer 1 takes the
        // ID3v1 texts, answer 2 the ID3v2 ones.
        std::deque<int> answers;
        const char* newName;
        int questions;
    } cases[] = {
        {"only ID3v1, not transliterated", ArtistTitleV1(kVeter, kPesnya), {}, {}, "Ветер - Песня.mp3", 0},
        {"only ID3v2", {}, ArtistTitleV2("Band", "Song"), {}, "Band - Song.mp3", 0},
        {"both equal: ID3v1, no question",
         ArtistTitleV1("Band", "Song"),
         ArtistTitleV2("Band", "Song"),
         {},
         "Band - Song.mp3",
         0},
        {"differ in case: asked, closed untouched",
         ArtistTitleV1("Band", "Song"),
         ArtistTitleV2("Band", "song"),
         {},
         "Band - song.mp3",
         1},
        {"differ: answered 1", ArtistTitleV1("One", "Song"), ArtistTitleV2("Two", "Song"), {1}, "One - Song.mp3", 1},
        {"differ: answered 2", ArtistTitleV1("One", "Song"), ArtistTitleV2("Two", "Song"), {2}, "Two - Song.mp3", 1},
        {"no tag: name kept", {}, {}, {}, "old.mp3", 0},
        {"empty ID3v1 counts as absent", ArtistTitleV1("", ""), ArtistTitleV2("Band", "Song"), {}, "Band - Song.mp3", 0},
        {"empty tags everywhere: name kept", ArtistTitleV1("", ""), ArtistTitleV2("", ""), {}, "old.mp3", 0},
        {"unknown major version: present but empty, so absent",
         ArtistTitleV1("Band", "Song"),
         ArtistTitleV2("X", "Y", 9),
         {},
         "Band - Song.mp3",
         0},
        {"title cut at its zero character, extension kept",
         ArtistTitleV1("Band", std::string("Abc\0def", 7)),
         {},
         {},
         "Band - Abc.mp3",
         0},
        {"texts equal up to a zero character: the same name, no question",
         ArtistTitleV1("Band", "Song"),
         ArtistTitleV2("Band", std::string("Song\0junk", 9)),
         {},
         "Band - Song.mp3",
         0},
        {"UTF-16 artist decoded", {}, std::string(), {}, "AB - T.mp3", 0},
        {"full 30-byte ID3v1 title",
         ArtistTitleV1("A", std::string(30, 'x')),
         {},
         {},
         "A - xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.mp3",
         0},
    };
    // The UTF-16 row: encoding 1, byte-order mark FF FE, "AB", terminator.
    const std::string utf16 = std::string(
        "\x01\xFF\xFE"
        "A\0B\0\0\0",
        9);
    // Length 9 is 1 encoding byte, 2 for the mark, 4 for "AB" and 2 for the terminator. Without
    // the explicit lengths the literals would end at their first zero: the artist right after "A",
    // and the title, whose zero comes first as its encoding byte, would be empty.
    const std::string frames =
        tagbytes::FrameV3("TPE1", 9, utf16) + tagbytes::FrameV3("TIT2", 2, std::string("\0T", 2));
    // Index 12 is the "UTF-16 artist decoded" row, which holds an empty string until here. A row
    // added or removed above it shifts the index, and the tag would land in another case.
    cases[12].v2 = tagbytes::V2HeaderFor(3, 0, static_cast<std::uint32_t>(frames.size())) + frames;

    for (const auto& c : cases) {
        TagRun run;
        run.dir.Write("old.mp3", File(c.v2, c.v1));
        // The answers have to be queued before Run, because the question is asked and answered
        // inside it.
        run.view.answers = c.answers;
        run.Run();
        // Comparing the whole listing also shows that "old.mp3" is gone after a rename and that
        // nothing else was left behind.
        EXPECT_EQ(run.dir.Names(), std::set<std::string>{c.newName}) << c.what;
        EXPECT_EQ(static_cast<int>(run.view.questions.size()), c.questions) << c.what;
        EXPECT_TRUE(run.view.errors.empty()) << c.what;
    }
}

TEST(RenameFromTags, QuestionGetsTheFileNameAndAllFourTextsInOrder) {
    TagRun run;
    // All four texts differ, so swapping any two of them would show. The Cyrillic ones go in as
    // windows-1251 and are expected back as UTF-8, from either kind of tag. The question lists the
    // ID3v1 pair first, although File takes the ID3v2 bytes first.
    run.dir.Write("трек.mp3", File(ArtistTitleV2(kVeter, "Two"), ArtistTitleV1("One", kPesnya)));
    run.Run();
    // An assertion that ends the test, since questions[0] must not be read from an empty list.
    ASSERT_EQ(run.view.questions.size(), 1u);
    EXPECT_EQ(run.view.questions[0],
              (std::vector<std::string>{"трек.mp3", "One", "Песня", "Ветер", "Two"}));
}

TEST(RenameFromTags, RunExtensionEndsTheName) {
    TagRun run;
    run.dir.Write("a.mp3", File({}, ArtistTitleV1("Band", "Song")));
    // "MP3" has to select "a.mp3" in spite of the letter case. The new name then takes the
    // extension as the run spells it, not as the file had it.
    run.Run("MP3");
    EXPECT_EQ(run.dir.Names(), std::set<std::string>{"Band - Song.MP3"});
}

TEST(RenameFromTags, SameTagsTwiceTheSecondKeepsItsNameAndIsReported) {
    TagRun run;
    // One file carries the texts in ID3v1 and the other in ID3v2, so the clash is between the
    // finished names. "1.mp3" is handled first and gets the name; "2.mp3" then finds it taken.
    run.dir.Write("1.mp3", File({}, ArtistTitleV1("Band", "Song")));
    run.dir.Write("2.mp3", File(ArtistTitleV2("Band", "Song"), {}));
    run.Run();
    EXPECT_EQ(run.dir.Names(), (std::set<std::string>{"Band - Song.mp3", "2.mp3"}));
    EXPECT_EQ(run.view.errors, std::vector<std::string>{"2.mp3 - ошибка переименования файла."});
}

TEST(RenameFromTags, TextWithASeparatorNeverMovesTheFileOutOfItsFolder) {
    TagRun run;
    // The folder has to exist: "sub/in - x.mp3" is then a path that a rename could reach, so a
    // file that stays put is not explained by a missing folder.
    std::filesystem::create_directory(run.dir / "sub");
    run.dir.Write("a.mp3", File({}, ArtistTitleV1("../up", "x")));
    run.dir.Write("b.mp3", File({}, ArtistTitleV1("sub/in", "x")));
    run.Run();
    EXPECT_EQ(run.dir.Names(), (std::set<std::string>{"a.mp3", "b.mp3", "sub"}));
    EXPECT_TRUE(std::filesystem::is_empty(run.dir / "sub"));
    // "../up - x.mp3" would resolve to the parent of the temporary folder, which Names() does not
    // list, so it is looked for separately.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(run.dir.path()).parent_path() /
                                         "up - x.mp3"));
    EXPECT_EQ(run.view.errors, (std::vector<std::string>{"a.mp3 - ошибка переименования файла.",
                                                         "b.mp3 - ошибка переименования файла."}));
}

TEST(RenameFromTags, PatternAsTheRunsExtensionKeepsEachFilesOwnExtension) {
    TagRun run;
    run.dir.Write("a.mp3", File({}, ArtistTitleV1("Band", "One")));
    run.dir.Write("b.flac", File({}, ArtistTitleV1("Band", "Two")));
    // Only what follows the last dot is kept, in its own letter case: "c.tar.Gz" contributes "Gz"
    // and loses "tar".
    run.dir.Write("c.tar.Gz", File({}, ArtistTitleV1("Band", "Three")));
    run.Run("*");
    EXPECT_EQ(run.dir.Names(),
              (std::set<std::string>{"Band - One.mp3", "Band - Two.flac", "Band - Three.Gz"}));
    EXPECT_TRUE(run.view.errors.empty());
}

TEST(NameFromTags, ExtensionIsTheRunsUnlessItHoldsAPattern) {
    const struct {
        const char* runExtension;
        const char* oldName;
        const char* name;
    } cases[] = {
        {"mp3", "a.flac", "A - T.mp3"}, {"MP3", "a.mp3", "A - T.MP3"},
        {"", "a.mp3", "A - T."},        {"*", "a.mp3", "A - T.mp3"},
        {"m?3", "a.MP3", "A - T.MP3"},  {"*.*", "a.tar.gz", "A - T.gz"},
        {"*", "noextension", "A - T"},  {"?", "trailing.", "A - T."},
    };
    for (const auto& c : cases) {
        // A run extension without "*" or "?" is used as it stands, even when empty: "" gives "A -
        // T." with the dot. With a pattern the old name decides: "a.tar.gz" gives ".gz",
        // "noextension" adds no dot, and "trailing." keeps its bare dot.
        const TagName name = NameFromTags("A", "T", c.runExtension, c.oldName);
        ASSERT_TRUE(name.ok()) << c.runExtension << " " << c.oldName;
        EXPECT_EQ(name.name, c.name) << c.runExtension << " " << c.oldName;
    }
}

#ifdef __linux__
// While the tag question waits for the user, no opening of ours holds the
// file (on Windows it would keep other programs from renaming or deleting it).
TEST(RenameFromTags, FileIsNotHeldOpenDuringTheQuestion) {
    // Inspects the process's own descriptors from inside the question, while the engine is waiting
    // for the answer, then passes the call on so that it is still recorded and answered.
    struct OpenCountingView : RecordingView {
        std::string path;
        // Stays -1 if the question is never asked, so the final comparison with 0 fails in that
        // case too, not only when the file is held open.
        int heldDuringQuestion = -1;
        int AskTagVersion(const std::string& fileName, const std::string& artist1,
                          const std::string& title1, const std::string& artist2,
                          const std::string& title2, const TagRoles& roles) override {
            heldDuringQuestion = 0;
            for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
                // A descriptor may close while the folder is being walked. With an error code,
                // read_symlink returns an empty path instead of throwing, and that does not match.
                std::error_code error;
                if (std::filesystem::read_symlink(fd.path(), error) == path) ++heldDuringQuestion;
            }
            return RecordingView::AskTagVersion(fileName, artist1, title1, artist2, title2, roles);
        }
    };
    TempFolder dir;
    dir.Write("a.mp3", File(ArtistTitleV2("Band", "Song"), ArtistTitleV1("Other", "Song")));
    OpenCountingView view;
    // Compared with the link text from /proc, which is absolute and has symbolic links resolved,
    // so this path must be spelled the same way to match.
    view.path = dir.path() + "/a.mp3";
    DiskFolderAccess disk;
    Engine engine(view, disk);
    // Set before RunBatch, so that the check also covers a run with this read-ahead setting.
    engine.SetReadAheadStart(platform::ReadAhead::Start::Always);
    engine.RunBatch(dir.path(), "mp3", RunMode::FromTags);
    EXPECT_EQ(view.heldDuringQuestion, 0);
    // No answer is queued, so the ID3v2 artist "Band" wins over the ID3v1 artist "Other".
    EXPECT_EQ(dir.Names(), std::set<std::string>{"Band - Song.mp3"});
}
#endif

TEST(NameFromTags, RefusalsNameTheirReason) {
    // The title and the run's extension are fixed, so the result depends on the artist and, for a
    // leading dot, on the old name. An empty result means that the name is accepted.
    const auto refusal = [](const std::string& artist, const std::string& oldName = "a.mp3") {
        return NameFromTags(artist, "T", "mp3", oldName).refusal;
    };
    EXPECT_EQ(refusal("A/B"), NameRefusal::Separator);
    EXPECT_EQ(refusal("A\nB"), NameRefusal::ControlCharacter);
    // The literal is split because a hex escape swallows every hex digit after it, here the "1".
    // Both this character and U+00A0 below start with byte C2, so the decision has to rest on the
    // decoded character.
    EXPECT_EQ(refusal("A\xC2\x9B" "1mB"), NameRefusal::ControlCharacter);  // C1 CSI
    EXPECT_EQ(refusal("A\xC2\xA0" "B"), std::nullopt);                    // U+00A0 is printable
    // Windows hands "NUL.x - T.mp3" to a device and reads ":" as a stream.
    const auto onWindows = [](NameRefusal reason) {
        // Where device names are not reserved the same texts must be accepted, so the rows are
        // still checked there, with an empty result expected.
        return platform::DeviceNamesReserved() ? std::optional(reason) : std::nullopt;
    };
    EXPECT_EQ(refusal("nul.x"), onWindows(NameRefusal::DeviceName));
    EXPECT_EQ(refusal("Время: ночь"), onWindows(NameRefusal::Colon));
    EXPECT_EQ(refusal("/\n"), NameRefusal::Separator);  // the separator is the graver fault
    EXPECT_EQ(refusal("A"), std::nullopt);
    EXPECT_EQ(refusal(".A"),
              platform::LeadingDotHidesFile() ? std::optional(NameRefusal::Hidden) : std::nullopt);
    // A file hidden already does not vanish by keeping a leading dot.
    EXPECT_EQ(refusal(".A", ".a.mp3"), std::nullopt);
}

// A name that would read as another ("Ария" U+202E "3pm.exe" shows the end
// reversed) is refused for its own reason, one row per class of character,
// in the artist or the title; what only a terminal escapes stays in a name.
TEST(NameFromTags, InvisibleCharactersAreRefused) {
    for (const test::CharacterClass& c : test::kCharacterClasses) {
        // The character stands between two letters, so a refusal does not hinge on it being first
        // or last.
        const std::string inside = "A" + test::Utf8Of(c.code) + "B";
        const std::optional<NameRefusal> expected =
            c.refused ? std::optional(NameRefusal::InvisibleCharacter) : std::nullopt;
        EXPECT_EQ(NameFromTags(inside, "T", "mp3", "a.mp3").refusal, expected) << c.what;
        EXPECT_EQ(NameFromTags("A", inside, "mp3", "a.mp3").refusal, expected) << c.what;
    }
    // The graver faults are named first.
    EXPECT_EQ(NameFromTags("A/\u202E", "T", "mp3", "a.mp3").refusal, NameRefusal::Separator);
    // Together with the check above, this fixes the order in which reasons are named: separator,
    // control character, invisible character.
    EXPECT_EQ(NameFromTags("A\t\u202E", "T", "mp3", "a.mp3").refusal,
              NameRefusal::ControlCharacter);
    // --replace changes what a file system refuses, not what would mislead.
    NameOptions replace;
    // With replacement on, "/" no longer causes a refusal; otherwise Separator would be named
    // here, as it was for the slash above. U+2066 is still refused.
    replace.replace = true;
    EXPECT_EQ(NameFromTags("AC/DC\u2066", "T", "mp3", "a.mp3", replace).refusal,
              NameRefusal::InvisibleCharacter);
}

// "Ъ.mp3" transliterates to ".mp3" and a tag artist may begin with dots: where
// that hides a file, the rename is not attempted and the file gets its box;
// elsewhere the name is an ordinary one.
TEST(HiddenNames, LeadingDotIsRefusedOnlyWhereItHidesTheFile) {
    const bool hides = platform::LeadingDotHidesFile();
    TagRun run;
    run.dir.Write("Ъ.mp3", "hard sign");
    // Runs before "b.mp3" is written, so "Ъ.mp3" is the only file it can meet.
    run.engine.RunBatch(run.dir.path(), "mp3", RunMode::Transliterate);
    run.dir.Write("b.mp3", File({}, ArtistTitleV1("...And You Will Know Us", "Song")));
    // Where a dot hides files, "Ъ.mp3" is still in the folder for this run, but it has no tag and
    // keeps its name without a second box. Both runs report to the same view, hence one error for
    // each file.
    run.Run();
    if (hides) {
        EXPECT_EQ(run.dir.Names(), (std::set<std::string>{"Ъ.mp3", "b.mp3"}));
        EXPECT_EQ(run.view.errors,
                  (std::vector<std::string>{"Ъ.mp3 - ошибка переименования файла.",
                                            "b.mp3 - ошибка переименования файла."}));
    } else {
        EXPECT_EQ(run.dir.Names(),
                  (std::set<std::string>{".mp3", "...And You Will Know Us - Song.mp3"}));
        EXPECT_TRUE(run.view.errors.empty());
    }
}

// mutagen writes two ID3v2.3 artists as "Ветер/Гроза": such a file keeps its
// name with the box; the 2.4 form (values separated by a zero) names it.
TEST(RenameFromTags, SeveralArtistsAsTaggersWriteThem) {
    TagRun run;
    for (const char* fixture :
         {"mutagen-v23-utf16-two-artists.mp3", "mutagen-v24-utf8-two-artists.mp3"}) {
        // The fixtures are copied because the run renames files in place. QUILLOW_TAG_FIXTURES has
        // to be defined by the build as the path of their folder.
        std::filesystem::copy_file(std::filesystem::path(QUILLOW_TAG_FIXTURES) / fixture,
                                   std::filesystem::path(run.dir.path()) / fixture);
    }
    run.Run();
    // The "/" between the 2.3 artists is refused like any separator. In the 2.4 file the text ends
    // at the zero, so the first artist alone, "Ветер", goes into the name.
    EXPECT_EQ(run.dir.Names(),
              (std::set<std::string>{"mutagen-v23-utf16-two-artists.mp3", "Ветер - Песня.mp3"}));
    EXPECT_EQ(run.view.errors,
              std::vector<std::string>{
                  "mutagen-v23-utf16-two-artists.mp3 - ошибка переименования файла."});
}
