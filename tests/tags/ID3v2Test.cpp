/*
 * Checks the ID3v2 reader on tags of versions 2.2, 2.3 and 2.4, from well-formed ones to sizes
 * that reach past the tag or the file. A table of hand-built files states the expected title and
 * artist, and each file is read from disk and from memory. Two further tests generate random tag
 * bodies: one compares the reader with ReferenceWalk, a simple walk written here, the other
 * compares a plain tag with its unsynchronised form. The string constants are initialised in the
 * order written, so those used by the table must stay above it.
 */
#include "tags/ID3v2.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <random>
#include <string>

#include "support/TagBytes.h"
#include "tags/TextDecoding.h"

using namespace std::string_literals;
using tagbytes::Be32;
using tagbytes::FrameV2;
using tagbytes::FrameV3;
using tagbytes::FrameV4;
using tagbytes::Ss32;
using tagbytes::Unsynchronise;
using tagbytes::V2Header;
using tagbytes::V2HeaderFor;

namespace {

// The reader as a run calls it, 8-bit texts read by the default rule.
quillow::tags::TagTexts ReadV2(const quillow::platform::ByteSource& bytes) {
    return quillow::tags::ReadId3v2(bytes);
}

// `present` speaks of the header alone: a tag that is not walked, or does not fit in the file, is
// still present with empty texts.
struct V2Case {
    const char* name;
    std::string file;  // the whole file
    bool present;
    std::string title;   // UTF-8
    std::string artist;  // UTF-8
};

// Names the case in test names and failure messages.
void PrintTo(const V2Case& c, std::ostream* os) { *os << c.name; }
std::string CaseName(const ::testing::TestParamInfo<V2Case>& param) { return param.param.name; }

// A tag whose header size covers exactly `body`.
std::string Tag(unsigned char major, const std::string& body) {
    // The size in the header leaves out the header's own 10 bytes, so the tag ends at 10 +
    // body.size().
    return V2HeaderFor(major, 0, static_cast<std::uint32_t>(body.size())) + body;
}
std::string Tag3(const std::string& body) { return Tag(3, body); }
// The same with the header's flags byte.
std::string TagF(unsigned char major, unsigned char flags, const std::string& body) {
    // The table uses 0x80 for unsynchronisation, 0x40 for an extended header (compression in
    // version 2.2) and 0x10 for a footer. The body is taken as given, so the caller must already
    // have unsynchronised it or put the extended header in front.
    return V2HeaderFor(major, flags, static_cast<std::uint32_t>(body.size())) + body;
}

// As padding, zeros read as frames of size 0, each one header long. After kTitle the walk stands
// at 25: 20 zeros lead it to 35 and 45, where the next frame starts. With 15 zeros the frame
// starts at 40, but the walk goes from 25 to 35 and takes "TPE" for part of a size.
std::string Zeros(std::size_t n) { return std::string(n, '\0'); }

// "abcdefghijklmnopqrstuvwxyz" repeated to `n` characters.
std::string Letters(std::size_t n) {
    // The letters differ by position, so a text that starts or ends one byte off does not compare
    // equal.
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

// `n` bytes of "A", 0 (UTF-16 little-endian) repeated.
std::string Utf16A(std::size_t n) {
    // `n` counts bytes, not characters, and an odd `n` ends in half a character. Utf16Frame500
    // depends on this: of the 250 bytes read, one is the encoding and two the byte-order mark, and
    // the other 247 give 123 whole letters and a half that is dropped.
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += i % 2 ? '\0' : 'A';
    return s;
}

// `text` repeated `times` times.
std::string Repeat(std::string_view text, std::size_t times) {
    // The view carries its own length, so UTF-16 units with zero bytes in them are repeated whole
    // when the caller passes an `s` literal.
    std::string s;
    for (std::size_t i = 0; i < times; ++i) s += text;
    return s;
}

const std::string kAudio(600, '\xFF');
// Header and data make 15 bytes for this frame and 15 for kArtist. The rows with sizes written out
// rely on that: 30 covers both frames exactly, and 31 claims one byte more than the file has.
const std::string kTitle = FrameV3("TIT2", 5, "\0Abc\0"s);
const std::string kArtist = FrameV3("TPE1", 5, "\0Band"s);
// A size below 128 has the same bytes in synchsafe and plain form, so these two frames read alike
// under either rule.
const std::string kTitleV4 = FrameV4("TIT2", Ss32(5), "\0Abc\0"s);
const std::string kArtistV4 = FrameV4("TPE1", Ss32(5), "\0Band"s);

// At most 250 bytes of a frame are read, and the first is the encoding, which leaves 249 for the
// text. That is 124 two-byte letters and a half, or 62 four-byte characters and one byte over.
// UTF-16 with a mark has 247 bytes left: 61 surrogate pairs and three bytes of the next. A change
// of the limit changes all these expected values. In V24SynchsafePreferredWhenBothFit the size
// bytes 00 00 01 00 mean 128 synchsafe and 256 plain, and the 200 zeros at the end let the plain
// reading fit too.
const V2Case kCases[] = {
    // Presence.
    {"Empty", "", false, "", ""},
    {"NineBytes", V2Header(3, 0, 0, 0, 0, 0).substr(0, 9), false, "", ""},
    {"HeaderOnly", V2Header(3, 0, 0, 0, 0, 0), true, "", ""},
    {"NoTag", kAudio, false, "", ""},
    {"LowerCaseId", "id3"s + Tag3(kTitle).substr(3), false, "", ""},
    {"Major5NotWalked", Tag(5, kTitleV4 + kArtistV4), true, "", ""},
    {"Major255NotWalked", Tag(255, kTitle + kArtist), true, "", ""},
    {"TitleAndArtist", Tag3(kTitle + kArtist) + kAudio, true, "Abc", "Band"},

    // Tag size: full size bytes, and a tag that does not fit in the file.
    // 0,0,2,0x81 is 395 bytes; with the high bit cleared it would be 267,
    // before the title at 300.
    {"SizeFromFullBytes",
     V2Header(3, 0, 0, 0, 2, 0x81) + FrameV3("PRIV", 280, Letters(280)) +
         FrameV3("TIT2", 5, "\0Late"s) + Zeros(85),
     true, "Late", ""},
    // 0x81 in the last byte is 129 + 10, more than the 25 bytes of the file.
    {"HighBitMakesTagLargerThanFile", V2Header(3, 0, 0, 0, 0, 0x81) + kTitle, true, "", ""},
    {"TagOneByteLargerThanFile", V2HeaderFor(3, 0, 31) + kTitle + kArtist, true, "", ""},
    {"TagEndsAtFileEnd", V2HeaderFor(3, 0, 30) + kTitle + kArtist, true, "Abc", "Band"},
    {"FileCutInsideTag", V2HeaderFor(3, 0, 1000) + kTitle + kArtist + kAudio.substr(0, 100), true,
     "", ""},

    // Texts: encoding byte, trimming, code page 1251, UTF-16.
    {"TrimBothEnds", Tag3(FrameV3("TIT2", 10, "\0 \t Abc \x01\0"s)), true, "Abc", ""},
    // Cut at the first zero character first, then trimmed.
    {"CutAtTheFirstZero", Tag3(FrameV3("TIT2", 7, "\0Ab\0cd\0"s)), true, "Ab", ""},
    {"V23SeveralValuesTrimmedAfterTheCut", Tag3(FrameV3("TPE1", 12, "\0Band \0Other"s)), true, "",
     "Band"},
    {"V23Utf16EmptyFirstValue",
     Tag3(FrameV3("TPE1", 13,
                  "\x01\xFF\xFE\0\0\xFF\xFE"
                  "B\0a\0n\0"s) +
          FrameV3("TIT2", 7, "\x01\xFF\xFE\0\0\xFF\xFE"s)),
     true, "", ""},
    // A byte-order mark is never part of a text, whatever the encoding.
    {"Utf8ByteOrderMarkDropped",
     Tag3(FrameV3("TPE1", 9,
                  "\x03\xEF\xBB\xBF"
                  "Band\0"s)),
     true, "", "Band"},
    {"Utf16SecondByteOrderMarkDropped",
     Tag3(FrameV3("TPE1", 9,
                  "\x01\xFF\xFE\xFF\xFE"
                  "B\0a\0"s)),
     true, "", "Ba"},
    {"Cp1251", Tag3(FrameV3("TPE1", 6, "\0\xCF\xE5\xF1\xED\xFF"s)), true, "", "Песня"},
    {"LeadingControlTrimmed", Tag3(FrameV3("TPE1", 3, "\0\x01Z"s)), true, "", "Z"},
    {"Utf16LittleEndian",
     Tag3(FrameV3("TPE1", 9,
                  "\x01\xFF\xFE"
                  "A\0B\0\0\0"s)),
     true, "", "AB"},
    {"Utf16BigEndian", Tag3(FrameV3("TPE1", 9, "\x01\xFE\xFF\0A\0B\0\0"s)), true, "", "AB"},
    {"Utf16WithoutMark",
     Tag3(FrameV3("TPE1", 5,
                  "\x01"
                  "A\0B\0"s)),
     true, "", "AB"},
    {"Utf16Cyrillic",
     Tag3(FrameV3("TIT2", 13, "\x01\xFF\xFE\x12\x04\x35\x04\x42\x04\x35\x04\x40\x04"s)), true,
     "Ветер", ""},
    {"Utf16Trimmed", Tag3(FrameV3("TIT2", 15, "\x01\xFF\xFE \0\t\0A\0 \0\0\0B\0"s)), true, "A", ""},
    {"OnlyEncodingByte", Tag3(FrameV3("TIT2", 1, "\x01"s)), true, "", ""},
    {"UnknownEncodingGivesNoText",
     Tag3(FrameV3("TIT2", 4,
                  "\x07"
                  "Abc"s)),
     true, "", ""},
    {"FrameIdsCompareExactly",
     Tag3(FrameV3("tit2", 5, "\0Abc\0"s) + FrameV3("TPE2", 5, "\0Abc\0"s)), true, "", ""},

    // Read length: the smaller of the frame size and 250.
    {"Frame249", Tag3(FrameV3("TIT2", 249, "\0"s + Letters(248))), true, Letters(248), ""},
    {"Frame250", Tag3(FrameV3("TIT2", 250, "\0"s + Letters(249))), true, Letters(249), ""},
    {"Frame251", Tag3(FrameV3("TIT2", 251, "\0"s + Letters(250))), true, Letters(249), ""},
    {"Frame260", Tag3(FrameV3("TIT2", 260, "\0"s + Letters(259))), true, Letters(249), ""},
    {"Frame500", Tag3(FrameV3("TIT2", 500, "\0"s + Letters(499)) + kArtist), true, Letters(249),
     "Band"},
    // A text cut at the buffer loses a character cut short, not ending in U+FFFD.
    {"Utf8CutInsideACharacter", Tag3(FrameV3("TIT2", 401, "\x03"s + Repeat("ж", 200))), true,
     Repeat("ж", 124), ""},
    {"Utf8CutInsideAFourByteCharacter",
     Tag(4, FrameV4("TIT2", Ss32(401), "\x03"s + Repeat("😀", 100))), true, Repeat("😀", 62), ""},
    {"Utf16LeCutAfterAHighSurrogate",
     Tag3(FrameV3("TIT2", 403, "\x01\xFF\xFE"s + Repeat("\x3D\xD8\x00\xDE"s, 100))), true,
     Repeat("😀", 61), ""},
    {"Utf16BeCutAfterAHighSurrogate",
     Tag3(FrameV3("TIT2", 403, "\x01\xFE\xFF"s + Repeat("\xD8\x3D\xDE\x00"s, 100))), true,
     Repeat("😀", 61), ""},
    {"Utf16BeWithoutMarkCutAfterAHighSurrogate",
     Tag(4, FrameV4("TIT2", Ss32(403), "\x02\0A"s + Repeat("\xD8\x3D\xDE\x00"s, 100))), true,
     "A" + Repeat("😀", 61), ""},
    {"Utf16WholeTextEndingInALoneSurrogateKeepsItsMark",
     Tag3(FrameV3("TIT2", 7,
                  "\x01\xFF\xFE"
                  "A\0\x3D\xD8"s)),
     true, "A\xEF\xBF\xBD", ""},
    {"Utf16Frame500", Tag3(FrameV3("TIT2", 500, "\x01\xFF\xFE"s + Utf16A(497))), true,
     std::string(123, 'A'), ""},

    // Order of frames.
    {"LaterTitleWins", Tag3(kTitle + FrameV3("TIT2", 6, "\0Later"s)), true, "Later", ""},
    {"LaterEmptyTitleWins", Tag3(kTitle + FrameV3("TIT2", 0, "")), true, "", ""},
    {"PictureSkipped", Tag3(FrameV3("APIC", 100000, std::string(100000, '\xAB')) + kArtist), true,
     "", "Band"},

    // Padding: walked as empty frames, one frame header at a time.
    {"FrameAfterPaddingOfTwenty", Tag3(kTitle + Zeros(20) + kArtist), true, "Abc", "Band"},
    {"FrameAfterLongPadding", Tag3(kTitle + Zeros(2000) + kArtist), true, "Abc", "Band"},
    {"FrameAfterPaddingOfFifteenMissed", Tag3(kTitle + Zeros(15) + kArtist), true, "Abc", ""},
    {"FrameAfterPaddingOf255Missed", Tag3(kTitle + Zeros(255) + kArtist), true, "Abc", ""},
    {"PaddingToFileEndNotWhole", Tag3(kTitle + Zeros(15)), true, "Abc", ""},
    {"FrameBehindTagEndIgnored", Tag3(kTitle + Zeros(20)) + kArtist + kAudio, true, "Abc", ""},

    // Frames that reach past the tag's end or the file's end.
    {"FramePastFileEndDropped",
     V2HeaderFor(3, 0, 45) + kTitle + FrameV3("TPE1", 100, "\0Band"s + Zeros(15)), true, "Abc", ""},
    {"FramePastFileEndReadWhenDataFits",
     V2HeaderFor(3, 0, 275) + kTitle + FrameV3("TPE1", 1000, "\0Band"s + Zeros(245)), true, "Abc",
     "Band"},
    {"FramePastTagEndReadFromFile", V2HeaderFor(3, 0, 12) + FrameV3("TPE1", 5, "\0Band"s) + kAudio,
     true, "", "Band"},
    {"HugeFrameSize", Tag3(FrameV3("TIT2", 0xFFFFFFFFu, "\0Huge"s + Zeros(300))), true, "Huge", ""},
    {"HugeSizeOfOtherFrame", Tag3(kTitle + FrameV3("PRIV", 0xFFFFFFFFu, Zeros(300)) + kArtist),
     true, "Abc", ""},

    // Version 2.2: six-byte frame headers, three-character IDs.
    {"V22TitleAndArtist", Tag(2, FrameV2("TT2", 5, "\0Abc\0"s) + FrameV2("TP1", 5, "\0Band"s)),
     true, "Abc", "Band"},
    {"V22Utf16",
     Tag(2, FrameV2("TP1", 7,
                    "\x01\xFF\xFE"
                    "A\0B\0"s)),
     true, "", "AB"},
    {"V22PaddingWalkedSixAtATime",
     Tag(2, FrameV2("TT2", 5, "\0Abc\0"s) + Zeros(12) + FrameV2("TP1", 5, "\0Band"s)), true, "Abc",
     "Band"},
    {"V22FrameAfterPaddingOfTenMissed",
     Tag(2, FrameV2("TT2", 5, "\0Abc\0"s) + Zeros(10) + FrameV2("TP1", 5, "\0Band"s)), true, "Abc",
     ""},
    {"V22CompressedTagNotWalked", TagF(2, 0x40, FrameV2("TT2", 5, "\0Abc\0"s)), true, "", ""},
    // The size 255 ends in 0xFF before the zero encoding byte: unsynchronised too.
    {"V22Unsynchronised",
     TagF(2, 0x80,
          Unsynchronise(FrameV2("TT2", 255, "\0"s + Letters(254)) +
                        FrameV2("TP1", 3, "\0\xFF\xE0"s))),
     true, Letters(249), "яа"},

    // Version 2.3: extended header, unsynchronisation, frame flags.
    {"V23ExtendedHeaderSkipped", TagF(3, 0x40, Be32(10) + "\x80\0"s + Be32(0) + "CRC!"s + kTitle),
     true, "Abc", ""},
    {"V23ExtendedHeaderPastTagEnd", TagF(3, 0x40, Be32(0xFFFFFFF0u) + "\0\0"s + Be32(0) + kTitle),
     true, "", ""},
    {"V23UnsynchronisedBytes",
     TagF(3, 0x80,
          "TIT2\0\0\0\x07\0\0"
          "\x01\xFF\x00\xFE"
          "A\0B\0"s),
     true, "AB", ""},
    {"V23UnsynchronisedFrameHeader",
     TagF(3, 0x80, Unsynchronise(FrameV3("TIT2", 511, "\0"s + Letters(510)) + kArtist)), true,
     Letters(249), "Band"},
    {"V23UnsynchronisedPictureSkipped",
     TagF(3, 0x80,
          Unsynchronise(FrameV3("APIC", 3000, Repeat("\xFF\xE0\0\xFF\0\xFF"s, 500)) + kArtist)),
     true, "", "Band"},
    {"V23UnsynchronisedPadding", TagF(3, 0x80, Unsynchronise(kTitle + Zeros(500) + kArtist)), true,
     "Abc", "Band"},
    // Decoding stops at the tag's end: the frame's 100 bytes are not there.
    {"V23UnsynchronisedFramePastTagEnd",
     TagF(3, 0x80, kTitle + FrameV3("TPE1", 100, "\0Band"s)) + kAudio, true, "Abc", ""},
    {"V23ExtendedHeaderAndUnsynchronised",
     TagF(3, 0xC0,
          Unsynchronise(Be32(6) + "\0\0"s + Be32(0xFF) + FrameV3("TIT2", 3, "\0\xFF\xFF"s))),
     true, "яя", ""},
    {"V23CompressedFrameSkipped", Tag3(kTitle + FrameV3("TIT2", 9, "\0\0\0\x05xxxxx"s, 0x0080)),
     true, "Abc", ""},
    {"V23EncryptedFrameSkipped", Tag3(kArtist + FrameV3("TPE1", 6, "\x01\0Abcd"s, 0x0040)), true,
     "", "Band"},
    {"V23GroupedFrame", Tag3(FrameV3("TIT2", 5, "\x07\0Abc"s, 0x0020)), true, "Abc", ""},
    {"V23Utf8Tolerated", Tag3(FrameV3("TIT2", 11, "\x03Песня"s)), true, "Песня", ""},

    // Version 2.4: synchsafe sizes (or plain ones), several values, flags.
    {"V24SynchsafeSizes",
     Tag(4,
         FrameV4("TIT2", Ss32(300), "\0"s + Letters(299)) + FrameV4("TPE1", Ss32(5), "\0Band"s)) +
         kAudio,
     true, Letters(249), "Band"},
    {"V24SynchsafePreferredWhenBothFit",
     Tag(4, FrameV4("TIT2", Ss32(128), "\0"s + Letters(127)) + kArtistV4 + Zeros(200)), true,
     Letters(127), "Band"},
    {"V24PlainSizeNotSynchsafe",
     Tag(4, FrameV4("TIT2", Be32(200), "\0"s + Letters(199)) + kArtistV4), true, Letters(199),
     "Band"},
    // 00 00 01 2C read synchsafe is 172, inside the letters; plain 300 is
    // where the next frame starts.
    {"V24PlainSizeWhereSynchsafeLandsInData",
     Tag(4, FrameV4("TIT2", Be32(300), "\0"s + Letters(299)) + FrameV4("TPE1", Be32(5), "\0Band"s)),
     true, Letters(249), "Band"},
    {"V24HugePlainSize",
     Tag(4, kTitleV4 + FrameV4("PRIV", Be32(0xFFFFFFFFu), Zeros(20)) + kArtistV4), true, "Abc", ""},
    {"V24FirstValueOnly",
     Tag(4, FrameV4("TIT2", Ss32(8),
                    "\x03"
                    "Abc\0Def"s) +
                FrameV4("TPE1", Ss32(11),
                        "\x01\xFF\xFE"
                        "A\0\0\0\xFF\xFE"
                        "B\0"s)),
     true, "Abc", "A"},
    {"V24EmptyFirstValue", Tag(4, FrameV4("TIT2", Ss32(5), "\x03\0Def"s)), true, "", ""},
    {"V24Utf16BigEndian", Tag(4, FrameV4("TIT2", Ss32(5), "\x02\0A\0B"s)), true, "AB", ""},
    {"V24Utf8", Tag(4, FrameV4("TIT2", Ss32(12), "\x03 Ветер\0"s)), true, "Ветер", ""},
    {"V24Utf8IllFormed",
     Tag(4, FrameV4("TIT2", Ss32(4),
                    "\x03"
                    "A\xFF"
                    "B"s)),
     true, "A\uFFFDB", ""},
    {"V24ExtendedHeaderSkipped", TagF(4, 0x40, Ss32(6) + "\x01\0"s + kTitleV4), true, "Abc", ""},
    {"V24ExtendedHeaderWithCrc",
     TagF(4, 0x40, Ss32(12) + "\x01\x20\x05\x01\x02\x03\x04\x05"s + kTitleV4), true, "Abc", ""},
    {"V24ExtendedHeaderMalformed", TagF(4, 0x40, Ss32(3) + "\x01\0"s + kTitleV4), true, "", ""},
    // A lone 0xFF beside a Latin letter is plainly Latin-1: "ÿ".
    {"V24FrameUnsynchronised", Tag(4, FrameV4("TIT2", Ss32(4), "\0\xFF\x00Z"s, 0x0002)), true, "ÿZ",
     ""},
    {"V24TagUnsynchronisedFlag", TagF(4, 0x80, FrameV4("TIT2", Ss32(4), "\0\xFF\x00Z"s)), true,
     "ÿZ", ""},
    {"V24UnsynchronisedLongFrame",
     Tag(4, FrameV4("TIT2", Ss32(451), "\0"s + Unsynchronise(Repeat("\xFF\xE0", 150)), 0x0002) +
                kArtistV4),
     true, Repeat("яа", 124) + "я", "Band"},
    {"V24DataLengthIndicator", Tag(4, FrameV4("TIT2", Ss32(8), Ss32(4) + "\0Abc"s, 0x0001)), true,
     "Abc", ""},
    {"V24DataLengthAndUnsynchronised",
     Tag(4, FrameV4("TIT2", Ss32(8), Ss32(3) + "\0\xFF\x00Z"s, 0x0003)), true, "ÿZ", ""},
    {"V24GroupedFrame", Tag(4, FrameV4("TIT2", Ss32(5), "\x09\0Abc"s, 0x0040)), true, "Abc", ""},
    {"V24CompressedFrameSkipped",
     Tag(4, kTitleV4 + FrameV4("TIT2", Ss32(9), Ss32(20) + "x\x9C\x03\0\0"s, 0x0009)), true, "Abc",
     ""},
    {"V24EncryptedFrameSkipped", Tag(4, kTitleV4 + FrameV4("TIT2", Ss32(5), "\x80\0Abc"s, 0x0004)),
     true, "Abc", ""},
    {"V24PrefixLargerThanFrame", Tag(4, kTitleV4 + FrameV4("TIT2", Ss32(2), "\0A"s, 0x0001)), true,
     "", ""},
    {"V24Footer", TagF(4, 0x10, kTitleV4) + "3DI\x04\0\x10"s + Ss32(15) + kAudio, true, "Abc", ""},
};

// As for the ID3v1 table, the temporary directory brings the test base class and the interface
// only adds the parameter.
class V2Table : public tagbytes::TempDirTest, public ::testing::WithParamInterface<V2Case> {};

TEST_P(V2Table, Reads) {
    const V2Case& c = GetParam();
    // Through a file, and the same from memory.
    const quillow::tags::TagTexts tag = tagbytes::ReadFile(ReadV2, WriteFile("a.mp3", c.file));
    EXPECT_EQ(tag.present, c.present);
    EXPECT_EQ(tag.title, c.title);
    EXPECT_EQ(tag.artist, c.artist);
    // The second source has no file behind it, so a row that fails only here or only above points
    // to the source and not to the parsing.
    const quillow::tags::TagTexts inMemory =
        quillow::tags::ReadId3v2(quillow::platform::MemorySource(c.file));
    EXPECT_EQ(inMemory.present, c.present);
    EXPECT_EQ(inMemory.title, c.title);
    EXPECT_EQ(inMemory.artist, c.artist);
}

// Row names end up in the test names: a duplicate, or a character other than a letter, digit or
// underscore, is refused by GoogleTest.
INSTANTIATE_TEST_SUITE_P(ID3v2, V2Table, ::testing::ValuesIn(kCases), CaseName);

class V2File : public tagbytes::TempDirTest {};

#ifndef _WIN32  // FIFOs and mkdir modes are POSIX
TEST_F(V2File, FifoAndDirectoryAreRefusedWithoutBlocking) {
    // The FIFO has no writer, so an open that waits for one would stop the whole test run here.
    const std::string fifo = PathOf("x.mp3");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(PathOf("d.mp3").c_str(), 0700), 0);
    EXPECT_FALSE(tagbytes::ReadFile(ReadV2, fifo).present);
    EXPECT_FALSE(tagbytes::ReadFile(ReadV2, PathOf("d.mp3")).present);
}
#endif

// The plain walk over a version 3 tag in memory, one frame header at a time,
// with no shortcut: the reader's results must be the same.
void ReferenceWalk(const std::string& file, std::string& title, std::string& artist) {
    // Plain char may be signed; without the cast 0xFF would become a huge value once widened and
    // spoil the sizes below. There is no bounds check, so the file must hold at least the 10
    // header bytes.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(file[i]); };
    // The bytes are shifted by 7 bits each but not masked, and they are added because a full byte
    // overlaps its neighbour. For 0, 0, 1, 0x81 the sum is 128 + 129 + 10 = 267, where an OR would
    // lose the 128.
    const std::uint64_t tagSize = (std::uint64_t{byte(6)} << 21) + (std::uint64_t{byte(7)} << 14) +
                                  (std::uint64_t{byte(8)} << 7) + byte(9) + 10;
    // A tag larger than the file gives no texts at all, even if whole frames are there; the
    // caller's strings stay as they were.
    if (tagSize > file.size()) return;
    std::uint64_t pos = 10;
    // Only the start of a frame has to lie before the tag's end. Its header and data may run on
    // into the bytes behind the tag, as FramePastTagEndReadFromFile expects.
    while (pos < tagSize && pos < file.size()) {
        if (pos + 10 > file.size()) return;
        const std::string id = file.substr(pos, 4);
        // Version 2.3 frame sizes are plain big-endian numbers, unlike the 7-bit size in the tag's
        // header.
        const std::uint32_t size = (std::uint32_t{byte(pos + 4)} << 24) |
                                   (std::uint32_t{byte(pos + 5)} << 16) |
                                   (std::uint32_t{byte(pos + 6)} << 8) | byte(pos + 7);
        const std::uint64_t start = pos + 10;
        // The limit applies to what is read, not to the step to the next frame, which uses the
        // full size.
        const std::uint64_t length = std::min<std::uint64_t>(size, 250);
        // Only the bytes to be read must fit, not the whole frame. In
        // FramePastFileEndReadWhenDataFits the data starts at 35 and the file has 285 bytes, so a
        // frame claiming 1000 is still read. A frame that does not fit ends the walk and keeps the
        // texts found before it.
        if (start + length > file.size()) return;
        std::string text;
        // Only encoding 0 is decoded, which is enough because RandomBody starts each text with a
        // zero byte. An empty frame leaves `text` empty.
        if (length > 0 && file[start] == '\0') {
            // Decoding and trimming are the library's own functions, so a difference in the
            // results points to the walk over the frames. The order matters: decode, cut at the
            // first zero, then trim what is left.
            text = quillow::tags::DecodeEightBit(file.substr(start + 1, length - 1),
                                                 quillow::tags::Charset::Auto);
            text = std::string(
                quillow::tags::TrimControlAndSpace(text.substr(0, text.find('\0')), true, true));
        }
        // A later frame replaces an earlier one even when its text is empty.
        if (id == "TIT2") title = text;
        if (id == "TPE1") artist = text;
        // `pos` has 64 bits, so a size of 0xFFFFFFFF cannot wrap it back into the file. Each round
        // moves at least the 10 bytes of a header, so the loop ends.
        pos = start + size;
    }
}

// Frames, padding and stray bytes in random order; texts may hold the bytes
// that unsynchronisation is about (0xFF, 0xE0, 0x00).
std::string RandomBody(std::mt19937& rng) {
    // Gives 0 to n - 1; `n` must be above zero.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto text = [&](std::size_t n) {
        std::string t = "\0"s;
        // The literal has six characters with a zero among them, and pick(6) reaches each of them
        // but not the terminator. The result is n + 1 bytes long because of the encoding byte in
        // front.
        for (std::size_t i = 0; i < n; ++i) t += "ab\xFF\xE0\0Z"[pick(6)];
        return t;
    };
    std::string body;
    const int parts = 1 + pick(6);
    for (int p = 0; p < parts; ++p) {
        switch (pick(4)) {
            case 0:
                // Lengths that are no multiple of 10 put the walk out of step with the frames that
                // follow, which both walks must get wrong in the same way.
                body += Zeros(static_cast<std::size_t>(pick(400)));
                break;
            case 1: {
                // With the encoding byte the text has 1 to 300 bytes, so some frames stay below
                // the limit of 250 and others exceed it.
                const std::string t = text(static_cast<std::size_t>(pick(300)));
                body += FrameV3(pick(2) ? "TIT2" : "TPE1", static_cast<std::uint32_t>(t.size()), t);
                break;
            }
            case 2:
                // The declared size is 0 to 99 while 51 bytes follow. A smaller size lands the
                // walk inside the text, a larger one inside or beyond the next part.
                body += FrameV3("PRIV", static_cast<std::uint32_t>(pick(100)), text(50));
                break;
            default:
                // Up to 11 stray bytes. Where the walk takes them for a size they give 0x01010101,
                // about 16 million, which is past the end of these files.
                body += std::string(static_cast<std::size_t>(pick(12)), '\x01');
                break;
        }
    }
    return body;
}

