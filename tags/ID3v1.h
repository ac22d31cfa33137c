#pragma once
// Reader of the ID3v1 record: the last 128 bytes of a file.
#include <string>

namespace quillow {

class Id3v1Reader {
public:
    Id3v1Reader() = default;

    void ResetData();
    // False when the file cannot be read (fields then reset); true otherwise,
    // with Exists() telling whether the last 128 bytes are an ID3v1 record.
    bool ReadFromFile(const std::string& FileName);

    bool Exists() const { return exists_; }
    // UTF-8 texts up to their first zero character, trailing characters
    // U+0001..U+0020 removed.
    const std::string& Title() const { return title_; }
    const std::string& Artist() const { return artist_; }

private:
    bool exists_ = false;
    std::string title_;
    std::string artist_;
};

}  // namespace quillow
