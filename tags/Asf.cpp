// ASF, "Advanced Systems Format (ASF) Specification", revision 01.20.05
// (Microsoft, 2010): 3.1 Header Object (its GUID, 64-bit size, object count
// and two reserved bytes, then the header objects), 3.10 Content Description
// Object (five 16-bit lengths, then title, author, copyright, description
// and rating in UTF-16LE); the GUIDs are those of 10.1 and 10.2.
#include "tags/Asf.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "tags/ByteOrder.h"
#include "tags/TagText.h"

namespace quillow::tags {
namespace {

using platform::ByteSource;

constexpr std::array<unsigned char, 16> kContentDescription = {
    0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr std::size_t kGuidSize = 16;

// The Header Object: GUID, size (64 bits), the number of header objects
// (32 bits), two reserved bytes.
constexpr std::size_t kHeaderSizeOffset = 16;
constexpr std::size_t kHeaderObjectCountOffset = 24;
constexpr std::size_t kHeaderObjectSize = 30;
// Every object: GUID, size (64 bits, the object header included).
constexpr std::size_t kObjectSizeOffset = 16;
constexpr std::size_t kObjectHeaderSize = 24;
// The Content Description Object after its object header: the lengths in
// bytes of title, author, copyright, description and rating (16 bits each),
// then the texts in that order.
constexpr std::size_t kTitleLengthOffset = 24;
constexpr std::size_t kAuthorLengthOffset = 26;
constexpr std::size_t kDescriptionTextsOffset = 34;
// Objects of the header looked at, at most.
constexpr std::uint64_t kMaxObjects = 1024;

// A UTF-16 little-endian text of `length` bytes at `pos` (its zero at the end
// included in the length).
std::string TextAt(const ByteSource& bytes, std::uint64_t pos, std::uint64_t length) {
    std::array<char, kTextLimit> raw{};
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(length, raw.size()));
    if (!bytes.ReadExactly(pos, raw.data(), want)) return {};
    return TextFromUtf16(std::string_view(raw.data(), want), ByteOrder::LittleEndian,
                         length > want);
}

}  // namespace

TagTexts ReadAsfDescription(const ByteSource& bytes, std::uint64_t start) {
    TagTexts tag;
    std::array<unsigned char, kHeaderObjectSize> header{};
    if (!bytes.ReadExactly(start, header.data(), header.size()) ||
        std::memcmp(header.data(), kAsfHeaderObject.data(), kGuidSize) != 0) {
        return tag;
    }
    const std::uint64_t end =
        std::min(start + LittleEndianAt(&header[kHeaderSizeOffset], 8), bytes.Size());
    const std::uint64_t objects = LittleEndianAt(&header[kHeaderObjectCountOffset], 4);
    std::uint64_t pos = start + header.size();
    for (std::uint64_t i = 0; i < objects && i < kMaxObjects && pos + kObjectHeaderSize <= end;
         ++i) {
        std::array<unsigned char, kDescriptionTextsOffset> object{};
        if (!bytes.ReadExactly(pos, object.data(), kObjectHeaderSize)) break;
        const std::uint64_t size = LittleEndianAt(&object[kObjectSizeOffset], 8);
        if (size < kObjectHeaderSize || size > end - pos) break;
        if (std::memcmp(object.data(), kContentDescription.data(), kGuidSize) == 0) {
            if (size < kDescriptionTextsOffset ||
                !bytes.ReadExactly(pos + kObjectHeaderSize, &object[kObjectHeaderSize],
                                   kDescriptionTextsOffset - kObjectHeaderSize)) {
                break;
            }
            const std::uint64_t titleLength = LittleEndianAt(&object[kTitleLengthOffset], 2);
            const std::uint64_t authorLength = LittleEndianAt(&object[kAuthorLengthOffset], 2);
            const std::uint64_t texts = pos + kDescriptionTextsOffset;
            if (kDescriptionTextsOffset + titleLength + authorLength > size) break;
            tag.present = true;
            tag.begin = start;
            tag.end = end;
            tag.title = TextAt(bytes, texts, titleLength);
            tag.artist = TextAt(bytes, texts + titleLength, authorLength);
            return tag;
        }
        pos += size;
    }
    return tag;
}

}  // namespace quillow::tags