TEST_F(V2File, WalkMatchesThePlainWalkOnGeneratedTags) {
    // The seed is fixed, so the round number in a failure message leads back to the same tag when
    // the test runs again.
    std::mt19937 rng(20261213);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const std::string path = PathOf("gen.mp3");
    for (int round = 0; round < 400; ++round) {
        const std::string body = RandomBody(rng);
        // The declared size is off by -20 to +19 bytes, so the tag may end inside the last part or
        // claim more than the body; it is kept from going below zero.
        const long declared = std::max(0L, static_cast<long>(body.size()) + pick(40) - 20);
        std::string file = V2HeaderFor(3, 0, static_cast<std::uint32_t>(declared)) + body;
        // Up to 29 zeros behind the body decide whether a tag that claims too much still fits.
        // With 10 bytes too many, 15 zeros make it fit and 5 leave it larger than the file, where
        // both sides must give no text.
        file.resize(file.size() + static_cast<std::size_t>(pick(30)), '\0');

        std::string wantTitle, wantArtist;
        // Both strings start empty, so a walk that returns early expects empty texts from the
        // reader. It does not report presence, so that is not compared.
        ReferenceWalk(file, wantTitle, wantArtist);
        WriteFile("gen.mp3", file);
        const quillow::tags::TagTexts tag = tagbytes::ReadFile(ReadV2, path);
        ASSERT_EQ(tag.title, wantTitle) << "round " << round;
        ASSERT_EQ(tag.artist, wantArtist) << "round " << round;
    }
}

