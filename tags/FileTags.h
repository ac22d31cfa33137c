#pragma once
// The tags of one file, in the two roles a name can come from: version 1
// (the older tag a file carries, such as an ID3v1 record at its end) and
// version 2 (its main tag, such as an ID3v2 tag at its start).
#include "platform/ByteSource.h"
#include "tags/TagTexts.h"

namespace quillow {

// Which tag gave a role its texts.
enum class TagKind { Id3v1, Id3v2 };

struct FileTags {
    TagTexts version1;
    TagKind kind1 = TagKind::Id3v1;
    TagTexts version2;
    TagKind kind2 = TagKind::Id3v2;
};

// Every tag a file's bytes carry, each read once.
FileTags ReadFileTags(const platform::ByteSource& bytes);

}  // namespace quillow
