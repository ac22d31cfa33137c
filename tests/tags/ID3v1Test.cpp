/*
 * Checks that an ID3v1 record counts only as the last 128 bytes of a file, and that its title and
 * artist come out as trimmed UTF-8. Small builders make the record bytes, the table pairs whole
 * files with the expected result, and one test reads each file from disk and again from memory.
 * The POSIX-only tests add paths that are no regular file and a record beyond 4 GiB. The strings
 * and the table are initialised in the order written, so kAudio has to stay above kCases.
 */
#include "tags/ID3v1.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <string>

#include "support/TagBytes.h"

using namespace std::string_literals;
using tagbytes::V1Record;

namespace {

// The reader as a run calls it, 8-bit texts read by the default rule.
quillow::tags::TagTexts ReadV1(const quillow::platform::ByteSource& bytes) {
    return quillow::tags::ReadId3v1(bytes);
}

// The texts are compared even where `present` is false, so a refused file must leave both empty.
struct V1Case {
    const char* name;
    std::string file;  // the whole file
    bool present;
    std::string title;   // UTF-8
    std::string artist;  // UTF-8
};

// Names the case in test names and failure messages.
void PrintTo(const V1Case& c, std::ostream* os) { *os << c.name; }
std::string CaseName(const ::testing::TestParamInfo<V1Case>& param) { return param.param.name; }

V1Record Rec(std::string title, std::string artist) {
    V1Record r;
    r.title = std::move(title);
    r.artist = std::move(artist);
    return r;
}

V1Record Filled(std::string title, char fill) {
    V1Record r = Rec(std::move(title), "Band");
    r.fill = fill;
    return r;
}

V1Record WithId(std::string id) {
    V1Record r = Rec("Song", "Band");
    r.id = std::move(id);
    return r;
}

// In the 1.1 form a zero and the track number take the last two bytes of the comment field. Title
// and artist keep their places, so these rows expect the same texts as a record without a track.
V1Record Track(std::string title, std::string artist, int track, std::string comment) {
    V1Record r = Rec(std::move(title), std::move(artist));
    r.track = track;
    r.comment = std::move(comment);
    return r;
}

const std::string kAudio(1000, '\xFF');

// A text is cut at its first zero and only then trimmed at the end: "Ab \0cd" becomes "Ab ", then
// "Ab". The full fields hold 30 characters with no zero after them, so the reader has to stop at
// the field's width.
const V1Case kCases[] = {
    {"WholeFileIsTheRecord", Rec("Song", "Band").Bytes(), true, "Song", "Band"},
    {"RecordAfterAudio", kAudio + Rec("Song", "Band").Bytes(), true, "Song", "Band"},
    {"Empty", "", false, "", ""},
    {"OneByteShort", Rec("Song", "Band").Bytes().substr(1), false, "", ""},
    {"NineBytes", "TAGSongXY", false, "", ""},
    {"LowerCaseId", WithId("tag").Bytes(), false, "", ""},
    {"IdElsewhere", Rec("Song", "Band").Bytes() + kAudio, false, "", ""},
    {"TrailingZeros", Rec("Abcd", "Band").Bytes(), true, "Abcd", "Band"},
    {"TrailingSpaces", Filled("Abcd", ' ').Bytes(), true, "Abcd", "Band"},
    {"AllSpaces", Filled("", ' ').Bytes(), true, "", "Band"},
    {"AllZeros", Filled("", '\0').Bytes(), true, "", "Band"},
    {"TrailingControlsGo", Rec("Ab \t\x1F\r\n", "Band").Bytes(), true, "Ab", "Band"},
    {"LeadingSpaceStays", Rec(" Abc", "  Band").Bytes(), true, " Abc", "  Band"},
    {"CutAtTheFirstZero", Rec("Ab\0cd"s, "Band").Bytes(), true, "Ab", "Band"},
    {"TrimmedAfterTheCut", Rec("Ab \0cd"s, "Band\t\0x"s).Bytes(), true, "Ab", "Band"},
    {"FullField", Rec("abcdefghijklmnopqrstuvwxyz0123", "ABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%").Bytes(),
     true, "abcdefghijklmnopqrstuvwxyz0123", "ABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%"},
    {"Cyrillic1251", Rec("\xCF\xE5\xF1\xED\xFF", "\xC2\xE5\xF2\xE5\xF0").Bytes(), true,
     "Песня", "Ветер"},
    {"NoBreakSpaceStays", Rec("A\xA0", "\xFF").Bytes(), true, "A\u00A0", "я"},
    {"Form11WithTrack", Track("Song", "Band", 7, "Comment").Bytes(), true, "Song", "Band"},
    {"Form11TrackZeroIs10", Track("Song", "Band", 0, "").Bytes(), true, "Song", "Band"},
};

// TempDirTest supplies the test base class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class V1Table : public tagbytes::TempDirTest, public ::testing::WithParamInterface<V1Case> {};

TEST_P(V1Table, Reads) {
    const V1Case& c = GetParam();
    // Through a file, and the same from memory.
    const quillow::tags::TagTexts tag = tagbytes::ReadFile(ReadV1, WriteFile("a.mp3", c.file));
    EXPECT_EQ(tag.present, c.present);
    EXPECT_EQ(tag.title, c.title);
    EXPECT_EQ(tag.artist, c.artist);
    const quillow::tags::TagTexts inMemory =
        quillow::tags::ReadId3v1(quillow::platform::MemorySource(c.file));
    EXPECT_EQ(inMemory.present, c.present);
    EXPECT_EQ(inMemory.title, c.title);
    EXPECT_EQ(inMemory.artist, c.artist);
}

// CaseName makes the row's name part of the test name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(ID3v1, V1Table, ::testing::ValuesIn(kCases), CaseName);

class V1File : public tagbytes::TempDirTest {};

// FIFOs, mkdir modes and ftruncate/pwrite are POSIX; the platform tests
// cover pipes, directories and 64-bit positions on Windows.
#ifndef _WIN32
TEST_F(V1File, FifoAndDirectoryAreRefusedWithoutBlocking) {
    // Nothing opens this FIFO for writing, so a plain blocking open for reading would hang the
    // test instead of failing it.
    const std::string fifo = PathOf("x.mp3");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(PathOf("d.mp3").c_str(), 0700), 0);
    EXPECT_FALSE(tagbytes::ReadFile(ReadV1, fifo).present);
    EXPECT_FALSE(tagbytes::ReadFile(ReadV1, PathOf("d.mp3")).present);
    EXPECT_FALSE(tagbytes::ReadFile(ReadV1, PathOf("missing.mp3")).present);
}

// A sparse file over 4 GiB: the record's offset needs all 64 bits.
TEST_F(V1File, RecordAtTheEndOfAFileOver4GiB) {
    const std::string path = PathOf("big.mp3");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // The length is 5368709127 and the record starts at 5368708999. Cut to 32 bits that offset
    // would be 1073741703, inside the hole, where only zeros are read.
    const off_t length = (off_t{5} << 30) + 7;
    const std::string record = Rec("Big", "Band").Bytes();
    const bool made = ::ftruncate(fd, length) == 0 &&
                      ::pwrite(fd, record.data(), record.size(), length - 128) == 128;
    ::close(fd);
    // A file system without sparse files or room for one skips the test; the descriptor is already
    // closed by then.
    if (!made) GTEST_SKIP() << "no sparse 5 GiB file here";
    const quillow::tags::TagTexts tag = tagbytes::ReadFile(ReadV1, path);
    EXPECT_TRUE(tag.present);
    EXPECT_EQ(tag.title, "Big");
    EXPECT_EQ(tag.artist, "Band");
}
#endif

}  // namespace
