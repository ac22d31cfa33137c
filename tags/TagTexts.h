#pragma once
// What one tag reader found in one file's bytes.
#include <string>

namespace quillow::tags {

struct TagTexts {
    // The tag is there (its texts may still be empty). A source that cannot
    // be read holds no tag.
    bool present = false;
    // UTF-8, cut at their first zero character and trimmed by the reader.
    std::string artist;
    std::string title;
};

}  // namespace quillow::tags
