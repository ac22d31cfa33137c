#pragma once
// Reader of the ID3v2 tag at the start of a file: title and artist frames.
#include <string>

namespace quillow {

class Id3v2Reader {
public:
    Id3v2Reader() = default;

    void ResetData();
    // False when the tag header cannot be read (fields then reset); true
    // otherwise, with Exists() telling whether the file starts with a tag.
    bool ReadFromFile(const std::string& FileName);

    bool Exists() const { return exists_; }
    // UTF-8 texts up to their first zero character, leading and trailing
    // characters U+0001..U+0020 and leading byte-order marks removed.
    const std::string& Title() const { return title_; }
    const std::string& Artist() const { return artist_; }

private:
    bool exists_ = false;
    std::string title_;
    std::string artist_;
};

}  // namespace quillow
