// Vorbis comments: in a FLAC metadata block and in an Ogg stream's comment
// header (Vorbis, Opus, FLAC and Speex streams).
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tags/ByteOrder.h"
#include "tags/NativeTags.h"
#include "tags/TagText.h"

namespace quillow {
namespace {

using platform::ByteSource;
using tags::BigEndianAt;
using tags::LittleEndianAt;

// Fields looked at, at most: a comment with more names nothing more.
constexpr std::uint32_t kMaxFields = 4096;
// FLAC metadata blocks looked at before the comment, at most.
constexpr int kMaxFlacBlocks = 256;
// Ogg pages walked for the first two packets, at most (a comment holding a
// cover picture spans many pages; its texts usually come first).
constexpr int kMaxOggPages = 4096;

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (x != b[i]) return false;
    }
    return true;
}

// The bytes of one Ogg packet, scattered over the pages that carry it, as
// one source.
class PacketSource : public ByteSource {
public:
    struct Span {
        std::uint64_t packetOffset;
        std::uint64_t fileOffset;
        std::uint64_t length;
    };
    PacketSource(const ByteSource& file, std::vector<Span> spans)
        : file_(file), spans_(std::move(spans)) {
        for (const Span& s : spans_) size_ += s.length;
    }
    std::uint64_t Size() const override { return size_; }
    std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const override {
        auto* out = static_cast<unsigned char*>(buffer);
        std::size_t done = 0;
        for (const Span& s : spans_) {
            if (done == count) break;
            const std::uint64_t at = offset + done;
            if (at < s.packetOffset || at >= s.packetOffset + s.length) continue;
            const std::uint64_t within = at - s.packetOffset;
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(s.length - within, count - done));
            const std::int64_t got = file_.ReadAt(s.fileOffset + within, out + done, n);
            if (got < 0) return done > 0 ? static_cast<std::int64_t>(done) : -1;
            done += static_cast<std::size_t>(got);
            if (static_cast<std::size_t>(got) < n) break;
        }
        return static_cast<std::int64_t>(done);
    }

private:
    const ByteSource& file_;
    std::vector<Span> spans_;
    std::uint64_t size_ = 0;
};

// Walks the pages of the first logical stream from `start` and collects
// where its first two packets lie. False when the bytes are no Ogg stream or
// the second packet does not end within the pages walked.
bool OggFirstPackets(const ByteSource& bytes, std::uint64_t start,
                     std::vector<PacketSource::Span>& first,
                     std::vector<PacketSource::Span>& second) {
    std::uint64_t pos = start;
    std::uint32_t serial = 0;
    int packet = 0;
    std::uint64_t packetLength = 0;
    for (int page = 0; page < kMaxOggPages; ++page) {
        std::array<unsigned char, 27 + 255> header{};
        if (!bytes.ReadExactly(pos, header.data(), 27)) return false;
        if (std::memcmp(header.data(), "OggS", 4) != 0 || header[4] != 0) return false;
        const auto pageSerial = static_cast<std::uint32_t>(LittleEndianAt(&header[14], 4));
        if (page == 0) serial = pageSerial;
        const std::size_t segments = header[26];
        if (!bytes.ReadExactly(pos + 27, &header[27], segments)) return false;
        std::uint64_t body = pos + 27 + segments;
        std::uint64_t bodyLength = 0;
        for (std::size_t i = 0; i < segments; ++i) bodyLength += header[27 + i];
        if (pageSerial == serial) {
            // Packets end at a lacing value below 255.
            std::uint64_t spanStart = body;
            std::uint64_t spanLength = 0;
            for (std::size_t i = 0; i < segments && packet < 2; ++i) {
                spanLength += header[27 + i];
                if (header[27 + i] < 255 || i + 1 == segments) {
                    auto& spans = packet == 0 ? first : second;
                    if (spanLength > 0) spans.push_back({packetLength, spanStart, spanLength});
                    packetLength += spanLength;
                    spanStart += spanLength;
                    spanLength = 0;
                    if (header[27 + i] < 255) {
                        ++packet;
                        packetLength = 0;
                    }
                }
            }
            if (packet >= 2) return true;
        }
        pos = body + bodyLength;
    }
    return false;
}

}  // namespace

