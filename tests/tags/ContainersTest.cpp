// Every container: the files of tests/data/containers written by
// third-party taggers (expected.tsv says what each gives), and containers
// built byte by byte for what the taggers never write.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ByteSource.h"
#include "support/ContainerFixtures.h"
#include "support/TagBytes.h"
#include "tags/FileTags.h"

using namespace std::string_literals;
using quillow::platform::MemorySource;
using quillow::tags::Container;
using quillow::tags::FileTags;
using quillow::tags::TagKind;
using quillow::tags::TagTexts;

namespace {

// Ends in a slash because file names are appended to it directly.
const std::string kFolder = std::string(QUILLOW_TAG_FIXTURES) + "/containers/";

using Row = quillow::test::ContainerFixture;

std::vector<Row> ExpectedRows() { return quillow::test::ContainerFixtureRows(kFolder); }

FileTags ReadPath(const std::string& path) {
    quillow::platform::FileSource source;
    if (!source.Open(path)) return {};
    return quillow::tags::ReadFileTags(source);
}

// A tag that is present but has neither artist nor title names nothing; one of the two texts is
// enough.
bool Names(const TagTexts& tag) { return tag.present && !(tag.artist.empty() && tag.title.empty()); }

// The role a kind fills, or null.
const TagTexts* RoleOf(const FileTags& tags, std::string_view kind) {
    if (quillow::tags::TagKindName(tags.kind2) == kind && Names(tags.version2))
        return &tags.version2;
    if (quillow::tags::TagKindName(tags.kind1) == kind && Names(tags.version1))
        return &tags.version1;
    return nullptr;
}

TEST(ContainerFixtures, EachFileGivesTheTextsOfItsTag) {
    const std::vector<Row> rows = ExpectedRows();
    // Without a minimum, an empty or shortened list would let the loop below pass having checked
    // little or nothing.
    ASSERT_GE(rows.size(), 25u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const FileTags tags = ReadPath(kFolder + row.file);
        // "-" marks a file in which neither role may name anything.
        if (row.tag == "-") {
            EXPECT_FALSE(Names(tags.version1) || Names(tags.version2));
            continue;
        }
        // "ask" marks a file whose two tags both name something and differ; the row's texts are
        // then those of version2.
        if (row.tag == "ask") {
            ASSERT_TRUE(Names(tags.version1) && Names(tags.version2));
            EXPECT_NE(tags.version1.artist + tags.version1.title,
                      tags.version2.artist + tags.version2.title);
            EXPECT_EQ(tags.version2.artist, row.artist);
            EXPECT_EQ(tags.version2.title, row.title);
            continue;
        }
        // In the remaining rows the tag column is the name of a kind, and the role of that kind
        // must hold the row's texts.
        const TagTexts* tag = RoleOf(tags, row.tag);
        // The assertion must come before the pointer is used. It leaves the whole test, so the
        // rows after a failing one are not checked.
        ASSERT_NE(tag, nullptr) << "no " << row.tag;
        EXPECT_EQ(tag->artist, row.artist);
        EXPECT_EQ(tag->title, row.title);
        // The other role names nothing different: no question.
        const TagTexts& other = tag == &tags.version2 ? tags.version1 : tags.version2;
        EXPECT_TRUE(!Names(other) || (other.artist == tag->artist && other.title == tag->title));
    }
}

// ------------------------------------------------------------ built bytes

std::string Le32(std::uint32_t v) {
    // Least significant byte first, for the Vorbis, Ogg, RIFF, APE and ASF builders; FLAC block
    // sizes and MP4 boxes use the big-endian writers of tagbytes.
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}
std::string Le16(std::uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string Le64(std::uint64_t v) {
    return Le32(static_cast<std::uint32_t>(v)) + Le32(static_cast<std::uint32_t>(v >> 32));
}
std::string Be64(std::uint64_t v) {
    return tagbytes::Be32(static_cast<std::uint32_t>(v >> 32)) +
           tagbytes::Be32(static_cast<std::uint32_t>(v));
}

std::string VorbisComment(const std::vector<std::string>& fields) {
    // The first length is that of the text "vendor", six bytes; then come the number of fields and
    // each field behind its own length. These lengths are little-endian even inside a FLAC block,
    // whose own size is big-endian.
    std::string out = Le32(6) + "vendor" + Le32(static_cast<std::uint32_t>(fields.size()));
    for (const std::string& f : fields) out += Le32(static_cast<std::uint32_t>(f.size())) + f;
    return out;
}

std::string FlacBlock(unsigned type, bool last, const std::string& body) {
    // The top bit of the type byte marks the last block, so a final comment block (type 4) starts
    // with 0x84. The size covers the body without these four header bytes.
    return std::string(1, static_cast<char>(type | (last ? 0x80 : 0))) +
           tagbytes::Be24(static_cast<std::uint32_t>(body.size())) + body;
}

std::string Flac(const std::vector<std::string>& fields) {
    // A zeroed 34-byte block of type 0 comes before the comments, so a reader has to step over a
    // block to reach them. The 0xFF bytes stand where the audio would be.
    return "fLaC" + FlacBlock(0, false, std::string(34, '\0')) +
           FlacBlock(4, true, VorbisComment(fields)) + std::string(100, '\xFF');
}

// Ogg pages of one stream: each packet laced into pages of at most
// `perPage` segments.
std::string OggPages(const std::vector<std::string>& packets, std::size_t perPage = 255) {
    std::string out;
    std::vector<unsigned char> lacing;
    std::string body;
    std::uint32_t sequence = 0;
    // Writes the collected segments as one page: a 27-byte header ending in the segment count, the
    // lacing bytes, then the body. The checksum field is left zero. Clearing both buffers starts
    // the next page, and the count has to fit one byte, so `perPage` may not exceed 255.
    const auto flush = [&] {
        const char type = sequence == 0 ? '\x02' : '\0';  // the first page begins the stream
        out += "OggS"s + '\0' + type + std::string(8, '\0') + Le32(0x1234) + Le32(sequence) +
               Le32(0) + static_cast<char>(lacing.size());
        ++sequence;
        out.append(lacing.begin(), lacing.end());
        out += body;
        lacing.clear();
        body.clear();
    };
    for (const std::string& packet : packets) {
        std::size_t left = packet.size();
        std::size_t at = 0;
        // A segment shorter than 255 bytes ends a packet, so the loop leaves only after writing
        // one. 600 bytes are laced as 255, 255, 90, and 510 bytes as 255, 255, 0; without that
        // last zero the packet would run on into the next.
        for (;;) {
            const std::size_t n = std::min<std::size_t>(left, 255);
            lacing.push_back(static_cast<unsigned char>(n));
            body += packet.substr(at, n);
            at += n;
            left -= n;
            if (lacing.size() == perPage) flush();
            if (n < 255) break;
        }
        // Flushing what is left makes each packet start on a new page. Nothing is left when the
        // packet's last segment has just filled a page.
        if (!lacing.empty()) flush();
    }
    return out;
}

std::string Box(const std::string& type, const std::string& body) {
    // The size counts its own eight header bytes: a body of 4 bytes gives a box of 12.
    return tagbytes::Be32(static_cast<std::uint32_t>(8 + body.size())) + type + body;
}

std::string Mp4Item(const std::string& type, const std::string& text) {
    // Two four-byte numbers stand before the text inside the data box, so "Song" makes a data box
    // of 20 bytes and an item of 28.
    return Box(type, Box("data", tagbytes::Be32(1) + tagbytes::Be32(0) + text));
}

std::string Moov(const std::string& items) {
    // The items lie at moov/udta/meta/ilst. Four bytes precede the child boxes of meta, and the
    // hdlr box comes before ilst, so a reader must skip both to find the items.
    return Box("moov", Box("udta", Box("meta", std::string(4, '\0') +
                                                   Box("hdlr", std::string(25, '\0')) +
                                                   Box("ilst", items))));
}

std::string Chunk(const std::string& id, const std::string& body) {
    // The size leaves out the padding byte that keeps chunks at even offsets: "abc" says 3 but
    // takes 8 + 3 + 1 = 12 bytes. The s suffix matters, as a plain "\0" would add nothing.
    return id + Le32(static_cast<std::uint32_t>(body.size())) + body +
           (body.size() % 2 ? "\0"s : ""s);
}

std::string Wave(const std::string& chunks) {
    // The RIFF size counts "WAVE" and the chunks, but not the eight bytes before them.
    return "RIFF" + Le32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

std::string ApeTag(const std::vector<std::pair<std::string, std::string>>& items,
                   std::uint32_t binaryFlag = 0) {
    std::string body;
    for (const auto& [key, value] : items) {
        // Each item is value size, flags, key, a zero byte and the value. Only an item with the
        // key "Binary" gets `binaryFlag`; the others have zero flags.
        body += Le32(static_cast<std::uint32_t>(value.size())) +
                Le32(key == "Binary" ? binaryFlag : 0) + key + '\0' + value;
    }
    // The tag has a footer and no header. Its size counts the items and the 32-byte footer, so a
    // reader can go back from the end of the file to the first item.
    return body + "APETAGEX" + Le32(2000) + Le32(static_cast<std::uint32_t>(body.size() + 32)) +
           Le32(static_cast<std::uint32_t>(items.size())) + Le32(0) + std::string(8, '\0');
}

std::string AsfHeader(const std::string& title, const std::string& author) {
    const std::string cdoGuid = "\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"s;
    // Five 16-bit lengths come first, then the texts in the same order, title before author. The
    // lengths are in bytes and the last three texts are empty.
    const std::string body = Le16(static_cast<std::uint16_t>(title.size())) +
                             Le16(static_cast<std::uint16_t>(author.size())) + Le16(0) + Le16(0) +
                             Le16(0) + title + author;
    // 24 is the 16-byte GUID and the 8-byte size, which counts itself. The outer header adds a
    // 4-byte object count and two more bytes, hence 30.
    const std::string cdo = cdoGuid + Le64(24 + body.size()) + body;
    const std::string headerGuid =
        "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"s;
    return headerGuid + Le64(30 + cdo.size()) + Le32(1) + "\x01\x02"s + cdo;
}

std::string Utf16Le(const std::u16string& text) {
    std::string out;
    for (const char16_t c : text) out += Le16(static_cast<std::uint16_t>(c));
    // The closing zero unit is part of the returned bytes and so of the length AsfHeader writes:
    // five letters give 12 bytes.
    return out + Le16(0);
}

// Counts what the readers ask of a source.
class CountingSource : public quillow::platform::ByteSource {
public:
    // Only a reference is kept, so `inner` must outlive this object.
    explicit CountingSource(const ByteSource& inner) : inner_(inner) {}
    std::uint64_t Size() const override { return inner_.Size(); }
    std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const override {
        ++calls;
        // Adds what was asked for, not what was delivered, so a huge request counts in full even
        // when the file ends soon after.
        bytes += count;
        return inner_.ReadAt(offset, buffer, count);
    }
    // Mutable because ReadAt is const in the interface.
    mutable std::size_t calls = 0;
    mutable std::size_t bytes = 0;

private:
    const ByteSource& inner_;
};

struct BuiltCase {
    // Becomes part of the test's name, so it must be unique among the cases and hold only letters,
    // digits and underscores.
    const char* name;
    std::string bytes;
    Container container;
    TagKind kind;  // the role holding the texts
    std::string artist;
    std::string title;
};

// googletest finds this overload by the argument's type and prints the case's name on failure,
// where it would otherwise dump the object's bytes.
void PrintTo(const BuiltCase& c, std::ostream* os) { *os << c.name; }

// 200 letters of two UTF-8 bytes each, 400 bytes in all. It must be defined before kCutZh and
// kBuilt, which read it during initialisation in the order of definition.
const std::string kZh400 = [] {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "Ж";
    return s;
}();
// "a" and 124 whole letters: the 250th byte is half of the 125th letter.
const std::string kCutZh = "a" + kZh400.substr(0, 248);

// In the paged Ogg case the comment packet is 957 bytes long, laced 255, 255, 255, 192; at two
// segments a page it fills two pages after the first packet's own, and artist and title lie in the
// last. The MP4 case has 1 in mdat's 32-bit size field and the real size, 16 header bytes and 5000
// of body, in the 64 bits after the type.
const BuiltCase kBuilt[] = {
    {"FlacFieldNamesInAnyCase", Flac({"artist=Band", "Title=Song"}), Container::Flac,
     TagKind::Vorbis, "Band", "Song"},
    {"FlacFirstOfSeveralArtists", Flac({"ARTIST=One", "ARTIST=Two", "TITLE=Song"}),
     Container::Flac, TagKind::Vorbis, "One", "Song"},
    {"FlacLongValueCutOnAWholeCharacter", Flac({"ARTIST=a" + kZh400, "TITLE=x"}),
     Container::Flac, TagKind::Vorbis, kCutZh, "x"},
    {"FlacValueTrimmedAndCutAtZero", Flac({"ARTIST= \tBand \0rest"s, "TITLE=Song"}),
     Container::Flac, TagKind::Vorbis, "Band", "Song"},
    {"FlacBehindAnId3v2Tag",
     tagbytes::V2HeaderFor(3, 0, 20) + std::string(20, '\0') + Flac({"ARTIST=A", "TITLE=B"}),
     Container::Flac, TagKind::Vorbis, "A", "B"},
    {"OggCommentOverThreePages",
     OggPages({"\x01vorbis"s + std::string(23, '\0'),
               "\x03vorbis"s + VorbisComment({"X=" + std::string(900, 'x'), "ARTIST=Band",
                                              "TITLE=Song"}) + "\x01"},
              2),
     Container::Ogg, TagKind::Vorbis, "Band", "Song"},
    {"OpusTags", OggPages({"OpusHead" + std::string(11, '\0'), "OpusTags" + VorbisComment({"TITLE=T", "ARTIST=A"})}),
     Container::Ogg, TagKind::Vorbis, "A", "T"},
    {"Mp4MoovAfterA64BitMdat",
     Box("ftyp", "M4A \0\0\0\0"s) + tagbytes::Be32(1) + "mdat" + Be64(16 + 5000) +
         std::string(5000, '\0') + Moov(Mp4Item("\xA9nam", "Song") + Mp4Item("\xA9" "ART", "Band")),
     Container::Mp4, TagKind::Mp4, "Band", "Song"},
    {"WaveInfoBehindAPaddedOddChunk",
     Wave(Chunk("fmt ", std::string(16, '\0')) + Chunk("odd ", "abc") +
          Chunk("LIST", "INFO" + Chunk("IART", "Band\0"s) + Chunk("INAM", "Song\0"s)) +
          Chunk("data", std::string(64, '\0'))),
     Container::Wave, TagKind::RiffInfo, "Band", "Song"},
    {"WaveInfoInWindows1251", Wave(Chunk("LIST", "INFO" + Chunk("IART", "\xC2\xE5\xF2\xE5\xF0\0"s))),
     Container::Wave, TagKind::RiffInfo, "Ветер", ""},
    {"ApeAfterAudioBeforeNothing",
     std::string(300, '\xFF') + ApeTag({{"ARTIST", "Band"}, {"title", "Song"}}), Container::Mpeg,
     TagKind::Ape, "Band", "Song"},
    {"ApeBinaryItemSkipped",
     "MAC " + std::string(60, '\0') +
         ApeTag({{"Binary", "xx"}, {"Artist", "Band\0Other"s}, {"Title", "Song"}}, 2),
     Container::Ape, TagKind::Ape, "Band", "Song"},
    {"AsfDescriptionUtf16",
     AsfHeader(Utf16Le(u"Песня"), Utf16Le(u"Ветер")) + std::string(100, '\0'), Container::Asf,
     TagKind::Asf, "Ветер", "Песня"},
};

class BuiltContainers : public ::testing::TestWithParam<BuiltCase> {};

TEST_P(BuiltContainers, Read) {
    const BuiltCase& c = GetParam();
    const MemorySource source(c.bytes);
    const FileTags tags = quillow::tags::ReadFileTags(source);
    EXPECT_EQ(tags.container, c.container);
    const TagTexts& role = tags.kind2 == c.kind ? tags.version2 : tags.version1;
    ASSERT_EQ(tags.kind2 == c.kind ? tags.kind2 : tags.kind1, c.kind);
    EXPECT_TRUE(role.present);
    EXPECT_EQ(role.artist, c.artist);
    EXPECT_EQ(role.title, c.title);
}

INSTANTIATE_TEST_SUITE_P(Tags, BuiltContainers, ::testing::ValuesIn(kBuilt),
                         [](const auto& param) { return std::string(param.param.name); });

// Sizes that claim gigabytes claim nothing: the walk stops at the file's end
// and reads only headers.
TEST(ContainerBounds, HugeClaimedSizesReadOnlyHeaders) {
    const std::string cases[] = {
        // a 4 GiB chunk before the INFO list
        Wave(Chunk("fmt ", std::string(16, '\0')) + "data" + Le32(0xFFFFFFF0) +
             std::string(1000, '\0') + Chunk("LIST", "INFO" + Chunk("IART", "Lost"s))),
        // a moov box claiming more than the file
        Box("ftyp", "M4A \0\0\0\0"s) + tagbytes::Be32(0xFFFFFF00) + "moov" + std::string(2000, '\0'),
        // a Vorbis comment claiming 4 billion fields of 4 GiB each
        "fLaC" + FlacBlock(4, true, Le32(0) + Le32(0xFFFFFFFF) + Le32(0xFFFFFFFF) + "ARTIST=x"),
        // an APE tag claiming more items and bytes than there are
        std::string(100, '\0') + "APETAGEX" + Le32(2000) + Le32(90) + Le32(0xFFFFFFFF) +
            Le32(0) + std::string(8, '\0'),
        // ASF objects claiming more than the header
        AsfHeader("", "").substr(0, 16) + Le64(0xFFFFFFFFFFull) + Le32(1000) + "\x01\x02"s +
            std::string(16, 'g') + Le64(0xFFFFFFFFFull) + std::string(500, '\0'),
    };
    for (const std::string& bytes : cases) {
        const MemorySource memory(bytes);
        const CountingSource counted(memory);
        const FileTags tags = quillow::tags::ReadFileTags(counted);
        EXPECT_FALSE(Names(tags.version1) || Names(tags.version2));
        EXPECT_LT(counted.calls, 40u);
        EXPECT_LT(counted.bytes, 4096u);
    }
}

// The container is what the bytes say, whatever the name.
TEST(ContainerSniffing, FirstBytesDecide) {
    const struct {
        std::string bytes;
        Container container;
    } cases[] = {
        {"fLaC" + std::string(40, '\0'), Container::Flac},
        {tagbytes::V2HeaderFor(4, 0, 0) + "OggS" + std::string(40, '\0'), Container::Ogg},
        {Box("ftyp", "M4A "), Container::Mp4},
        {"RF64" + Le32(0xFFFFFFFF) + "WAVE" + std::string(8, '\0'), Container::Wave},
        {"FORM" + tagbytes::Be32(4) + "AIFC", Container::Aiff},
        {"wvpk" + std::string(40, '\0'), Container::Ape},
        {"MP+" + std::string(40, '\0'), Container::Ape},
        {"\xFF\xFB\x90\x64"s + std::string(400, '\0'), Container::Mpeg},
        {"RIFF" + Le32(4) + "AVI ", Container::Mpeg},
        {"", Container::Mpeg},
    };
    for (const auto& c : cases) {
        std::uint64_t start = 0;
        EXPECT_EQ(quillow::tags::SniffContainer(MemorySource(c.bytes), start), c.container)
            << c.bytes.substr(0, 12);
    }
}

}  // namespace

// ------------------------------------------------------ the tags at the end

// An APE tag with a header before its items (flags: bit 31 "has a header",
// bit 29 "is the header").
std::string ApeTagWithHeader(const std::vector<std::pair<std::string, std::string>>& items) {
    std::string body;
    for (const auto& [key, value] : items)
        body += Le32(static_cast<std::uint32_t>(value.size())) + Le32(0) + key + '\0' + value;
    const auto frame = [&](std::uint32_t flags) {
        return "APETAGEX" + Le32(2000) + Le32(static_cast<std::uint32_t>(body.size() + 32)) +
               Le32(static_cast<std::uint32_t>(items.size())) + Le32(flags) + std::string(8, '\0');
    };
    return frame(0xA0000000) + body + frame(0x80000000);
}

// An APE tag with header (Artist "Band", Title "Song" padded with spaces)
// of exactly 131 bytes: ending a file, its header's "APETAGEX" puts "TAG"
// 128 bytes from the end.
std::string ApeTagOf131Bytes() {
    std::string title = "Song";
    while (ApeTagWithHeader({{"Artist", "Band"}, {"Title", title}}).size() < 131) title += ' ';
    return ApeTagWithHeader({{"Artist", "Band"}, {"Title", title}});
}

// An APE tag (Artist "Band", Title "Song", and a comment) whose comment
// holds "TAG" 128 bytes before the tag's end, with text after it that would
// read as an artist and a title.
std::string ApeTagWithTagInAnItem() {
    std::string comment(200, 'x');
    const std::string tag = ApeTag({{"Artist", "Band"}, {"Title", "Song"}, {"Comment", comment}});
    const std::size_t at = tag.size() - 128 - tag.find(comment);
    comment.replace(at, 3, "TAG");
    return ApeTag({{"Artist", "Band"}, {"Title", "Song"}, {"Comment", comment}});
}

// Containers with tags at their end, each holding audio and a tag of its own
// that names nothing (so that the version-1 role decides).
struct EndContainer {
    const char* name;
    std::string bytes;
    bool apeIsOwnTag;  // the APE tag at the end is its own tag (version 2)
};

const EndContainer kEndContainers[] = {
    {"Mp3", "\xFF\xFB\x90\x64"s + std::string(400, '\0'), false},
    {"Flac", Flac({}), false},
    {"Ogg",
     OggPages({"\x01vorbis"s + std::string(23, '\0'), "\x03vorbis"s + VorbisComment({}) + "\x01",
               std::string(300, '\x55')}),
     false},
    {"Mp4", Box("ftyp", "M4A \0\0\0\0"s) + Box("mdat", std::string(300, '\0')) + Moov(""), false},
    {"Asf", AsfHeader("", "") + std::string(300, '\0'), false},
    {"WavPack", "wvpk" + std::string(300, '\0'), true},
};

struct Ending {
    const char* name;
    std::string bytes;
    bool apeNames;  // "Band" / "Song" come from the APE tag, else from a record
};

const Ending kEndings[] = {
    // A record that names nothing hides no APE tag before it.
    {"ApeThenBlankRecord",
     ApeTag({{"Artist", "Band"}, {"Title", "Song"}}) + tagbytes::V1Record{}.Bytes(), true},
    {"ApeThenRecordWithAnAlbumOnly",
     ApeTag({{"Artist", "Band"}, {"Title", "Song"}}) +
         tagbytes::V1Record{
             .title = "", .artist = "", .album = "Album", .year = "1999", .comment = ""}
             .Bytes(),
     true},
    // "TAG" 128 bytes from the end lies in an APE tag that ends the file.
    {"ApeHeaderPutsTagAtTheRecordsPlace", ApeTagOf131Bytes(), true},
    {"ApeItemPutsTagAtTheRecordsPlace", ApeTagWithTagInAnItem(), true},
    // A record that names something still comes first.
    {"ApeThenRecord",
     ApeTag({{"Artist", "Ape"}, {"Title", "Ape"}}) + tagbytes::ArtistTitleV1("Band", "Song"),
     false},
    {"RecordAlone", tagbytes::ArtistTitleV1("Band", "Song"), false},
};

TEST(EndTags, EveryContainerWithTagsAtItsEnd) {
    for (const EndContainer& container : kEndContainers) {
        for (const Ending& ending : kEndings) {
            SCOPED_TRACE(std::string(container.name) + " + " + ending.name);
            const std::string file = container.bytes + ending.bytes;
            const MemorySource source(file);
            const FileTags tags = quillow::tags::ReadFileTags(source);
            // The role holding "Band - Song"; the other names nothing, or
            // (an APE tag beside a record) something else.
            const bool inV2 = ending.apeNames && container.apeIsOwnTag;
            const TagTexts& role = inV2 ? tags.version2 : tags.version1;
            const TagKind kind = inV2 ? tags.kind2 : tags.kind1;
            EXPECT_EQ(kind, ending.apeNames ? TagKind::Ape : TagKind::Id3v1);
            EXPECT_EQ(role.artist, "Band");
            EXPECT_EQ(role.title, "Song");
            if (ending.apeNames) {
                const TagTexts& other = inV2 ? tags.version1 : tags.version2;
                EXPECT_FALSE(Names(other)) << other.artist << " / " << other.title;
            }
        }
    }
}

// A "TAG" 128 bytes from the end that lies within the container's own
// structures (the only ones of a file without audio after them) is no
// record; the same bytes behind the structures are one.
TEST(EndTags, NoRecordWithinTheContainersStructures) {
    const auto withTagAt128 = [](std::string text) {
        // "TAG", then an artist and a title as a record would hold them.
        return "TAG" + tagbytes::Field("Lost", 30) + tagbytes::Field("Lost", 30) + text;
    };
    // The last 128 bytes of each structure below.
    const std::string inside = withTagAt128(std::string(65, 'x'));
    const struct {
        const char* name;
        std::string bytes;  // "TAG" exactly 128 bytes from the end
    } cases[] = {
        {"Id3v2TagAlone",
         tagbytes::V2HeaderFor(3, 0, 11 + static_cast<std::uint32_t>(inside.size())) +
             tagbytes::FrameV3("TXXX", static_cast<std::uint32_t>(inside.size() + 1),
                               "\0"s + inside)},
        {"FlacCommentLast",
         "fLaC" + FlacBlock(0, false, std::string(34, '\0')) +
             FlacBlock(4, true, VorbisComment({"TITLE=Song", "COMMENT=" + inside}))},
        {"OggCommentLast",
         OggPages({"\x01vorbis"s + std::string(23, '\0'),
                   "\x03vorbis"s + VorbisComment({"TITLE=Song", "COMMENT=" + inside})})},
        {"Mp4MoovLast", Box("ftyp", "M4A \0\0\0\0"s) + Box("mdat", std::string(300, '\0')) +
                            Moov(Mp4Item("\xA9nam", "Song") + Mp4Item("\xA9"
                                                                      "cmt",
                                                                      inside))},
        {"AsfHeaderLast", AsfHeader(Utf16Le(u"Song"), inside)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.bytes.substr(c.bytes.size() - 128, 3), "TAG");
        const FileTags within = quillow::tags::ReadFileTags(MemorySource(c.bytes));
        EXPECT_FALSE(within.version1.present && within.kind1 == TagKind::Id3v1)
            << within.version1.artist;
        // The same record after the structures is read.
        const FileTags behind = quillow::tags::ReadFileTags(
            MemorySource(c.bytes + tagbytes::ArtistTitleV1("Band", "Song")));
        EXPECT_EQ(behind.kind1, TagKind::Id3v1);
        EXPECT_EQ(behind.version1.artist, "Band");
    }
}
