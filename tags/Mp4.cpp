// MP4 (M4A, M4B, MOV-style), ISO/IEC 14496-12 "ISO base media file format":
// boxes of a 32-bit big-endian size and a four-character type (4.2 "Object
// structure": a size of 1 puts a 64-bit size after the type, 0 runs to the
// end of the file), the "meta" box of 8.11.1 a full box with four bytes of
// version and flags. The item list and its "data" boxes are Apple's,
// "QuickTime File Format Specification", "Metadata" chapter ("Item list
// atom", "Data atom": a type indicator, a locale, the value; well-known
// type 1 is UTF-8, 2 UTF-16 big-endian).
#include "tags/Mp4.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "tags/ByteOrder.h"
#include "tags/TagText.h"

namespace quillow::tags {
namespace {

using platform::ByteSource;

// A box header: size, type, and the 64-bit size when the size is 1.
constexpr std::size_t kBoxHeaderSize = 8;
constexpr std::size_t kTypeOffset = 4;
constexpr std::size_t kTypeSize = 4;
constexpr std::size_t kLargeSizeOffset = 8;
constexpr std::size_t kLargeBoxHeaderSize = 16;
constexpr std::uint64_t kSizeIsLarge = 1;
constexpr std::uint64_t kSizeToEnd = 0;
// A full box's version and flags.
constexpr std::size_t kFullBoxSize = 4;
// A "data" box: the type indicator, the locale, then the value.
constexpr std::size_t kDataTypeSize = 4;
constexpr std::size_t kDataPrefixSize = 8;
constexpr std::uint64_t kDataUtf8 = 1;
constexpr std::uint64_t kDataUtf16BigEndian = 2;
// The items named for the title and the artist.
constexpr char kTitleItem[] = "\xA9nam";
constexpr char kArtistItem[] =
    "\xA9"
    "ART";
// Boxes looked at on one level, at most.
constexpr int kMaxBoxes = 4096;

struct Box {
    char type[4];
    std::uint64_t body = 0;  // where its contents begin
    std::uint64_t end = 0;   // where it ends, within its parent
};

// The box at `pos` inside a parent ending at `end`. False when none fits:
// a size below its own header, or reaching past the parent.
bool BoxAt(const ByteSource& bytes, std::uint64_t pos, std::uint64_t end, Box& box) {
    std::array<unsigned char, kLargeBoxHeaderSize> header{};
    if (pos + kBoxHeaderSize > end || !bytes.ReadExactly(pos, header.data(), kBoxHeaderSize))
        return false;
    std::memcpy(box.type, &header[kTypeOffset], kTypeSize);
    std::uint64_t size = BigEndianAt(header.data(), 4);
    std::uint64_t headerSize = kBoxHeaderSize;
    if (size == kSizeIsLarge) {
        if (pos + kLargeBoxHeaderSize > end ||
            !bytes.ReadExactly(pos + kLargeSizeOffset, &header[kLargeSizeOffset], 8))
            return false;
        size = BigEndianAt(&header[kLargeSizeOffset], 8);
        headerSize = kLargeBoxHeaderSize;
    } else if (size == kSizeToEnd) {
        size = end - pos;  // to the end of the parent (of the file)
    }
    if (size < headerSize || size > end - pos) return false;
    box.body = pos + headerSize;
    box.end = pos + size;
    return true;
}

// The first child of type `type` between `pos` and `end`.
bool FindChild(const ByteSource& bytes, std::uint64_t pos, std::uint64_t end, const char* type,
               Box& found) {
    for (int i = 0; i < kMaxBoxes && pos < end; ++i) {
        Box box;
        if (!BoxAt(bytes, pos, end, box)) return false;
        if (std::memcmp(box.type, type, kTypeSize) == 0) {
            found = box;
            return true;
        }
        pos = box.end;
    }
    return false;
}

// Where the children of a "meta" box begin: it is a full box (four bytes of
// version and flags) in the item-list form, a plain one in QuickTime's.
std::uint64_t MetaChildren(const ByteSource& bytes, const Box& meta) {
    std::array<unsigned char, kBoxHeaderSize> next{};
    if (bytes.ReadExactly(meta.body, next.data(), next.size()) &&
        std::memcmp(&next[kTypeOffset], "hdlr", kTypeSize) == 0) {
        return meta.body;
    }
    return meta.body + kFullBoxSize;
}

// The text of an item: its "data" box holds a type (1 UTF-8, 2 UTF-16
// big-endian), a locale and the value.
std::string ItemText(const ByteSource& bytes, const Box& item) {
    Box data;
    if (!FindChild(bytes, item.body, item.end, "data", data)) return {};
    std::array<unsigned char, kDataPrefixSize + kTextLimit> value{};
    if (data.end - data.body < kDataPrefixSize) return {};
    const std::uint64_t length = data.end - data.body - kDataPrefixSize;
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(length, kTextLimit));
    if (!bytes.ReadExactly(data.body, value.data(), kDataPrefixSize + want)) return {};
    const std::string_view raw(reinterpret_cast<const char*>(&value[kDataPrefixSize]), want);
    const std::uint64_t type = BigEndianAt(value.data(), kDataTypeSize);
    if (type == kDataUtf8) return TextFromUtf8(raw, length > want);
    if (type == kDataUtf16BigEndian) return TextFromUtf16(raw, ByteOrder::BigEndian, length > want);
    return {};
}

}  // namespace

TagTexts ReadMp4Tags(const ByteSource& bytes, std::uint64_t start) {
    TagTexts tag;
    const std::uint64_t size = bytes.Size();
    // The moov box, before or after the media data: only box headers are
    // read on the way.
    Box moov;
    if (!FindChild(bytes, start, size, "moov", moov)) return tag;
    Box meta;
    Box udta;
    const bool found = (FindChild(bytes, moov.body, moov.end, "udta", udta) &&
                        FindChild(bytes, udta.body, udta.end, "meta", meta)) ||
                       FindChild(bytes, moov.body, moov.end, "meta", meta);
    if (!found) return tag;
    Box ilst;
    if (!FindChild(bytes, MetaChildren(bytes, meta), meta.end, "ilst", ilst)) return tag;
    tag.present = true;
    tag.begin = start;
    tag.end = moov.end;
    std::uint64_t pos = ilst.body;
    bool haveTitle = false;
    bool haveArtist = false;
    for (int i = 0; i < kMaxBoxes && pos < ilst.end && !(haveTitle && haveArtist); ++i) {
        Box item;
        if (!BoxAt(bytes, pos, ilst.end, item)) break;
        if (!haveTitle && std::memcmp(item.type, kTitleItem, kTypeSize) == 0) {
            tag.title = ItemText(bytes, item);
            haveTitle = true;
        } else if (!haveArtist && std::memcmp(item.type, kArtistItem, kTypeSize) == 0) {
            tag.artist = ItemText(bytes, item);
            haveArtist = true;
        }
        pos = item.end;
    }
    return tag;
}

}  // namespace quillow::tags
