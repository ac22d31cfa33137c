#include "tags/ID3v1.h"

#include <array>
#include <cstdint>
#include <string_view>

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

quillow::TagTexts quillow::ReadId3v1(const platform::ByteSource& bytes) {
    TagTexts tag;
    const std::uint64_t end = bytes.Size();
    std::array<char, kRecordSize> record{};
    if (end < kRecordSize || !bytes.ReadExactly(end - kRecordSize, record.data(), record.size())) {
        return tag;
    }
    const std::string_view view(record.data(), record.size());
    if (view.substr(0, 3) != "TAG") return tag;
    tag.present = true;
    tag.title = FieldText(view, kTitleOffset);
    tag.artist = FieldText(view, kArtistOffset);
    return tag;
}
