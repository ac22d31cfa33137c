// APE tags, "APEv2 specification" (Hydrogenaudio wiki; its pages "APE Tags
// Header", "APE Tag Item" and "APE Tag Flags"): items, then a 32-byte footer
// at the end of the file (before an ID3v1 record when one follows), an
// optional header of the same form before the items. APEv1 tags have the
// same footer and items without a header.
#include "tags/Ape.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "tags/ByteOrder.h"
#include "tags/TagText.h"

namespace quillow::tags {
namespace {

using platform::ByteSource;

// The footer: the preamble, the version (1000 or 2000), the tag's size (the
// items and the footer, not the header), the item count, the flags and 8
// reserved bytes.
constexpr std::size_t kSizeOffset = 12;
constexpr std::size_t kItemCountOffset = 16;
constexpr std::size_t kFlagsOffset = 20;
// Tag flags, bit 31: a header of the footer's form precedes the items.
constexpr std::uint64_t kHasHeader = 0x80000000;
// An item: the value's size, the item's flags, the key up to a zero byte,
// the value.
constexpr std::size_t kValueSizeOffset = 0;
constexpr std::size_t kItemFlagsOffset = 4;
constexpr std::size_t kKeyOffset = 8;
// Item flags, bits 1-2: what the value is. Only UTF-8 text names anything
// (binary and external items do not).
constexpr unsigned kItemTypeShift = 1;
constexpr std::uint64_t kItemTypeMask = 3;
constexpr std::uint64_t kItemTypeText = 0;
// Items looked at, at most.
constexpr std::uint64_t kMaxItems = 4096;
// Longest key (the specification allows 255 characters).
constexpr std::size_t kMaxKey = 255;

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

TagTexts ReadApeTag(const ByteSource& bytes, std::uint64_t end) {
    TagTexts tag;
    std::array<unsigned char, kApeFooterSize> footer{};
    if (end < kApeFooterSize ||
        !bytes.ReadExactly(end - kApeFooterSize, footer.data(), footer.size()) ||
        std::memcmp(footer.data(), kApePreamble.data(), kApePreamble.size()) != 0) {
        return tag;
    }
    const std::uint64_t size = LittleEndianAt(&footer[kSizeOffset], 4);
    const std::uint64_t count = LittleEndianAt(&footer[kItemCountOffset], 4);
    if (size < kApeFooterSize || size > end) return tag;
    tag.present = true;
    const bool header =
        (LittleEndianAt(&footer[kFlagsOffset], 4) & kHasHeader) && end - size >= kApeFooterSize;
    tag.begin = end - size - (header ? kApeFooterSize : 0);
    tag.end = end;
    const std::uint64_t itemsEnd = end - kApeFooterSize;
    std::uint64_t pos = end - size;
    bool haveTitle = false;
    bool haveArtist = false;
    for (std::uint64_t i = 0; i < count && i < kMaxItems && !(haveTitle && haveArtist); ++i) {
        std::array<char, kKeyOffset + kMaxKey + 1> head{};
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(head.size(), itemsEnd - pos));
        if (pos >= itemsEnd || want < kKeyOffset + 1 || !bytes.ReadExactly(pos, head.data(), want))
            break;
        const auto* b = reinterpret_cast<const unsigned char*>(head.data());
        const std::uint64_t valueSize = LittleEndianAt(b + kValueSizeOffset, 4);
        const std::uint64_t flags = LittleEndianAt(b + kItemFlagsOffset, 4);
        const std::string_view rest(head.data() + kKeyOffset, want - kKeyOffset);
        const std::size_t keyEnd = rest.find('\0');
        if (keyEnd == std::string_view::npos) break;
        const std::string_view key = rest.substr(0, keyEnd);
        const std::uint64_t value = pos + kKeyOffset + keyEnd + 1;
        if (valueSize > itemsEnd - value) break;
        pos = value + valueSize;
        if (((flags >> kItemTypeShift) & kItemTypeMask) != kItemTypeText) continue;
        std::string* target = nullptr;
        if (!haveTitle && EqualsNoCase(key, "title")) {
            target = &tag.title;
            haveTitle = true;
        } else if (!haveArtist && EqualsNoCase(key, "artist")) {
            target = &tag.artist;
            haveArtist = true;
        }
        if (target == nullptr) continue;
        std::array<char, kTextLimit> raw{};
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(valueSize, raw.size()));
        if (!bytes.ReadExactly(value, raw.data(), take)) break;
        // Several values are separated by zero bytes: the first counts.
        *target = TextFromUtf8(std::string_view(raw.data(), take), valueSize > take);
    }
    return tag;
}

}  // namespace quillow::tags
