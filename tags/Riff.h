#pragma once
// Readers of the chunked containers: RIFF WAVE and RF64, AIFF and AIFC.
#include <cstdint>
#include <string_view>

#include "platform/ByteSource.h"
#include "tags/TagTexts.h"
#include "tags/TextDecoding.h"

namespace quillow::tags {

// Whether the first 12 bytes of a container are a WAVE form ("RIFF" or
// "RF64", then "WAVE"), or an AIFF or AIFC form ("FORM", then "AIFF" or
// "AIFC").
bool IsWaveForm(std::string_view head);
bool IsAiffForm(std::string_view head);

// RIFF WAVE or RF64: the LIST-INFO texts INAM and IART (`info`) and the
// ID3v2 tag of an "id3 " or "ID3 " chunk (`id3`). 8-bit texts by `charset`.
void ReadWaveTags(const platform::ByteSource& bytes, std::uint64_t start, TagTexts& info,
                  TagTexts& id3, Charset charset = Charset::Auto);

// AIFF or AIFC: the NAME and AUTH texts (`text`) and the ID3v2 tag of an
// "ID3 " chunk (`id3`). 8-bit texts by `charset`.
void ReadAiffTags(const platform::ByteSource& bytes, std::uint64_t start, TagTexts& text,
                  TagTexts& id3, Charset charset = Charset::Auto);

}  // namespace quillow::tags
