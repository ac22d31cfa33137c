#include "tags/FileTags.h"

#include "tags/ID3v1.h"
#include "tags/ID3v2.h"

namespace quillow {

FileTags ReadFileTags(const platform::ByteSource& bytes) {
    FileTags tags;
    tags.version1 = ReadId3v1(bytes);
    tags.version2 = ReadId3v2(bytes);
    return tags;
}

}  // namespace quillow
