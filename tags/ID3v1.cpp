// ID3v1 and ID3v1.1 (id3.org, "ID3v1"; the page has no numbered sections):
// a 128-byte record at the very end of the file, "TAG", title 30, artist 30,
// album 30, year 4, comment 30 (in 1.1: 28, a zero byte and the track),
// genre 1. Only the title and the artist are read.
#include "tags/ID3v1.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "tags/TextDecoding.h"

namespace quillow::tags {
namespace {

constexpr std::size_t kTitleOffset = 3;
constexpr std::size_t kArtistOffset = 33;
constexpr std::size_t kFieldSize = 30;

// Texts of the record are 8-bit, each read by `charset` on its own. A text
// ends at its first zero byte; then trailing filler (spaces, control
// characters) goes, leading spaces stay. Bytes 0x00..0x20 are exactly the
// characters U+0000..U+0020 in either code page, so the text is cut and
// trimmed before decoding.
std::string FieldText(std::string_view record, std::size_t offset, Charset charset) {
    const std::string_view field = record.substr(offset, kFieldSize);
    return DecodeEightBit(FirstValueTrimmed(field, false), charset);
}

}  // namespace

TagTexts Id3v1FromRecord(std::string_view record, std::uint64_t offset, Charset charset) {
    TagTexts tag;
    if (record.size() != kId3v1Size || record.substr(0, kId3v1Magic.size()) != kId3v1Magic) {
        return tag;
    }
    tag.present = true;
    tag.title = FieldText(record, kTitleOffset, charset);
    tag.artist = FieldText(record, kArtistOffset, charset);
    tag.begin = offset;
    tag.end = offset + kId3v1Size;
    return tag;
}

TagTexts ReadId3v1(const platform::ByteSource& bytes, Charset charset) {
    const std::uint64_t end = bytes.Size();
    std::array<char, kId3v1Size> record{};
    if (end < kId3v1Size || !bytes.ReadExactly(end - kId3v1Size, record.data(), record.size())) {
        return {};
    }
    return Id3v1FromRecord(std::string_view(record.data(), record.size()), end - kId3v1Size,
                           charset);
}

}  // namespace quillow::tags
