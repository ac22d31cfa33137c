// MP4 (M4A, M4B, MOV-style) metadata: the iTunes-style item list.
#include <array>
#include <cstring>
#include <string>

#include "tags/ByteOrder.h"
#include "tags/NativeTags.h"
#include "tags/TagText.h"

namespace quillow {
namespace {

using platform::ByteSource;
using tags::BigEndianAt;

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
    std::array<unsigned char, 16> header{};
    if (pos + 8 > end || !bytes.ReadExactly(pos, header.data(), 8)) return false;
    std::memcpy(box.type, &header[4], 4);
    std::uint64_t size = BigEndianAt(header.data(), 4);
    std::uint64_t headerSize = 8;
    if (size == 1) {
        // A 64-bit size follows the type.
        if (pos + 16 > end || !bytes.ReadExactly(pos + 8, &header[8], 8)) return false;
        size = BigEndianAt(&header[8], 8);
        headerSize = 16;
    } else if (size == 0) {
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
        if (std::memcmp(box.type, type, 4) == 0) {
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
    std::array<unsigned char, 8> next{};
    if (bytes.ReadExactly(meta.body, next.data(), next.size()) &&
        std::memcmp(&next[4], "hdlr", 4) == 0) {
        return meta.body;
    }
    return meta.body + 4;
}

// The text of an item: its "data" box holds a type (1 UTF-8, 2 UTF-16
// big-endian), a locale and the value.
std::string ItemText(const ByteSource& bytes, const Box& item) {
    Box data;
    if (!FindChild(bytes, item.body, item.end, "data", data)) return {};
    std::array<unsigned char, 8 + tags::kTextLimit> value{};
    if (data.end - data.body < 8) return {};
    const std::uint64_t length = data.end - data.body - 8;
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(length, tags::kTextLimit));
    if (!bytes.ReadExactly(data.body, value.data(), 8 + want)) return {};
    const std::string_view raw(reinterpret_cast<const char*>(&value[8]), want);
    const std::uint64_t type = BigEndianAt(value.data(), 4);
    if (type == 1) return tags::TextFromUtf8(raw, length > want);
    if (type == 2) return tags::TextFromUtf16(raw, tags::ByteOrder::BigEndian, length > want);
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
    std::uint64_t pos = ilst.body;
    bool haveTitle = false;
    bool haveArtist = false;
    for (int i = 0; i < kMaxBoxes && pos < ilst.end && !(haveTitle && haveArtist); ++i) {
        Box item;
        if (!BoxAt(bytes, pos, ilst.end, item)) break;
        if (!haveTitle && std::memcmp(item.type, "\xA9nam", 4) == 0) {
            tag.title = ItemText(bytes, item);
            haveTitle = true;
        } else if (!haveArtist && std::memcmp(item.type, "\xA9" "ART", 4) == 0) {
            tag.artist = ItemText(bytes, item);
            haveArtist = true;
        }
        pos = item.end;
    }
    return tag;
}

}  // namespace quillow
