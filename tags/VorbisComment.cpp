// Vorbis comments, "Vorbis I specification" (Xiph.Org), section 5.2.1
// "Comment encoding": a 32-bit little-endian vendor length and the vendor
// string, a 32-bit count of fields, then each field as a 32-bit length and
// "NAME=value" in UTF-8; field names are ASCII and compared without letter
// case (5.2.2). The framing bit that ends it in a Vorbis stream is not read.
#include "tags/VorbisComment.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "tags/ByteOrder.h"
#include "tags/TagText.h"

namespace quillow::tags {
namespace {

constexpr std::size_t kLengthSize = 4;
// Fields looked at, at most: a comment with more names nothing more.
constexpr std::uint32_t kMaxFields = 4096;
// The longest field name looked for ("ARTIST") and its "=".
constexpr std::size_t kLongestName = 7;

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (x != b[i]) return false;
    }
    return true;
}

}  // namespace

TagTexts ReadVorbisComment(const platform::ByteSource& packet, std::uint64_t offset) {
    TagTexts tag;
    std::array<unsigned char, kLengthSize> word{};
    if (!packet.ReadExactly(offset, word.data(), word.size())) return tag;
    std::uint64_t pos = offset + kLengthSize + LittleEndianAt(word.data(), 4);  // past the vendor
    if (!packet.ReadExactly(pos, word.data(), word.size())) return tag;
    const std::uint64_t count = LittleEndianAt(word.data(), 4);
    pos += kLengthSize;
    tag.present = true;
    bool haveTitle = false;
    bool haveArtist = false;
    for (std::uint64_t i = 0; i < count && i < kMaxFields && !(haveTitle && haveArtist); ++i) {
        if (!packet.ReadExactly(pos, word.data(), word.size())) break;
        const std::uint64_t length = LittleEndianAt(word.data(), 4);
        const std::uint64_t field = pos + kLengthSize;
        pos = field + length;
        // "TITLE=" and "ARTIST=" and the value's first bytes.
        std::array<char, kLongestName + kTextLimit> head{};
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(length, head.size()));
        const std::int64_t got = packet.ReadAt(field, head.data(), want);
        if (got != static_cast<std::int64_t>(want)) break;
        const std::string_view text(head.data(), want);
        const std::size_t equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view name = text.substr(0, equals);
        bool* have = nullptr;
        std::string* target = nullptr;
        if (!haveTitle && EqualsNoCase(name, "TITLE")) {
            have = &haveTitle;
            target = &tag.title;
        } else if (!haveArtist && EqualsNoCase(name, "ARTIST")) {
            have = &haveArtist;
            target = &tag.artist;
        }
        if (target == nullptr) continue;
        const std::uint64_t valueLength = length - equals - 1;
        const auto take =
            static_cast<std::size_t>(std::min<std::uint64_t>(valueLength, kTextLimit));
        // The value's first kTextLimit bytes are in `head` (the name is at
        // most 6 bytes and a '=').
        *target = TextFromUtf8(text.substr(equals + 1, take), valueLength > take);
        *have = true;
    }
    return tag;
}

}  // namespace quillow::tags
