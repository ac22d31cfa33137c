// Ogg streams, RFC 3533 "The Ogg Encapsulation Format Version 0", section 6
// "The Ogg page format": each page a 27-byte header ("OggS", the version 0,
// the header type, the granule position, the stream's serial number, the
// page's sequence number, its checksum, the number of segments), a lacing
// table of that many bytes and the segments; a packet ends at a lacing value
// below 255. The comment is the second packet of the first logical stream:
// - Vorbis, "Vorbis I specification" 4.2.1 (a packet type and "vorbis"),
//   4.2.2 identification (type 1), 4.2.3 comment header (type 3), then the
//   Vorbis comment;
// - Opus, RFC 7845 "Ogg Encapsulation for the Opus Audio Codec" 5.1
//   "OpusHead" and 5.2 "OpusTags", then the Vorbis comment;
// - FLAC, RFC 9639 10.1 "Ogg Mapping" (a first packet 0x7F "FLAC", then one
//   metadata block per packet, the Vorbis comment right after STREAMINFO);
// - Speex, "The Speex Codec Manual" (version 1.2), "Ogg file format" (the
//   "Speex   " header, then a Vorbis comment without a framing bit).
#include "tags/Ogg.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "tags/ByteOrder.h"
#include "tags/Flac.h"
#include "tags/VorbisComment.h"

namespace quillow::tags {
namespace {

using platform::ByteSource;

// The page header.
constexpr std::size_t kVersionOffset = 4;
constexpr unsigned char kStreamVersion = 0;
constexpr std::size_t kSerialOffset = 14;
constexpr std::size_t kSegmentCountOffset = 26;
constexpr std::size_t kPageHeaderSize = 27;
constexpr std::size_t kMaxSegments = 255;
// A lacing value of 255 says the packet goes on in the next segment.
constexpr unsigned kMaxLacing = 255;
// Pages walked for the first two packets, at most (a comment holding a
// cover picture spans many pages; its texts usually come first).
constexpr int kMaxPages = 4096;

// The first bytes of each codec's first two packets.
constexpr std::string_view kVorbisIdentification("\x01vorbis", 7);
constexpr std::string_view kVorbisCommentHeader("\x03vorbis", 7);
constexpr std::string_view kOpusHead = "OpusHead";
constexpr std::string_view kOpusTags = "OpusTags";
constexpr std::string_view kOggFlacMapping =
    "\x7F"
    "FLAC";
constexpr std::string_view kSpeexHeader = "Speex   ";
constexpr std::size_t kLongestMagic = 8;
constexpr std::size_t kShortestMagic = 5;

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
// where its first two packets lie, and where the pages walked end. False
// when the bytes are no Ogg stream or the second packet does not end within
// the pages walked.
bool OggFirstPackets(const ByteSource& bytes, std::uint64_t start,
                     std::vector<PacketSource::Span>& first,
                     std::vector<PacketSource::Span>& second, std::uint64_t& walked) {
    std::uint64_t pos = start;
    std::uint32_t serial = 0;
    int packet = 0;
    std::uint64_t packetLength = 0;
    for (int page = 0; page < kMaxPages; ++page) {
        std::array<unsigned char, kPageHeaderSize + kMaxSegments> header{};
        if (!bytes.ReadExactly(pos, header.data(), kPageHeaderSize)) return false;
        if (std::memcmp(header.data(), kOggCapture.data(), kOggCapture.size()) != 0 ||
            header[kVersionOffset] != kStreamVersion) {
            return false;
        }
        const auto pageSerial =
            static_cast<std::uint32_t>(LittleEndianAt(&header[kSerialOffset], 4));
        if (page == 0) serial = pageSerial;
        const std::size_t segments = header[kSegmentCountOffset];
        const unsigned char* lacing = &header[kPageHeaderSize];
        if (!bytes.ReadExactly(pos + kPageHeaderSize, &header[kPageHeaderSize], segments))
            return false;
        std::uint64_t body = pos + kPageHeaderSize + segments;
        std::uint64_t bodyLength = 0;
        for (std::size_t i = 0; i < segments; ++i) bodyLength += lacing[i];
        if (pageSerial == serial) {
            // Packets end at a lacing value below 255.
            std::uint64_t spanStart = body;
            std::uint64_t spanLength = 0;
            for (std::size_t i = 0; i < segments && packet < 2; ++i) {
                spanLength += lacing[i];
                if (lacing[i] < kMaxLacing || i + 1 == segments) {
                    auto& spans = packet == 0 ? first : second;
                    if (spanLength > 0) spans.push_back({packetLength, spanStart, spanLength});
                    packetLength += spanLength;
                    spanStart += spanLength;
                    spanLength = 0;
                    if (lacing[i] < kMaxLacing) {
                        ++packet;
                        packetLength = 0;
                    }
                }
            }
        }
        pos = body + bodyLength;
        if (packet >= 2) {
            walked = std::min(pos, bytes.Size());
            return true;
        }
    }
    return false;
}

// A comment read from its packet takes, in the file, the pages walked to
// reach it.
TagTexts InFile(TagTexts tag, std::uint64_t begin, std::uint64_t end) {
    if (tag.present) {
        tag.begin = begin;
        tag.end = end;
    }
    return tag;
}

}  // namespace

TagTexts ReadOggComment(const ByteSource& bytes, std::uint64_t start) {
    std::vector<PacketSource::Span> firstSpans;
    std::vector<PacketSource::Span> secondSpans;
    std::uint64_t walked = 0;
    if (!OggFirstPackets(bytes, start, firstSpans, secondSpans, walked)) return {};
    const PacketSource first(bytes, std::move(firstSpans));
    const PacketSource second(bytes, std::move(secondSpans));
    std::array<char, kLongestMagic> magic{};
    if (first.ReadAt(0, magic.data(), magic.size()) < static_cast<std::int64_t>(kShortestMagic))
        return {};
    const std::string_view id(magic.data(), magic.size());
    std::array<char, kLongestMagic> head{};
    const std::int64_t got = second.ReadAt(0, head.data(), head.size());
    const std::string_view comment(head.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
    // Each codec's comment header and where its Vorbis comment begins.
    if (id.substr(0, kVorbisIdentification.size()) == kVorbisIdentification) {
        if (comment.substr(0, kVorbisCommentHeader.size()) != kVorbisCommentHeader) return {};
        return InFile(ReadVorbisComment(second, kVorbisCommentHeader.size()), start, walked);
    }
    if (id == kOpusHead) {
        if (comment != kOpusTags) return {};
        return InFile(ReadVorbisComment(second, kOpusTags.size()), start, walked);
    }
    if (id.substr(0, kOggFlacMapping.size()) == kOggFlacMapping) {
        // A FLAC metadata block, whose header comes first.
        if (comment.empty() || (static_cast<unsigned char>(comment[0]) & kFlacBlockTypeMask) !=
                                   kFlacVorbisCommentBlock) {
            return {};
        }
        return InFile(ReadVorbisComment(second, kFlacBlockHeaderSize), start, walked);
    }
    if (id == kSpeexHeader) return InFile(ReadVorbisComment(second, 0), start, walked);
    return {};
}

}  // namespace quillow::tags
