// What a file is, from its first bytes, and which of its tags fill the two
// roles. Each container's reader is in a file of its own.
#include "tags/FileTags.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "tags/Ape.h"
#include "tags/Asf.h"
#include "tags/Flac.h"
#include "tags/ID3v1.h"
#include "tags/ID3v2.h"
#include "tags/Mp4.h"
#include "tags/Ogg.h"
#include "tags/Riff.h"

namespace quillow::tags {
namespace {

// ID3v2 tags in front looked past, at most (some writers stack them).
constexpr int kMaxLeadingTags = 4;
// Bytes of a container's start that tell it.
constexpr std::size_t kSniffSize = 16;
// The first bytes of the formats whose own tag is an APE tag: Monkey's
// Audio, WavPack, Musepack SV8 and SV7.
constexpr std::string_view kMonkeysAudio = "MAC ";
constexpr std::string_view kWavPack = "wvpk";
constexpr std::string_view kMusepack8 = "MPCK";
constexpr std::string_view kMusepack7 = "MP+";

bool Names(const TagTexts& tag) {
    return tag.present && !(tag.artist.empty() && tag.title.empty());
}

// The tags at the end of a file: an ID3v1 record in the last 128 bytes, an
// APE tag before it or in its place. Tags never share bytes, which rules out
// two look-alikes of a record: "TAG" 128 bytes from the end inside an APE
// tag that ends the file (its header's or its footer's "APETAGEX" holds
// "TAG", and so may an item), and a record or APE tag within what the
// container's own structures take (up to `frontEnd`: the ID3v2 tags in front,
// the blocks, pages, boxes or objects its reader walked). The last 128 bytes
// are read once, as a record and as the place of a footer.
void EndTags(const platform::ByteSource& bytes, std::uint64_t frontEnd, Charset charset,
             TagTexts& id3v1, TagTexts& ape) {
    id3v1 = {};
    ape = {};
    const std::uint64_t size = bytes.Size();
    std::array<char, kId3v1Size> last{};
    const bool read =
        size >= kId3v1Size && bytes.ReadExactly(size - kId3v1Size, last.data(), last.size());
    const std::string_view record(last.data(), read ? last.size() : 0);
    const bool footerAtEnd =
        read && record.substr(kId3v1Size - kApeFooterSize, kApePreamble.size()) == kApePreamble;
    if (footerAtEnd) ape = ReadApeTag(bytes, size);
    if (!ape.present) {
        if (read) id3v1 = Id3v1FromRecord(record, size - kId3v1Size, charset);
        if (id3v1.present || !footerAtEnd) {
            ape = ReadApeTag(bytes, id3v1.present ? size - kId3v1Size : size);
        }
    }
    if (id3v1.present && id3v1.begin < frontEnd) id3v1 = {};
    if (ape.present && ape.begin < frontEnd) ape = {};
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
        if (tag == 0 || tag > bytes.Size() - start) break;
        start += tag;
    }
    std::array<char, kSniffSize> head{};
    const std::int64_t got = bytes.ReadAt(start, head.data(), head.size());
    const std::string_view h(head.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
    const auto startsWith = [&h](std::string_view magic) {
        return h.substr(0, magic.size()) == magic;
    };
    if (h.size() < 4) return Container::Mpeg;
    if (startsWith(kFlacMarker)) return Container::Flac;
    if (startsWith(kOggCapture)) return Container::Ogg;
    if (h.substr(kMp4FileTypeOffset, kMp4FileType.size()) == kMp4FileType) return Container::Mp4;
    if (h.size() >= kAsfHeaderObject.size() &&
        std::memcmp(h.data(), kAsfHeaderObject.data(), kAsfHeaderObject.size()) == 0) {
        return Container::Asf;
    }
    if (IsWaveForm(h)) return Container::Wave;
    if (IsAiffForm(h)) return Container::Aiff;
    if (startsWith(kMonkeysAudio) || startsWith(kWavPack) || startsWith(kMusepack8) ||
        startsWith(kMusepack7)) {
        return Container::Ape;
    }
    return Container::Mpeg;
}

FileTags ReadFileTags(const platform::ByteSource& bytes, Charset charset) {
    FileTags tags;
    std::uint64_t start = 0;
    tags.container = SniffContainer(bytes, start);
    TagTexts id3v1;
    TagTexts ape;
    // The native tag in the version-2 role; an ID3v2 tag in front of the
    // container stands in for it when there is none, or when it names
    // nothing (taggers leave an empty comment block behind).
    // Where the container's structures read so far end: the end tags lie
    // behind them.
    std::uint64_t frontEnd = start;
    const auto nativeOrFront = [&](TagTexts native, TagKind kind) {
        frontEnd = std::max(frontEnd, native.end);
        TagTexts front;
        if (!Names(native)) front = ReadId3v2(bytes, charset);
        if (front.present) {
            tags.version2 = std::move(front);
            tags.kind2 = TagKind::Id3v2;
        } else {
            tags.version2 = std::move(native);
            tags.kind2 = kind;
        }
    };
    // The version-1 role from the end: the record first, else the APE tag.
    // A record that names nothing hides no APE tag before it, as a tag that
    // names nothing hides nothing elsewhere.
    const auto endRole = [&] {
        EndTags(bytes, frontEnd, charset, id3v1, ape);
        if (Names(id3v1) || !ape.present) {
            tags.version1 = std::move(id3v1);
            tags.kind1 = TagKind::Id3v1;
        } else {
            tags.version1 = std::move(ape);
            tags.kind1 = TagKind::Ape;
        }
    };
    switch (tags.container) {
        case Container::Mpeg:
            tags.version2 = ReadId3v2(bytes, charset);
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
            ReadWaveTags(bytes, start, info, id3, charset);
            nativeOrFront(std::move(id3), TagKind::Id3v2);
            tags.version1 = std::move(info);
            tags.kind1 = TagKind::RiffInfo;
            break;
        }
        case Container::Aiff: {
            TagTexts text;
            TagTexts id3;
            ReadAiffTags(bytes, start, text, id3, charset);
            nativeOrFront(std::move(id3), TagKind::Id3v2);
            tags.version1 = std::move(text);
            tags.kind1 = TagKind::AiffText;
            break;
        }
        case Container::Ape:
            EndTags(bytes, frontEnd, charset, id3v1, ape);
            nativeOrFront(std::move(ape), TagKind::Ape);
            tags.version1 = std::move(id3v1);
            tags.kind1 = TagKind::Id3v1;
            break;
    }
    return tags;
}

}  // namespace quillow::tags