TagTexts ReadVorbisComment(const ByteSource& packet, std::uint64_t offset) {
    TagTexts tag;
    std::array<unsigned char, 4> word{};
    if (!packet.ReadExactly(offset, word.data(), 4)) return tag;
    std::uint64_t pos = offset + 4 + LittleEndianAt(word.data(), 4);  // past the vendor
    if (!packet.ReadExactly(pos, word.data(), 4)) return tag;
    const std::uint64_t count = LittleEndianAt(word.data(), 4);
    pos += 4;
    tag.present = true;
    bool haveTitle = false;
    bool haveArtist = false;
    for (std::uint64_t i = 0; i < count && i < kMaxFields && !(haveTitle && haveArtist); ++i) {
        if (!packet.ReadExactly(pos, word.data(), 4)) break;
        const std::uint64_t length = LittleEndianAt(word.data(), 4);
        const std::uint64_t field = pos + 4;
        pos = field + length;
        // "TITLE=" and "ARTIST=" and the value's first bytes.
        std::array<char, 7 + tags::kTextLimit> head{};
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
            static_cast<std::size_t>(std::min<std::uint64_t>(valueLength, tags::kTextLimit));
        // The value's first kTextLimit bytes are in `head` (the name is at
        // most 6 bytes and a '=').
        *target = tags::TextFromUtf8(text.substr(equals + 1, take), valueLength > take);
        *have = true;
    }
    return tag;
}

TagTexts ReadFlacComment(const ByteSource& bytes, std::uint64_t start) {
    std::uint64_t pos = start + 4;  // "fLaC"
    for (int i = 0; i < kMaxFlacBlocks; ++i) {
        std::array<unsigned char, 4> header{};
        if (!bytes.ReadExactly(pos, header.data(), header.size())) break;
        const std::uint64_t length = BigEndianAt(&header[1], 3);
        if ((header[0] & 0x7F) == 4) {
            const platform::SliceSource block(bytes, pos + 4, length);
            return ReadVorbisComment(block, 0);
        }
        if (header[0] & 0x80) break;  // the last block
        pos += 4 + length;
    }
    return {};
}

TagTexts ReadOggComment(const ByteSource& bytes, std::uint64_t start) {
    std::vector<PacketSource::Span> firstSpans;
    std::vector<PacketSource::Span> secondSpans;
    if (!OggFirstPackets(bytes, start, firstSpans, secondSpans)) return {};
    const PacketSource first(bytes, std::move(firstSpans));
    const PacketSource second(bytes, std::move(secondSpans));
    std::array<char, 8> magic{};
    if (first.ReadAt(0, magic.data(), magic.size()) < 5) return {};
    const std::string_view id(magic.data(), magic.size());
    std::array<char, 8> head{};
    const std::int64_t got = second.ReadAt(0, head.data(), head.size());
    const std::string_view comment(head.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
    // Each codec's comment header and where its Vorbis comment begins.
    if (id.substr(0, 7) == std::string_view("\x01vorbis", 7)) {
        if (comment.substr(0, 7) != std::string_view("\x03vorbis", 7)) return {};
        return ReadVorbisComment(second, 7);
    }
    if (id == "OpusHead") {
        if (comment != "OpusTags") return {};
        return ReadVorbisComment(second, 8);
    }
    if (id.substr(0, 5) == "\x7F" "FLAC") {
        // A FLAC metadata block: type 4 is the comment.
        if (comment.empty() || (static_cast<unsigned char>(comment[0]) & 0x7F) != 4) return {};
        return ReadVorbisComment(second, 4);
    }
    if (id == "Speex   ") return ReadVorbisComment(second, 0);
    return {};
}

}  // namespace quillow
