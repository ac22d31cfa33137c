// Files tagged by third-party taggers (see tests/data/README.md): each must
// give the title and the artist the tagger was told to write.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "support/TagBytes.h"
#include "tags/ID3v1.h"
#include "tags/ID3v2.h"

namespace {

// The reader as a run calls it, 8-bit texts read by the default rule.
quillow::tags::TagTexts ReadV1(const quillow::platform::ByteSource& bytes) {
    return quillow::tags::ReadId3v1(bytes);
}
quillow::tags::TagTexts ReadV2(const quillow::platform::ByteSource& bytes) {
    return quillow::tags::ReadId3v2(bytes);
}

// When v1 or v2 is false the two texts beside it are empty, since the reader must then give none.
// All texts are UTF-8 and compared byte for byte.
struct Fixture {
    const char* file;
    bool v1;  // carries an ID3v1 record
    const char* v1Title;
    const char* v1Artist;
    bool v2;  // carries an ID3v2 tag
    const char* v2Title;
    const char* v2Artist;
};

// Must stay in the namespace of Fixture: googletest finds it by argument-dependent lookup and
// would otherwise print the struct's raw bytes.
void PrintTo(const Fixture& f, std::ostream* os) { *os << f.file; }

// In eyed3-v1-and-v23.mp3 the two tags hold different texts, Old Song and New Song, so a text
// taken from the wrong tag fails the test.
const Fixture kFixtures[] = {
    {"eyed3-v23-utf16.mp3", false, "", "", true, "Песня", "Ветер"},
    {"eyed3-v24-utf8.mp3", false, "", "", true, "Гроза", "Ёлка и Ко"},
    {"eyed3-v24-utf16be.mp3", false, "", "", true, "Night Song", "Ветер"},
    {"eyed3-v23-picture-first.mp3", false, "", "", true, "Песня", "Ветер"},
    {"eyed3-v1-and-v23.mp3", true, "Old Song", "Old Band", true, "New Song", "New Band"},
    {"mid3v2-v24.mp3", false, "", "", true, "Песня", "Ветер"},
    {"mid3v2-v24-picture.mp3", false, "", "", true, "Picture Song", "Ветер"},
    // Two artists: 2.3 has no multiple values, so the tagger joins them.
    {"mutagen-v23-utf16-two-artists.mp3", false, "", "", true, "Песня", "Ветер/Гроза"},
    {"mutagen-v24-utf8-two-artists.mp3", false, "", "", true, "Песня", "Ветер"},
    {"mutagen-v23-latin1-with-v1.mp3", true, "Song Title", "Band", true, "Song Title", "Band"},
    {"id3v2-cp1251.mp3", true, "Песня", "Ветер", true, "Песня", "Ветер"},
    {"id3v2-v1-only.mp3", true, "Song", "Band", false, "", ""},
};

class TaggerFixtures : public tagbytes::TempDirTest,
                       public ::testing::WithParamInterface<Fixture> {};

TEST_P(TaggerFixtures, ReadAsWritten) {
    const Fixture& f = GetParam();
    const std::string path = PathOf(f.file);
    std::filesystem::copy_file(std::filesystem::path(QUILLOW_TAG_FIXTURES) / f.file, path);

    const quillow::tags::TagTexts v1 = tagbytes::ReadFile(ReadV1, path);
    EXPECT_EQ(v1.present, f.v1);
    EXPECT_EQ(v1.title, f.v1Title);
    EXPECT_EQ(v1.artist, f.v1Artist);

    const quillow::tags::TagTexts v2 = tagbytes::ReadFile(ReadV2, path);
    EXPECT_EQ(v2.present, f.v2);
    EXPECT_EQ(v2.title, f.v2Title);
    EXPECT_EQ(v2.artist, f.v2Artist);
}

// Test names may hold only letters, digits and underscores: eyed3-v24-utf8.mp3 becomes
// eyed3_v24_utf8. File names must still differ after this change.
std::string FixtureName(const ::testing::TestParamInfo<Fixture>& info) {
    std::string name;
    // The cast below matters where char is signed: isalnum is undefined for negative values.
    for (const char* c = info.param.file; *c && *c != '.'; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Tags, TaggerFixtures, ::testing::ValuesIn(kFixtures), FixtureName);

}  // namespace
