#pragma once
// Readers of the tags other containers carry. Each takes the file's bytes
// (and where its container starts, behind an ID3v2 tag in front), reads only
// the headers on its way and the values it wants, never more than a bounded
// amount whatever sizes the bytes claim, and gives the tag's texts.
#include <cstdint>

#include "platform/ByteSource.h"
#include "tags/TagTexts.h"

namespace quillow {

// FLAC: the VORBIS_COMMENT metadata block ("fLaC" at `start`).
TagTexts ReadFlacComment(const platform::ByteSource& bytes, std::uint64_t start);

// Ogg: the comment header of the first logical stream when it is Vorbis,
// Opus, FLAC or Speex ("OggS" at `start`).
TagTexts ReadOggComment(const platform::ByteSource& bytes, std::uint64_t start);

// The Vorbis comment of `packet` from `offset` on: vendor, then fields
// "NAME=value"; TITLE and ARTIST in any letter case, the first of each.
TagTexts ReadVorbisComment(const platform::ByteSource& packet, std::uint64_t offset);

// MP4: moov/udta/meta/ilst (or moov/meta/ilst) "©nam" and "©ART", the moov
// box found wherever it lies among the top-level boxes.
TagTexts ReadMp4Tags(const platform::ByteSource& bytes, std::uint64_t start);

// ASF: the Content Description Object's title and author.
TagTexts ReadAsfDescription(const platform::ByteSource& bytes, std::uint64_t start);

// RIFF WAVE or RF64: the LIST-INFO texts INAM and IART (`info`) and the
// ID3v2 tag of an "id3 " or "ID3 " chunk (`id3`).
void ReadWaveTags(const platform::ByteSource& bytes, std::uint64_t start, TagTexts& info,
                  TagTexts& id3);

// AIFF or AIFC: the NAME and AUTH texts (`text`) and the ID3v2 tag of an
// "ID3 " chunk (`id3`).
void ReadAiffTags(const platform::ByteSource& bytes, std::uint64_t start, TagTexts& text,
                  TagTexts& id3);

// APEv2 (or APEv1) whose footer ends `end` bytes into the source: "Title"
// and "Artist" in any letter case.
TagTexts ReadApeTag(const platform::ByteSource& bytes, std::uint64_t end);

}  // namespace quillow