// An unsynchronised tag reads as the same tag written plainly.
TEST_F(V2File, UnsynchronisedTagReadsAsThePlainOne) {
    std::mt19937 rng(6);
    const std::string plainPath = PathOf("plain.mp3");
    const std::string unsyncPath = PathOf("unsync.mp3");
    int withText = 0;
    for (int round = 0; round < 300; ++round) {
        const std::string body = RandomBody(rng);
        WriteFile("plain.mp3", TagF(3, 0, body));
        // The whole body is unsynchronised, frame headers included, while the frame sizes still
        // count the plain bytes. A size of 511 ends in 0xFF before the zero flags and gains a byte
        // there, so the reader has to undo this before it can trust a header. Both files end with
        // their tag, so a frame that runs past the end finds no further bytes in either.
        WriteFile("unsync.mp3", TagF(3, 0x80, Unsynchronise(body)));
        const quillow::tags::TagTexts plain = tagbytes::ReadFile(ReadV2, plainPath);
        const quillow::tags::TagTexts unsync = tagbytes::ReadFile(ReadV2, unsyncPath);
        ASSERT_TRUE(plain.present && unsync.present);
        ASSERT_EQ(unsync.title, plain.title) << "round " << round;
        ASSERT_EQ(unsync.artist, plain.artist) << "round " << round;
        // Counts the rounds in which the plain tag gave a title or an artist; the generator may
        // also produce bodies without a readable text.
        withText += !plain.title.empty() || !plain.artist.empty();
    }
    EXPECT_GT(withText, 50);  // the comparison is not between empty texts
}

}  // namespace
