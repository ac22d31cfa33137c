#include "tags/ID3v2.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <random>
#include <string>

#include "TagBytes.h"
#include "tags/TextDecoding.h"

using namespace std::string_literals;
using tagbytes::Be32;
using tagbytes::FrameV3;
using tagbytes::V2Header;
using tagbytes::V2HeaderFor;

namespace {

struct V2Case {
    const char* name;
    std::string file;  // the whole file
    bool result;
    bool exists;
    std::string title;   // UTF-8
    std::string artist;  // UTF-8
};

// Names the case in test names and failure messages.
void PrintTo(const V2Case& c, std::ostream* os) { *os << c.name; }
std::string CaseName(const ::testing::TestParamInfo<V2Case>& param) { return param.param.name; }

// A tag whose header size covers exactly `body`.
std::string Tag(unsigned char major, const std::string& body) {
    return V2HeaderFor(major, 0, static_cast<std::uint32_t>(body.size())) + body;
}
std::string Tag3(const std::string& body) { return Tag(3, body); }

std::string Zeros(std::size_t n) { return std::string(n, '\0'); }

// "abcdefghijklmnopqrstuvwxyz" repeated to `n` characters.
std::string Letters(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

// `n` bytes of "A", 0 (UTF-16 little-endian) repeated.
std::string Utf16A(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += i % 2 ? '\0' : 'A';
    return s;
}

const std::string kAudio(600, '\xFF');
const std::string kTitle = FrameV3("TIT2", 5, "\0Abc\0"s);
const std::string kArtist = FrameV3("TPE1", 5, "\0Band"s);

const V2Case kCases[] = {
    // Presence.
    {"Empty", "", false, false, "", ""},
    {"NineBytes", V2Header(3, 0, 0, 0, 0, 0).substr(0, 9), false, false, "", ""},
    {"HeaderOnly", V2Header(3, 0, 0, 0, 0, 0), true, true, "", ""},
    {"NoTag", kAudio, true, false, "", ""},
    {"LowerCaseId", "id3"s + Tag3(kTitle).substr(3), true, false, "", ""},
    {"Major4NotWalked", Tag(4, kTitle + kArtist), true, true, "", ""},
    {"Major2NotWalked", Tag(2, kTitle + kArtist), true, true, "", ""},
    {"TitleAndArtist", Tag3(kTitle + kArtist) + kAudio, true, true, "Abc", "Band"},

    // Tag size: full size bytes, and a tag that does not fit in the file.
    // 0,0,2,0x81 is 395 bytes; with the high bit cleared it would be 267,
    // before the title at 300.
    {"SizeFromFullBytes",
     V2Header(3, 0, 0, 0, 2, 0x81) + FrameV3("PRIV", 280, Letters(280)) + FrameV3("TIT2", 5, "\0Late"s) + Zeros(85),
     true, true, "Late", ""},
    // 0x81 in the last byte is 129 + 10, more than the 25 bytes of the file.
    {"HighBitMakesTagLargerThanFile", V2Header(3, 0, 0, 0, 0, 0x81) + kTitle, true, true, "", ""},
    {"TagOneByteLargerThanFile", V2HeaderFor(3, 0, 31) + kTitle + kArtist, true, true, "", ""},
    {"TagEndsAtFileEnd", V2HeaderFor(3, 0, 30) + kTitle + kArtist, true, true, "Abc", "Band"},
    {"FileCutInsideTag", V2HeaderFor(3, 0, 1000) + kTitle + kArtist + kAudio.substr(0, 100), true, true, "", ""},

    // Texts: encoding byte, trimming, code page 1251, UTF-16.
    {"TrimBothEnds", Tag3(FrameV3("TIT2", 10, "\0 \t Abc \x01\0"s)), true, true, "Abc", ""},
    {"InnerZeroStays", Tag3(FrameV3("TIT2", 7, "\0Ab\0cd\0"s)), true, true, "Ab\0cd"s, ""},
    {"Cp1251", Tag3(FrameV3("TPE1", 6, "\0\xCF\xE5\xF1\xED\xFF"s)), true, true, "", "Песня"},
    {"LeadingControlTrimmed", Tag3(FrameV3("TPE1", 3, "\0\x01Z"s)), true, true, "", "Z"},
    {"Utf16LittleEndian", Tag3(FrameV3("TPE1", 9, "\x01\xFF\xFE" "A\0B\0\0\0"s)), true, true, "", "AB"},
    {"Utf16BigEndian", Tag3(FrameV3("TPE1", 9, "\x01\xFE\xFF\0A\0B\0\0"s)), true, true, "", "AB"},
    {"Utf16WithoutMark", Tag3(FrameV3("TPE1", 5, "\x01" "A\0B\0"s)), true, true, "", "AB"},
    {"Utf16Cyrillic", Tag3(FrameV3("TIT2", 13, "\x01\xFF\xFE\x12\x04\x35\x04\x42\x04\x35\x04\x40\x04"s)), true,
     true, "Ветер", ""},
    {"Utf16Trimmed", Tag3(FrameV3("TIT2", 15, "\x01\xFF\xFE \0\t\0A\0\0\0B\0 \0"s)), true, true, "A\0B"s, ""},
    {"OnlyEncodingByte", Tag3(FrameV3("TIT2", 1, "\x01"s)), true, true, "", ""},
    {"UnknownEncodingGivesNoText", Tag3(FrameV3("TIT2", 4, "\x07" "Abc"s)), true, true, "", ""},
    {"FrameIdsCompareExactly", Tag3(FrameV3("tit2", 5, "\0Abc\0"s) + FrameV3("TPE2", 5, "\0Abc\0"s)), true, true, "",
     ""},

    // Read length: the smaller of the frame size and 250.
    {"Frame249", Tag3(FrameV3("TIT2", 249, "\0"s + Letters(248))), true, true, Letters(248), ""},
    {"Frame250", Tag3(FrameV3("TIT2", 250, "\0"s + Letters(249))), true, true, Letters(249), ""},
    {"Frame251", Tag3(FrameV3("TIT2", 251, "\0"s + Letters(250))), true, true, Letters(249), ""},
    {"Frame260", Tag3(FrameV3("TIT2", 260, "\0"s + Letters(259))), true, true, Letters(249), ""},
    {"Frame500", Tag3(FrameV3("TIT2", 500, "\0"s + Letters(499)) + kArtist), true, true, Letters(249), "Band"},
    {"Utf16Frame500", Tag3(FrameV3("TIT2", 500, "\x01\xFF\xFE"s + Utf16A(497))), true, true, std::string(123, 'A'), ""},

    // Order of frames.
    {"LaterTitleWins", Tag3(kTitle + FrameV3("TIT2", 6, "\0Later"s)), true, true, "Later", ""},
    {"LaterEmptyTitleWins", Tag3(kTitle + FrameV3("TIT2", 0, "")), true, true, "", ""},
    {"PictureSkipped", Tag3(FrameV3("APIC", 100000, std::string(100000, '\xAB')) + kArtist), true, true, "", "Band"},

    // Padding: walked as empty frames, one frame header at a time.
    {"FrameAfterPaddingOfTwenty", Tag3(kTitle + Zeros(20) + kArtist), true, true, "Abc", "Band"},
    {"FrameAfterLongPadding", Tag3(kTitle + Zeros(2000) + kArtist), true, true, "Abc", "Band"},
    {"FrameAfterPaddingOfFifteenMissed", Tag3(kTitle + Zeros(15) + kArtist), true, true, "Abc", ""},
    {"FrameAfterPaddingOf255Missed", Tag3(kTitle + Zeros(255) + kArtist), true, true, "Abc", ""},
    {"PaddingToFileEndNotWhole", Tag3(kTitle + Zeros(15)), true, true, "Abc", ""},
    {"FrameBehindTagEndIgnored", Tag3(kTitle + Zeros(20)) + kArtist + kAudio, true, true, "Abc", ""},

    // Frames that reach past the tag's end or the file's end.
    {"FramePastFileEndDropped", V2HeaderFor(3, 0, 45) + kTitle + FrameV3("TPE1", 100, "\0Band"s + Zeros(15)), true,
     true, "Abc", ""},
    {"FramePastFileEndReadWhenDataFits",
     V2HeaderFor(3, 0, 275) + kTitle + FrameV3("TPE1", 1000, "\0Band"s + Zeros(245)), true, true, "Abc", "Band"},
    {"FramePastTagEndReadFromFile", V2HeaderFor(3, 0, 12) + FrameV3("TPE1", 5, "\0Band"s) + kAudio, true, true, "",
     "Band"},
    {"HugeFrameSize", Tag3(FrameV3("TIT2", 0xFFFFFFFFu, "\0Huge"s + Zeros(300))), true, true, "Huge", ""},
    {"HugeSizeOfOtherFrame", Tag3(kTitle + FrameV3("PRIV", 0xFFFFFFFFu, Zeros(300)) + kArtist), true, true, "Abc",
     ""},
};

class V2Table : public tagbytes::TempDirTest, public ::testing::WithParamInterface<V2Case> {};

TEST_P(V2Table, Reads) {
    const V2Case& c = GetParam();
    const std::string path = WriteFile("a.mp3", c.file);
    TID3v2 tag;
    EXPECT_EQ(tag.ReadFromFile(path), c.result);
    EXPECT_EQ(tag.Exists(), c.exists);
    EXPECT_EQ(tag.Title(), c.title);
    EXPECT_EQ(tag.Artist(), c.artist);
}

INSTANTIATE_TEST_SUITE_P(ID3v2, V2Table, ::testing::ValuesIn(kCases),
                         CaseName);

class V2File : public tagbytes::TempDirTest {};

TEST_F(V2File, SecondReadStartsFromTheResetState) {
    const std::string tagged = WriteFile("a.mp3", Tag3(kTitle + kArtist));
    const std::string plain = WriteFile("b.mp3", kAudio);
    const std::string other = WriteFile("c.mp3", Tag(4, kTitle));
    TID3v2 tag;
    ASSERT_TRUE(tag.ReadFromFile(tagged));
    ASSERT_EQ(tag.Title(), "Abc");
    EXPECT_TRUE(tag.ReadFromFile(plain));
    EXPECT_FALSE(tag.Exists());
    EXPECT_EQ(tag.Title(), "");

    ASSERT_TRUE(tag.ReadFromFile(tagged));
    EXPECT_TRUE(tag.ReadFromFile(other));
    EXPECT_TRUE(tag.Exists());
    EXPECT_EQ(tag.Title(), "");
    EXPECT_EQ(tag.Artist(), "");

    ASSERT_TRUE(tag.ReadFromFile(tagged));
    EXPECT_FALSE(tag.ReadFromFile(PathOf("missing.mp3")));
    EXPECT_FALSE(tag.Exists());
    EXPECT_EQ(tag.Artist(), "");
}

#ifndef _WIN32  // FIFOs and mkdir modes are POSIX
TEST_F(V2File, FifoAndDirectoryAreRefusedWithoutBlocking) {
    const std::string fifo = PathOf("x.mp3");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(PathOf("d.mp3").c_str(), 0700), 0);
    TID3v2 tag;
    EXPECT_FALSE(tag.ReadFromFile(fifo));
    EXPECT_FALSE(tag.ReadFromFile(PathOf("d.mp3")));
    EXPECT_FALSE(tag.Exists());
}
#endif

// The plain walk over a version 3 tag in memory, one frame header at a time,
// with no shortcut: the reader's results must be the same.
void ReferenceWalk(const std::string& file, std::string& title, std::string& artist) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(file[i]); };
    const std::uint64_t tagSize = (std::uint64_t{byte(6)} << 21) + (std::uint64_t{byte(7)} << 14) +
                                  (std::uint64_t{byte(8)} << 7) + byte(9) + 10;
    if (tagSize > file.size()) return;
    std::uint64_t pos = 10;
    while (pos < tagSize && pos < file.size()) {
        if (pos + 10 > file.size()) return;
        const std::string id = file.substr(pos, 4);
        const std::uint32_t size = (std::uint32_t{byte(pos + 4)} << 24) | (std::uint32_t{byte(pos + 5)} << 16) |
                                   (std::uint32_t{byte(pos + 6)} << 8) | byte(pos + 7);
        const std::uint64_t start = pos + 10;
        const std::uint64_t length = std::min<std::uint64_t>(size, 250);
        if (start + length > file.size()) return;
        std::string text;
        if (length > 0 && file[start] == '\0') {
            text = quillow::tags::DecodeWindows1251(file.substr(start + 1, length - 1));
            text = std::string(quillow::tags::TrimControlAndSpace(text, true, true));
        }
        if (id == "TIT2") title = text;
        if (id == "TPE1") artist = text;
        pos = start + size;
    }
}

