// ASF (WMA, WMV): the Content Description Object of the header.
#include <array>
#include <cstring>

#include "tags/ByteOrder.h"
#include "tags/NativeTags.h"
#include "tags/TagText.h"

namespace quillow {
namespace {

using platform::ByteSource;
using tags::LittleEndianAt;

// The objects' identifiers as they lie in the file.
constexpr unsigned char kHeaderObject[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                             0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr unsigned char kContentDescription[16] = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66,
                                                   0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA,
                                                   0x00, 0x62, 0xCE, 0x6C};
// Objects of the header looked at, at most.
constexpr std::uint64_t kMaxObjects = 1024;

// A UTF-16 little-endian text of `length` bytes at `pos` (its zero at the end
// included in the length).
std::string TextAt(const ByteSource& bytes, std::uint64_t pos, std::uint64_t length) {
    std::array<char, tags::kTextLimit> raw{};
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(length, raw.size()));
    if (!bytes.ReadExactly(pos, raw.data(), want)) return {};
    return tags::TextFromUtf16(std::string_view(raw.data(), want), tags::ByteOrder::LittleEndian,
                               length > want);
}

}  // namespace

TagTexts ReadAsfDescription(const ByteSource& bytes, std::uint64_t start) {
    TagTexts tag;
    std::array<unsigned char, 30> header{};
    if (!bytes.ReadExactly(start, header.data(), header.size()) ||
        std::memcmp(header.data(), kHeaderObject, 16) != 0) {
        return tag;
    }
    const std::uint64_t end = std::min(start + LittleEndianAt(&header[16], 8), bytes.Size());
    const std::uint64_t objects = LittleEndianAt(&header[24], 4);
    std::uint64_t pos = start + header.size();
    for (std::uint64_t i = 0; i < objects && i < kMaxObjects && pos + 24 <= end; ++i) {
        std::array<unsigned char, 24 + 10> object{};
        if (!bytes.ReadExactly(pos, object.data(), 24)) break;
        const std::uint64_t size = LittleEndianAt(&object[16], 8);
        if (size < 24 || size > end - pos) break;
        if (std::memcmp(object.data(), kContentDescription, 16) == 0) {
            // Five lengths (title, author, copyright, description, rating),
            // then the texts in that order.
            if (size < 34 || !bytes.ReadExactly(pos + 24, &object[24], 10)) break;
            const std::uint64_t titleLength = LittleEndianAt(&object[24], 2);
            const std::uint64_t authorLength = LittleEndianAt(&object[26], 2);
            const std::uint64_t texts = pos + 34;
            if (34 + titleLength + authorLength > size) break;
            tag.present = true;
            tag.title = TextAt(bytes, texts, titleLength);
            tag.artist = TextAt(bytes, texts + titleLength, authorLength);
            return tag;
        }
        pos += size;
    }
    return tag;
}

}  // namespace quillow
