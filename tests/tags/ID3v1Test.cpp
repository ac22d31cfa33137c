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

struct V1Case {
    const char* name;
    std::string file;  // the whole file
    bool result;
    bool exists;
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

V1Record Track(std::string title, std::string artist, int track, std::string comment) {
    V1Record r = Rec(std::move(title), std::move(artist));
    r.track = track;
    r.comment = std::move(comment);
    return r;
}

const std::string kAudio(1000, '\xFF');

const V1Case kCases[] = {
    {"WholeFileIsTheRecord", Rec("Song", "Band").Bytes(), true, true, "Song", "Band"},
    {"RecordAfterAudio", kAudio + Rec("Song", "Band").Bytes(), true, true, "Song", "Band"},
    {"Empty", "", false, false, "", ""},
    {"OneByteShort", Rec("Song", "Band").Bytes().substr(1), false, false, "", ""},
    {"NineBytes", "TAGSongXY", false, false, "", ""},
    {"LowerCaseId", WithId("tag").Bytes(), true, false, "", ""},
    {"IdElsewhere", Rec("Song", "Band").Bytes() + kAudio, true, false, "", ""},
    {"TrailingZeros", Rec("Abcd", "Band").Bytes(), true, true, "Abcd", "Band"},
    {"TrailingSpaces", Filled("Abcd", ' ').Bytes(), true, true, "Abcd", "Band"},
    {"AllSpaces", Filled("", ' ').Bytes(), true, true, "", "Band"},
    {"AllZeros", Filled("", '\0').Bytes(), true, true, "", "Band"},
    {"TrailingControlsGo", Rec("Ab \t\x1F\r\n", "Band").Bytes(), true, true, "Ab", "Band"},
    {"LeadingSpaceStays", Rec(" Abc", "  Band").Bytes(), true, true, " Abc", "  Band"},
    {"CutAtTheFirstZero", Rec("Ab\0cd"s, "Band").Bytes(), true, true, "Ab", "Band"},
    {"TrimmedAfterTheCut", Rec("Ab \0cd"s, "Band\t\0x"s).Bytes(), true, true, "Ab", "Band"},
    {"FullField", Rec("abcdefghijklmnopqrstuvwxyz0123", "ABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%").Bytes(),
     true, true, "abcdefghijklmnopqrstuvwxyz0123", "ABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%"},
    {"Cyrillic1251", Rec("\xCF\xE5\xF1\xED\xFF", "\xC2\xE5\xF2\xE5\xF0").Bytes(), true, true,
     "Песня", "Ветер"},
    {"NoBreakSpaceStays", Rec("A\xA0", "\xFF").Bytes(), true, true, "A\u00A0", "я"},
    {"Form11WithTrack", Track("Song", "Band", 7, "Comment").Bytes(), true, true, "Song", "Band"},
    {"Form11TrackZeroIs10", Track("Song", "Band", 0, "").Bytes(), true, true, "Song", "Band"},
};

class V1Table : public tagbytes::TempDirTest, public ::testing::WithParamInterface<V1Case> {};

TEST_P(V1Table, Reads) {
    const V1Case& c = GetParam();
    const std::string path = WriteFile("a.mp3", c.file);
    quillow::Id3v1Reader tag;
    EXPECT_EQ(tag.ReadFromFile(path), c.result);
    EXPECT_EQ(tag.Exists(), c.exists);
    EXPECT_EQ(tag.Title(), c.title);
    EXPECT_EQ(tag.Artist(), c.artist);
}

INSTANTIATE_TEST_SUITE_P(ID3v1, V1Table, ::testing::ValuesIn(kCases), CaseName);

class V1File : public tagbytes::TempDirTest {};

TEST_F(V1File, SecondReadStartsFromTheResetState) {
    const std::string tagged = WriteFile("a.mp3", Rec("Song", "Band").Bytes());
    const std::string plain = WriteFile("b.mp3", kAudio);
    quillow::Id3v1Reader tag;
    ASSERT_TRUE(tag.ReadFromFile(tagged));
    ASSERT_TRUE(tag.Exists());
    EXPECT_TRUE(tag.ReadFromFile(plain));
    EXPECT_FALSE(tag.Exists());
    EXPECT_EQ(tag.Title(), "");
    EXPECT_EQ(tag.Artist(), "");

    ASSERT_TRUE(tag.ReadFromFile(tagged));
    EXPECT_FALSE(tag.ReadFromFile(PathOf("missing.mp3")));
    EXPECT_FALSE(tag.Exists());
    EXPECT_EQ(tag.Title(), "");
}

// FIFOs, mkdir modes and ftruncate/pwrite are POSIX; the platform tests
// cover pipes, directories and 64-bit positions on Windows.
#ifndef _WIN32
TEST_F(V1File, FifoAndDirectoryAreRefusedWithoutBlocking) {
    const std::string fifo = PathOf("x.mp3");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(PathOf("d.mp3").c_str(), 0700), 0);
    quillow::Id3v1Reader tag;
    EXPECT_FALSE(tag.ReadFromFile(fifo));
    EXPECT_FALSE(tag.ReadFromFile(PathOf("d.mp3")));
    EXPECT_FALSE(tag.Exists());
}

// A sparse file over 4 GiB: the record's offset needs all 64 bits.
TEST_F(V1File, RecordAtTheEndOfAFileOver4GiB) {
    const std::string path = PathOf("big.mp3");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const off_t length = (off_t{5} << 30) + 7;
    const std::string record = Rec("Big", "Band").Bytes();
    const bool made = ::ftruncate(fd, length) == 0 &&
                      ::pwrite(fd, record.data(), record.size(), length - 128) == 128;
    ::close(fd);
    if (!made) GTEST_SKIP() << "no sparse 5 GiB file here";
    quillow::Id3v1Reader tag;
    EXPECT_TRUE(tag.ReadFromFile(path));
    EXPECT_TRUE(tag.Exists());
    EXPECT_EQ(tag.Title(), "Big");
    EXPECT_EQ(tag.Artist(), "Band");
}
#endif

}  // namespace