TEST_F(V2File, WalkMatchesThePlainWalkOnGeneratedTags) {
    std::mt19937 rng(20261213);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const std::string path = PathOf("gen.mp3");
    for (int round = 0; round < 400; ++round) {
        std::string body;
        const int parts = 1 + pick(6);
        for (int p = 0; p < parts; ++p) {
            switch (pick(4)) {
                case 0: body += Zeros(static_cast<std::size_t>(pick(400))); break;
                case 1: {
                    const std::string text = "\0"s + Letters(static_cast<std::size_t>(pick(300)));
                    body += FrameV3(pick(2) ? "TIT2" : "TPE1", static_cast<std::uint32_t>(text.size()), text);
                    break;
                }
                case 2: body += FrameV3("PRIV", static_cast<std::uint32_t>(pick(100)), Letters(50)); break;
                default: body += std::string(static_cast<std::size_t>(pick(12)), '\x01'); break;
            }
        }
        const long declared = std::max(0L, static_cast<long>(body.size()) + pick(40) - 20);
        std::string file = V2HeaderFor(3, 0, static_cast<std::uint32_t>(declared)) + body;
        file.resize(file.size() + static_cast<std::size_t>(pick(30)), '\0');

        std::string wantTitle, wantArtist;
        ReferenceWalk(file, wantTitle, wantArtist);
        WriteFile("gen.mp3", file);
        TID3v2 tag;
        ASSERT_TRUE(tag.ReadFromFile(path));
        ASSERT_EQ(tag.Title(), wantTitle) << "round " << round;
        ASSERT_EQ(tag.Artist(), wantArtist) << "round " << round;
    }
}

}  // namespace
