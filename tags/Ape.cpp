// APE tags (version 2, and version 1 read the same way) at the end of a file.
#include <array>
#include <cstring>
#include <string>

#include "tags/ByteOrder.h"
#include "tags/NativeTags.h"
#include "tags/TagText.h"

namespace quillow {
namespace {

using platform::ByteSource;
using tags::LittleEndianAt;

constexpr std::size_t kFooterSize = 32;
// Items looked at, at most.
constexpr std::uint64_t kMaxItems = 4096;
// Longest key (APEv2 allows 255 characters).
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
    std::array<unsigned char, kFooterSize> footer{};
    if (end < kFooterSize || !bytes.ReadExactly(end - kFooterSize, footer.data(), footer.size()) ||
        std::memcmp(footer.data(), "APETAGEX", 8) != 0) {
        return tag;
    }
    // The size counts the items and the footer, not a header before them.
    const std::uint64_t size = LittleEndianAt(&footer[12], 4);
    const std::uint64_t count = LittleEndianAt(&footer[16], 4);
    if (size < kFooterSize || size > end) return tag;
    tag.present = true;
    const std::uint64_t itemsEnd = end - kFooterSize;
    std::uint64_t pos = end - size;
    bool haveTitle = false;
    bool haveArtist = false;
    for (std::uint64_t i = 0; i < count && i < kMaxItems && !(haveTitle && haveArtist); ++i) {
        // Value size, flags, the key up to a zero byte, the value.
        std::array<char, 8 + kMaxKey + 1> head{};
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(head.size(), itemsEnd - pos));
        if (pos >= itemsEnd || want < 9 || !bytes.ReadExactly(pos, head.data(), want)) break;
        const auto* b = reinterpret_cast<const unsigned char*>(head.data());
        const std::uint64_t valueSize = LittleEndianAt(b, 4);
        const std::uint64_t flags = LittleEndianAt(b + 4, 4);
        const std::string_view rest(head.data() + 8, want - 8);
        const std::size_t keyEnd = rest.find('\0');
        if (keyEnd == std::string_view::npos) break;
        const std::string_view key = rest.substr(0, keyEnd);
        const std::uint64_t value = pos + 8 + keyEnd + 1;
        if (valueSize > itemsEnd - value) break;
        pos = value + valueSize;
        // Bits 1-2: 0 is UTF-8 text; binary and external items name nothing.
        if (((flags >> 1) & 3) != 0) continue;
        std::string* target = nullptr;
        if (!haveTitle && EqualsNoCase(key, "title")) {
            target = &tag.title;
            haveTitle = true;
        } else if (!haveArtist && EqualsNoCase(key, "artist")) {
            target = &tag.artist;
            haveArtist = true;
        }
        if (target == nullptr) continue;
        std::array<char, tags::kTextLimit> raw{};
        const auto take =
            static_cast<std::size_t>(std::min<std::uint64_t>(valueSize, raw.size()));
        if (!bytes.ReadExactly(value, raw.data(), take)) break;
        // Several values are separated by zero bytes: the first counts.
        *target = tags::TextFromUtf8(std::string_view(raw.data(), take), valueSize > take);
    }
    return tag;
}

}  // namespace quillow
