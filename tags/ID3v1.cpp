#include "tags/ID3v1.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/ReadOnlyFile.h"
#include "tags/TextDecoding.h"

namespace {

// The ID3v1 layout (id3.org, "ID3v1"; no numbered sections): "TAG", title
// 30, artist 30, album 30, year 4, comment 30 (ID3v1.1: 28, a zero byte and
// the track), genre 1, at the very end of the file.
constexpr std::size_t kRecordSize = 128;
constexpr std::size_t kTitleOffset = 3;
constexpr std::size_t kArtistOffset = 33;
constexpr std::size_t kFieldSize = 30;

// Texts of the record are in the program's code page. A text ends at its
// first zero byte; then trailing filler (spaces, control characters) goes,
// leading spaces stay. Bytes 0x00..0x20 are exactly the code-page characters
// U+0000..U+0020, so the text is cut and trimmed before decoding.
std::string FieldText(std::string_view record, std::size_t offset) {
    const std::string_view field = record.substr(offset, kFieldSize);
    return quillow::tags::DecodeWindows1251(quillow::tags::FirstValueTrimmed(field, false));
}

}  // namespace

void quillow::Id3v1Reader::ResetData() {
    exists_ = false;
    title_.clear();
    artist_.clear();
}

bool quillow::Id3v1Reader::ReadFromFile(const std::string& FileName) {
    ResetData();

    std::array<char, kRecordSize> record{};
    {
        quillow::platform::ReadOnlyFile file;
        std::uint64_t length = 0;
        if (!file.Open(FileName) || !file.Size(length) || length < kRecordSize) return false;
        if (file.ReadAt(length - kRecordSize, record.data(), record.size()) !=
            static_cast<std::int64_t>(kRecordSize)) {
            return false;
        }
    }  // closed here, before anything else happens to the file

    const std::string_view bytes(record.data(), record.size());
    if (bytes.substr(0, 3) != "TAG") return true;

    exists_ = true;
    title_ = FieldText(bytes, kTitleOffset);
    artist_ = FieldText(bytes, kArtistOffset);
    return true;
}
