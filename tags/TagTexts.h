#pragma once
// What one tag reader found in one file's bytes.
#include <cstdint>
#include <string>

namespace quillow::tags {

struct TagTexts {
    // The tag is there (its texts may still be empty). A source that cannot
    // be read holds no tag.
    bool present = false;
    // UTF-8, cut at their first zero character and trimmed by the reader.
    std::string artist;
    std::string title;
    // The bytes of the source the tag takes, [begin, end): from its first
    // byte (a header's) to the end of what its reader took as the tag's, the
    // container's headers walked on the way to it included. Tags never share
    // bytes; the readers of the tags at a file's end go by this. Both 0 when
    // no tag is present.
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

}  // namespace quillow::tags
