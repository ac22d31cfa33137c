// Tag texts that are unsafe as parts of a file name: the file either gets a
// visible name inside its folder, free of control characters (cut at a zero
// character), or keeps its old one with the error box; it never lands
// anywhere else.
#include <gtest/gtest.h>

#include <optional>

#include "engine/Engine.h"
#include "platform/HiddenNames.h"
#include "support/RecordingView.h"
#include "support/TempFolder.h"
#include "support/TagBytes.h"

using namespace quillow;
using quillow::test::RecordingView;
using quillow::test::TempFolder;

namespace {


struct Case {
    const char* what;
    bool inV1;  // ID3v1 record (zero bytes kept inside) or ID3v2.3 frames
    std::string artist, title;
    std::optional<std::string> name;  // none: the file keeps its name, with the box
};

// Where a leading "." hides a file, such a name is refused; elsewhere it is
// an ordinary name.
std::optional<std::string> UnlessHidden(const std::string& name) {
    if (platform::LeadingDotHidesFile()) return std::nullopt;
    return name;
}

const Case kCases[] = {
    {"separator in the artist", false, "AC/DC", "Song", std::nullopt},
    {"several artists written A/B", false, "Artist A/Artist B", "Song", std::nullopt},
    {"separator in the title", true, "Band", "a/b", std::nullopt},
    {"parent folder", false, "..", "../../escaped", std::nullopt},
    {"dot names", false, "..", ".", UnlessHidden(".. - ..mp3")},
    {"leading dots in the artist", false, "...And You Will Know Us", "Song",
     UnlessHidden("...And You Will Know Us - Song.mp3")},
    {"leading dot in the ID3v1 artist", true, ".Band", "Song", UnlessHidden(".Band - Song.mp3")},
    {"dot inside stays", false, "A.B.", "C.", "A.B. - C..mp3"},
    {"line feed", false, "Band", "Line\nbreak", std::nullopt},
    {"tab", true, "Ba\tnd", "Song", std::nullopt},
    {"escape sequence", false, "a\x1b[31mb", "Song", std::nullopt},
    {"delete", true, "Band", "So\x7fng", std::nullopt},
    {"U+0001", false,
     "a\x01"
     "b",
     "Song", std::nullopt},
    {"C1 from the ID3v1 byte 0x98", true, "Band", "So\x98ng", std::nullopt},
    {"C1 from an ID3v2 byte 0x98", false, "Ba\x98nd", "Song", std::nullopt},
    {"name over 255 bytes", false, std::string(10, 'a'), std::string(249, 'x'), std::nullopt},
    {"name of exactly 255 bytes", false, std::string(3, 'a'), std::string(245, 'x'),
     "aaa - " + std::string(245, 'x') + ".mp3"},
    {"zero byte in the title", true, "Band", std::string("Abc\0def", 7), "Band - Abc.mp3"},
    {"zero byte before a separator", true, std::string("Band\0/../x", 10), "T", "Band - T.mp3"},
    {"zero byte before a control character", false, std::string("Band\0\n", 6), "T",
     "Band - T.mp3"},
    {"zero byte first", true, "Band", std::string("\0/x", 3), "Band - .mp3"},
};

TEST(UnsafeTagText, NameStaysInTheFolderOrTheFileKeepsItsNameWithTheBox) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const std::string content =
            c.inV1 ? "audio" + tagbytes::ArtistTitleV1(c.artist, c.title)
                   : tagbytes::ArtistTitleV2(c.artist, c.title) + "audio";
        dir.Write("old.mp3", content);
        RecordingView view;
        DiskFolderAccess disk;
        Engine(view, disk).RunBatch(dir.path(), "mp3", RunMode::FromTags);

        const std::string now = c.name.value_or("old.mp3");
        EXPECT_EQ(dir.Names(), std::set<std::string>{now});
        EXPECT_EQ(dir.Read(now), content);
        EXPECT_EQ(view.errors.size(), c.name ? 0u : 1u);
    }
}

}  // namespace
