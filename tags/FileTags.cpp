/*
 * Works out a file's container from its leading bytes, then gathers its texts into a version-2 and
 * a version-1 role by calling one reader per tag format. ReadFileTags runs SniffContainer first,
 * because the offset it sets tells the container readers where to begin. Two local lambdas share
 * the result being built: one settles version 2 between the native tag and an ID3v2 tag in front,
 * the other settles version 1 from the end of the file. A tag that is not found leaves its role's
 * texts marked not present.
 */
#include "tags/FileTags.h"

#include <array>
#include <cstring>
#include <string_view>

#include "tags/ID3v1.h"
#include "tags/ID3v2.h"
#include "tags/NativeTags.h"

namespace quillow {
namespace {

constexpr unsigned char kAsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                          0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
// ID3v2 tags in front looked past, at most (some writers stack them).
constexpr int kMaxLeadingTags = 4;

// The older tag at the end: an ID3v1 record, else an APE tag (which lies
// before a record when both are there).
void EndTags(const platform::ByteSource& bytes, TagTexts& id3v1, TagTexts& ape) {
    // The record is read first because its presence decides where the APE tag has to end.
    id3v1 = ReadId3v1(bytes);
    const std::uint64_t size = bytes.Size();
    // A present record implies at least 128 bytes, so the subtraction cannot wrap. In a 1000-byte
    // file with a record, the APE footer is looked for at 840..871, otherwise at 968..999.
    ape = ReadApeTag(bytes, id3v1.present ? size - 128 : size);
}

}  // namespace

std::string_view TagKindName(TagKind kind) {
    switch (kind) {
        case TagKind::Id3v1:
            return "id3v1";
        case TagKind::Id3v2:
            return "id3v2";
        case TagKind::Ape:
            return "ape";
        case TagKind::Asf:
            return "asf";
        case TagKind::RiffInfo:
            return "riff-info";
        case TagKind::AiffText:
            return "aiff-text";
        case TagKind::Vorbis:
            return "vorbis";
        case TagKind::Mp4:
            return "mp4";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

Container SniffContainer(const platform::ByteSource& bytes, std::uint64_t& start) {
    start = 0;
    for (int i = 0; i < kMaxLeadingTags; ++i) {
        const std::uint64_t tag = Id3v2Size(bytes, start);
        // Zero means no tag here. A tag claiming more bytes than remain is not skipped, which
        // keeps `start` within the file and the subtraction from wrapping.
        if (tag == 0 || tag > bytes.Size() - start) break;
        start += tag;
    }
    std::array<char, 16> head{};
    const std::int64_t got = bytes.ReadAt(start, head.data(), head.size());
    // The view covers only the bytes really read, and a failed read gives an empty one. The size
    // checks below rely on this, since substr throws when its offset lies past the end.
    const std::string_view h(head.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
    if (h.size() < 4) return Container::Mpeg;
    if (h.substr(0, 4) == "fLaC") return Container::Flac;
    if (h.substr(0, 4) == "OggS") return Container::Ogg;
    if (h.size() >= 8 && h.substr(4, 4) == "ftyp") return Container::Mp4;
    if (h.size() >= 16 && std::memcmp(h.data(), kAsfHeader, 16) == 0) return Container::Asf;
    if (h.size() >= 12 && (h.substr(0, 4) == "RIFF" || h.substr(0, 4) == "RF64") &&
        h.substr(8, 4) == "WAVE") {
        return Container::Wave;
    }
    if (h.size() >= 12 && h.substr(0, 4) == "FORM" &&
        (h.substr(8, 4) == "AIFF" || h.substr(8, 4) == "AIFC")) {
        return Container::Aiff;
    }
    if (h.substr(0, 4) == "MAC " || h.substr(0, 4) == "wvpk" || h.substr(0, 4) == "MPCK" ||
        h.substr(0, 3) == "MP+") {
        return Container::Ape;
    }
    return Container::Mpeg;
}

FileTags ReadFileTags(const platform::ByteSource& bytes) {
    FileTags tags;
    std::uint64_t start = 0;
    tags.container = SniffContainer(bytes, start);
    TagTexts id3v1;
    TagTexts ape;
    // The native tag in the version-2 role; an ID3v2 tag in front of the
    // container stands in for it when there is none, or when it names
    // nothing (taggers leave an empty comment block behind).
    const auto nativeOrFront = [&](TagTexts native, TagKind kind) {
        // Taken before `native` is moved from; one text, artist or title, is enough to keep the
        // native tag.
        const bool names = native.present && !(native.artist.empty() && native.title.empty());
        TagTexts front;
        if (!names) front = ReadId3v2(bytes);
        // Presence alone decides here: a front tag without texts still replaces a native tag that
        // names nothing.
        if (front.present) {
            tags.version2 = std::move(front);
            tags.kind2 = TagKind::Id3v2;
        } else {
            tags.version2 = std::move(native);
            tags.kind2 = kind;
        }
    };
    // The version-1 role from the end: the record first, else the APE tag.
    const auto endRole = [&] {
        EndTags(bytes, id3v1, ape);
        // With neither tag there, the role keeps the absent record and the kind Id3v1.
        if (id3v1.present || !ape.present) {
            tags.version1 = std::move(id3v1);
            tags.kind1 = TagKind::Id3v1;
        } else {
            tags.version1 = std::move(ape);
            tags.kind1 = TagKind::Ape;
        }
    };
    switch (tags.container) {
        case Container::Mpeg:
            tags.version2 = ReadId3v2(bytes);
            tags.kind2 = TagKind::Id3v2;
            endRole();
            break;
        case Container::Flac:
            nativeOrFront(ReadFlacComment(bytes, start), TagKind::Vorbis);
            endRole();
            break;
        case Container::Ogg:
            nativeOrFront(ReadOggComment(bytes, start), TagKind::Vorbis);
            endRole();
            break;
        case Container::Mp4:
            nativeOrFront(ReadMp4Tags(bytes, start), TagKind::Mp4);
            endRole();
            break;
        case Container::Asf:
            nativeOrFront(ReadAsfDescription(bytes, start), TagKind::Asf);
            endRole();
            break;
        case Container::Wave: {
            TagTexts info;
            TagTexts id3;
            ReadWaveTags(bytes, start, info, id3);
            // The front tag is tried here too, when the ID3 chunk is absent or names nothing.
            nativeOrFront(std::move(id3), TagKind::Id3v2);
            tags.version1 = std::move(info);
            tags.kind1 = TagKind::RiffInfo;
            break;
        }
        case Container::Aiff: {
            TagTexts text;
            TagTexts id3;
            ReadAiffTags(bytes, start, text, id3);
            nativeOrFront(std::move(id3), TagKind::Id3v2);
            tags.version1 = std::move(text);
            tags.kind1 = TagKind::AiffText;
            break;
        }
        case Container::Ape:
            // EndTags is called directly because the APE tag belongs to version 2 here; endRole
            // would put it in version 1 whenever no record exists.
            EndTags(bytes, id3v1, ape);
            nativeOrFront(std::move(ape), TagKind::Ape);
            tags.version1 = std::move(id3v1);
            tags.kind1 = TagKind::Id3v1;
            break;
    }
    return tags;
}

}  // namespace quillow
