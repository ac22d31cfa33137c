#pragma once
// The tags of one file, in the two roles a name can come from: version 2,
// the container's own tag (an ID3v2 tag for MP3, the Vorbis comment of FLAC
// and Ogg, the item list of MP4, the ASF description, the ID3 chunk of WAV
// and AIFF, the APE tag of APE, WavPack and Musepack), and version 1, the
// older tag it also carries (an ID3v1 record, or an APE tag where no record
// is; LIST-INFO for WAV, NAME/AUTH for AIFF). The container is what the
// first bytes say, never the file's extension.
#include <cstdint>
#include <string_view>

#include "platform/ByteSource.h"
#include "tags/TagTexts.h"
#include "tags/TextDecoding.h"

namespace quillow::tags {

enum class Container { Mpeg, Flac, Ogg, Mp4, Asf, Wave, Aiff, Ape };

// Which tag gave a role its texts.
enum class TagKind { Id3v1, Id3v2, Ape, Asf, RiffInfo, AiffText, Vorbis, Mp4 };

// The kind's name in quillow-cli's records: "id3v1", "id3v2", "ape", "asf",
// "riff-info", "aiff-text", "vorbis", "mp4".
std::string_view TagKindName(TagKind kind);

struct FileTags {
    Container container = Container::Mpeg;
    TagTexts version1;
    TagKind kind1 = TagKind::Id3v1;
    TagTexts version2;
    TagKind kind2 = TagKind::Id3v2;
};

// What the first bytes say the file is (an ID3v2 tag in front looked
// past); `start` is where the container begins. Bytes of no known container
// are MPEG audio, whose tags are found anywhere.
Container SniffContainer(const platform::ByteSource& bytes, std::uint64_t& start);

// Every tag a file's bytes carry, each read once; 8-bit texts (ID3v1, ID3v2
// frames marked ISO-8859-1, RIFF and AIFF texts that are no UTF-8) by
// `charset`.
FileTags ReadFileTags(const platform::ByteSource& bytes, Charset charset = Charset::Auto);

}  // namespace quillow::tags
