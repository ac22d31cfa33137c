// ID3v2 (id3.org): "ID3 tag version 2" (2.2.0, 1998), "ID3 tag version
// 2.3.0" (1999) and "ID3 tag version 2.4.0 - Main Structure" (2000); the
// sections cited below are theirs. A 10-byte tag header, an optional
// extended header, then frames back to back up to the tag's size, then
// padding. Only the title and lead-artist text frames are read.
#include "tags/ID3v2.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "tags/TextDecoding.h"

namespace quillow::tags {
namespace {

using platform::ByteSource;

// The tag header (2.2 3.1, 2.3 3.1, 2.4 structure 3.1): "ID3", the major
// version, the revision, the flags and four synchsafe size bytes.
constexpr std::size_t kTagHeaderSize = 10;
constexpr std::size_t kMajorVersionOffset = 3;
constexpr std::size_t kFlagsOffset = 5;
constexpr std::size_t kSizeOffset = 6;
// A 2.4 footer repeats the header at the tag's end (2.4 structure 3.4).
constexpr unsigned char kTagFooter = 0x10;
constexpr std::size_t kFooterSize = 10;
// No more of one frame than this is ever read or held.
constexpr std::size_t kFrameBufferSize = 250;
using FrameBuffer = std::array<unsigned char, kFrameBufferSize>;

// Tag header flags: ID3v2.2 3.1, ID3v2.3 3.1, ID3v2.4 structure 3.1.
constexpr unsigned char kTagUnsynchronised = 0x80;
constexpr unsigned char kTagExtendedHeader = 0x40;  // 2.3 and 2.4
constexpr unsigned char kTagCompressed = 0x40;      // 2.2: no scheme was ever defined

// How the frames of one major version are laid out: ID3v2.2 3.2 (three-
// character ID, three size bytes, no flags), ID3v2.3 3.3, ID3v2.4 structure 4.
// The frame ID opens the header and the size follows it.
struct FrameLayout {
    unsigned char version;
    std::size_t headerSize;  // bytes before the frame data
    std::size_t idSize;      // bytes of the frame ID at the start of the header
    std::size_t sizeBytes;   // bytes of the size, right after the ID
    std::string_view titleId;
    std::string_view artistId;
};

constexpr FrameLayout kLayoutV2{2, 6, 3, 3, "TT2", "TP1"};
constexpr FrameLayout kLayoutV3{3, 10, 4, 4, "TIT2", "TPE1"};
constexpr FrameLayout kLayoutV4{4, 10, 4, 4, "TIT2", "TPE1"};
// 2.3 and 2.4: the second of the two flag bytes holds the format flags.
constexpr std::size_t kFormatFlagsOffset = 9;

// Format flags of a 2.3 frame (2.3 3.3.1).
constexpr unsigned char kV3Compressed = 0x80;
constexpr unsigned char kV3Encrypted = 0x40;
constexpr unsigned char kV3Grouped = 0x20;
// Format flags of a 2.4 frame (2.4 structure 4.1.2).
constexpr unsigned char kV4Grouped = 0x40;
constexpr unsigned char kV4Compressed = 0x08;
constexpr unsigned char kV4Encrypted = 0x04;
constexpr unsigned char kV4Unsynchronised = 0x02;
constexpr unsigned char kV4DataLength = 0x01;
// Bytes a group ID and a data length indicator put before a frame's data.
constexpr std::size_t kGroupIdSize = 1;
constexpr std::size_t kDataLengthSize = 4;

// Text encodings of a text frame's first byte (2.3 4.2, 2.4 structure 4).
constexpr unsigned char kEncodingLatin1 = 0;
constexpr unsigned char kEncodingUtf16 = 1;
constexpr unsigned char kEncodingUtf16BigEndian = 2;
constexpr unsigned char kEncodingUtf8 = 3;

const FrameLayout* LayoutFor(unsigned char majorVersion) {
    switch (majorVersion) {
        case 2:
            return &kLayoutV2;
        case 3:
            return &kLayoutV3;
        case 4:
            return &kLayoutV4;
        default:
            return nullptr;
    }
}

std::uint32_t BigEndian(const unsigned char* b, std::size_t count) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < count; ++i) v = (v << 8) | b[i];
    return v;
}

// Synchsafe integers: seven bits a byte, the highest bit zero (ID3v2.4
// structure 6.2).
bool IsSynchsafe(const unsigned char* b) { return ((b[0] | b[1] | b[2] | b[3]) & 0x80) == 0; }

std::uint32_t Synchsafe(const unsigned char* b) {
    return (std::uint32_t{b[0]} << 21) | (std::uint32_t{b[1]} << 14) | (std::uint32_t{b[2]} << 7) |
           b[3];
}

bool IsTagHeader(const unsigned char* header) {
    return std::memcmp(header, kId3v2Magic.data(), kId3v2Magic.size()) == 0;
}

bool IsZero(const unsigned char* bytes, std::size_t count) {
    return std::all_of(bytes, bytes + count, [](unsigned char b) { return b == 0; });
}

// Number of zero bytes at the front of `bytes`, eight at a time.
std::size_t LeadingZeroBytes(const unsigned char* bytes, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        if (word != 0) break;
    }
    while (i < count && bytes[i] == 0) ++i;
    return i;
}

// Size of the whole tag, header included. The header's synchsafe size leaves
// out the header itself (ID3v2.3 3.1, ID3v2.4 structure 3.1); the size bytes
// enter with their full value (the highest bit is not cleared).
std::uint64_t TagSize(const unsigned char* header) {
    const unsigned char* size = header + kSizeOffset;
    return (std::uint64_t{size[0]} << 21) + (std::uint64_t{size[1]} << 14) +
           (std::uint64_t{size[2]} << 7) + std::uint64_t{size[3]} + kTagHeaderSize;
}

// Undoes unsynchronisation in place (0xFF 0x00 becomes 0xFF: ID3v2.3 5,
// ID3v2.4 structure 6.1); `afterFF` carries the state from one piece of the
// same run to the next. Returns the number of bytes left.
std::size_t Resynchronise(unsigned char* bytes, std::size_t count, bool& afterFF) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char b = bytes[i];
        if (afterFF && b == 0) {
            afterFF = false;
            continue;
        }
        bytes[out++] = b;
        afterFF = b == 0xFF;
    }
    return out;
}

// Text of a text frame: an encoding byte, then the text. Encoding 0 is an
// 8-bit text read by `charset` (taggers of Russian files wrote windows-1251
// there, where the format says ISO-8859-1), 1 UTF-16 with a byte-order mark (little-endian
// without one), 2 UTF-16 big-endian, 3 UTF-8; any other value gives no text.
// A frame may hold several values separated by zero characters (2.4 says
// so, and 2.3 writers do it too): the first one counts. It is then trimmed
// of U+0000..U+0020 at both ends and of byte-order marks at its front. A
// text `cut` at the buffer's end loses a character cut short.
std::string FrameText(std::string_view data, bool cut, Charset charset) {
    if (data.empty()) return {};
    const auto encoding = static_cast<unsigned char>(data.front());
    std::string_view text = data.substr(1);
    const auto orderOfMark = [](std::string_view bytes) {
        return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
                       static_cast<unsigned char>(bytes[1]) == 0xFF
                   ? ByteOrder::BigEndian
                   : ByteOrder::LittleEndian;
    };
    std::string decoded;
    switch (encoding) {
        case kEncodingLatin1:
            decoded = DecodeEightBit(text, charset);
            break;
        case kEncodingUtf16:
            if (cut) text = DropCutCharacterUtf16(text, orderOfMark(text));
            decoded = DecodeUtf16WithBom(text);
            break;
        case kEncodingUtf16BigEndian:
            if (cut) text = DropCutCharacterUtf16(text, ByteOrder::BigEndian);
            decoded = DecodeUtf16(text, ByteOrder::BigEndian);
            break;
        case kEncodingUtf8:
            if (cut) text = DropCutCharacterUtf8(text);
            decoded = DecodeUtf8(text);
            break;
        default:
            return {};
    }
    return std::string(FirstValueTrimmed(decoded, true));
}

// The bytes of a tag after its header, as the frames see them. Positions
// count from the start of the file. In a plain tag they are file offsets,
// and reads may go on past the tag's end to the end of the file. In a tag
// unsynchronised as a whole (2.2, 2.3) they count the bytes after decoding,
// which can only be read one after the other and end at the tag's end.
class TagStream {
public:
    TagStream(const ByteSource& file, std::uint64_t fileLength, std::uint64_t tagEnd,
              bool unsynchronised)
        : file_(file), fileLength_(fileLength), tagEnd_(tagEnd), unsync_(unsynchronised) {}

    std::uint64_t Position() const { return pos_; }
    bool Unsynchronised() const { return unsync_; }

    // Whether another frame header is to be read.
    bool More() const {
        if (failed_) return false;
        return unsync_ ? raw_ < tagEnd_ : pos_ < tagEnd_ && pos_ < fileLength_;
    }

    // Reads exactly `count` bytes; anything less is a failure.
    bool Read(unsigned char* buffer, std::size_t count) {
        if (failed_) return false;
        if (!unsync_) {
            if (file_.ReadAt(pos_, buffer, count) != static_cast<std::int64_t>(count))
                return Fail();
            pos_ += count;
            return true;
        }
        std::size_t have = 0;
        while (have < count) {
            if (raw_ >= tagEnd_) return Fail();
            have += DecodeSome(buffer + have, count - have);
            if (failed_) return false;
        }
        return true;
    }

    // Moves on to `target`; `scratch` takes the bytes passed in a tag that
    // has to be decoded to be passed. Moving past the end is no failure:
    // More() then ends the walk.
    void MoveTo(std::uint64_t target, FrameBuffer& scratch) {
        if (!unsync_) {
            pos_ = std::max(pos_, target);
            return;
        }
        while (pos_ < target && raw_ < tagEnd_ && !failed_) {
            DecodeSome(scratch.data(), static_cast<std::size_t>(
                                           std::min<std::uint64_t>(target - pos_, scratch.size())));
        }
    }

    // Passes each whole `slot`-byte run of zero bytes that starts before the
    // tag's end, without a read per slot; stops at the first other slot. A
    // slot cut short is left for the walk, whose read of it fails.
    void SkipZeroSlots(std::size_t slot, FrameBuffer& scratch) {
        // Zero bytes decode to themselves unless they follow 0xFF, which an
        // all-zero run never does once it has begun.
        if (unsync_ && afterFF_) return;
        const std::size_t perChunk = scratch.size() / slot * slot;
        while (More()) {
            const std::uint64_t at = unsync_ ? raw_ : pos_;
            std::size_t want = perChunk;
            if (unsync_)
                want = static_cast<std::size_t>(std::min<std::uint64_t>(want, tagEnd_ - raw_));
            const std::int64_t got = file_.ReadAt(at, scratch.data(), want);
            if (got <= 0) return;
            const std::size_t whole = static_cast<std::size_t>(got) / slot;
            // The slots that are all zero, up to the first that is not; each
            // is passed while another frame header is still to be read.
            const std::size_t zeroSlots = LeadingZeroBytes(scratch.data(), whole * slot) / slot;
            const std::size_t passed = std::min<std::uint64_t>(zeroSlots, SlotsBeforeEnd(slot));
            pos_ += passed * slot;
            if (unsync_) raw_ += passed * slot;
            if (passed < whole) return;
            if (whole * slot < perChunk) return;
        }
    }

    // Whether a frame header, the tag's padding or the tag's end can begin at
    // `pos` (plain tags only).
    bool CanStartFrame(std::uint64_t pos, std::size_t idSize) const {
        if (pos == tagEnd_) return true;
        if (pos > tagEnd_) return false;
        std::array<unsigned char, 4> id{};
        if (file_.ReadAt(pos, id.data(), idSize) != static_cast<std::int64_t>(idSize)) return false;
        if (IsZero(id.data(), idSize)) return true;
        return std::all_of(
            id.begin(), id.begin() + static_cast<std::ptrdiff_t>(idSize),
            [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
    }

private:
    bool Fail() {
        failed_ = true;
        return false;
    }

    // How many `slot`-byte steps forward More() still allows: steps are taken
    // while the position is before the end.
    std::uint64_t SlotsBeforeEnd(std::size_t slot) const {
        if (failed_) return 0;
        const std::uint64_t at = unsync_ ? raw_ : pos_;
        const std::uint64_t end = unsync_ ? tagEnd_ : std::min(tagEnd_, fileLength_);
        return at >= end ? 0 : (end - at + slot - 1) / slot;
    }

    // Reads up to `count` raw bytes of an unsynchronised tag (never past its
    // end) into `out`, decodes them in place and returns how many remain.
    std::size_t DecodeSome(unsigned char* out, std::size_t count) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count, tagEnd_ - raw_));
        const std::int64_t got = file_.ReadAt(raw_, out, want);
        if (got <= 0) {
            Fail();
            return 0;
        }
        raw_ += static_cast<std::uint64_t>(got);
        const std::size_t decoded = Resynchronise(out, static_cast<std::size_t>(got), afterFF_);
        pos_ += decoded;
        return decoded;
    }

    const ByteSource& file_;
    std::uint64_t fileLength_;
    std::uint64_t tagEnd_;
    bool unsync_;
    std::uint64_t pos_ = kTagHeaderSize;
    std::uint64_t raw_ = kTagHeaderSize;  // file offset behind the decoded bytes
    bool afterFF_ = false;
    bool failed_ = false;
};

// What a frame header says about the data that follows it.
struct FrameHeader {
    std::string_view id;
    std::uint32_t size = 0;       // data bytes on the stream
    bool unreadable = false;      // compressed or encrypted
    bool unsynchronised = false;  // 2.4: the data is unsynchronised
    std::size_t prefix = 0;       // bytes before the text (group ID, data length)
};

// The frames of one tag, from behind its header (and extended header) to
// the tag's end.
class FrameWalk {
public:
    FrameWalk(TagStream& stream, const FrameLayout& layout, bool extendedHeader,
              bool allFramesUnsynchronised, Charset charset)
        : stream_(stream),
          layout_(layout),
          extended_(extendedHeader),
          allUnsync_(allFramesUnsynchronised),
          charset_(charset) {}

    // Walks every frame; a failing read ends the walk and drops the frame
    // being read. The texts of the last title and artist frames read stay.
    void Run(std::string& title, std::string& artist) {
        if (extended_ && !SkipExtendedHeader()) return;
        std::array<unsigned char, 10> raw{};
        while (stream_.More()) {
            if (!stream_.Read(raw.data(), layout_.headerSize)) return;
            if (IsZero(raw.data(), layout_.headerSize)) {
                // Padding (ID3v2.4 structure 3.3): an all-zero frame header
                // with size 0 that matches nothing, one frame header at a time.
                stream_.SkipZeroSlots(layout_.headerSize, buffer_);
                continue;
            }
            const std::uint64_t dataStart = stream_.Position();
            const FrameHeader frame = Parse(raw.data(), dataStart);
            std::string* target = frame.id == layout_.titleId    ? &title
                                  : frame.id == layout_.artistId ? &artist
                                                                 : nullptr;
            // Other frames (pictures among them) are passed without a read
            // where the tag allows it.
            if (target && !frame.unreadable && !ReadText(frame, *target)) return;
            stream_.MoveTo(dataStart + frame.size, buffer_);
        }
    }

private:
    // Moves past an extended header. False when it is malformed: then no
    // frame is looked for.
    bool SkipExtendedHeader() {
        std::array<unsigned char, 4> size{};
        const std::uint64_t start = stream_.Position();
        if (!stream_.Read(size.data(), size.size())) return false;
        if (layout_.version == 3) {
            // The size leaves out its own four bytes (ID3v2.3 3.2).
            stream_.MoveTo(start + 4 + BigEndian(size.data(), 4), buffer_);
            return true;
        }
        // 2.4: a synchsafe size that counts the whole extended header
        // (ID3v2.4 structure 3.2).
        if (!IsSynchsafe(size.data()) || Synchsafe(size.data()) < 6) return false;
        stream_.MoveTo(start + Synchsafe(size.data()), buffer_);
        return true;
    }

    FrameHeader Parse(const unsigned char* raw, std::uint64_t dataStart) const {
        FrameHeader h;
        h.id = std::string_view(reinterpret_cast<const char*>(raw), layout_.idSize);
        const unsigned char* size = raw + layout_.idSize;
        switch (layout_.version) {
            case 2:
                h.size = BigEndian(size, layout_.sizeBytes);
                break;
            case 3: {
                h.size = BigEndian(size, layout_.sizeBytes);
                const unsigned char format = raw[kFormatFlagsOffset];
                h.unreadable = (format & (kV3Compressed | kV3Encrypted)) != 0;
                if (format & kV3Grouped) h.prefix += kGroupIdSize;
                break;
            }
            default: {
                h.size = FrameSizeV4(size, dataStart);
                const unsigned char format = raw[kFormatFlagsOffset];
                h.unreadable = (format & (kV4Compressed | kV4Encrypted)) != 0;
                h.unsynchronised = allUnsync_ || (format & kV4Unsynchronised) != 0;
                if (format & kV4Grouped) h.prefix += kGroupIdSize;
                if (format & kV4DataLength) h.prefix += kDataLengthSize;
                break;
            }
        }
        return h;
    }

    // 2.4 sizes are synchsafe (ID3v2.4 structure 4), but some writers put
    // plain numbers there. A size that is no synchsafe number is plain; so is
    // one whose synchsafe reading lands where no frame can start while the
    // plain reading does.
    std::uint32_t FrameSizeV4(const unsigned char* b, std::uint64_t dataStart) const {
        const std::uint32_t plain = BigEndian(b, 4);
        if (!IsSynchsafe(b)) return plain;
        const std::uint32_t safe = Synchsafe(b);
        if (safe == plain || stream_.Unsynchronised()) return safe;
        if (!stream_.CanStartFrame(dataStart + safe, layout_.idSize) &&
            stream_.CanStartFrame(dataStart + plain, layout_.idSize)) {
            return plain;
        }
        return safe;
    }

    // Reads at most one buffer of the frame's text into `target`. False when
    // a read fails, which ends the walk.
    bool ReadText(const FrameHeader& frame, std::string& target) {
        if (frame.prefix > frame.size) {
            target.clear();
            return true;
        }
        if (frame.prefix > 0 && !stream_.Read(buffer_.data(), frame.prefix)) return false;
        const std::uint64_t available = frame.size - frame.prefix;
        std::size_t length = 0;
        bool cut = false;  // the frame's text goes on past the buffer
        if (!frame.unsynchronised) {
            length = static_cast<std::size_t>(std::min<std::uint64_t>(available, buffer_.size()));
            if (!stream_.Read(buffer_.data(), length)) return false;
            cut = available > length;
        } else {
            // Decoded piece by piece in the buffer itself: each raw byte
            // gives at most one byte of text.
            bool afterFF = false;
            std::uint64_t rawLeft = available;
            while (length < buffer_.size() && rawLeft > 0) {
                const auto piece = static_cast<std::size_t>(
                    std::min<std::uint64_t>(buffer_.size() - length, rawLeft));
                if (!stream_.Read(buffer_.data() + length, piece)) return false;
                rawLeft -= piece;
                length += Resynchronise(buffer_.data() + length, piece, afterFF);
            }
            // Raw bytes left unread: the text goes on past the buffer.
            cut = rawLeft > 0;
        }
        target = FrameText(std::string_view(reinterpret_cast<const char*>(buffer_.data()), length),
                           cut, charset_);
        return true;
    }

    TagStream& stream_;
    const FrameLayout& layout_;
    bool extended_;
    bool allUnsync_;
    Charset charset_;
    FrameBuffer buffer_{};
};

}  // namespace

TagTexts ReadId3v2(const platform::ByteSource& bytes, Charset charset) {
    TagTexts tag;
    const std::uint64_t fileLength = bytes.Size();
    std::array<unsigned char, kTagHeaderSize> header{};
    if (!bytes.ReadExactly(0, header.data(), header.size())) return tag;
    if (!IsTagHeader(header.data())) return tag;
    tag.present = true;

    std::uint64_t tagSize = TagSize(header.data());
    if (tagSize > fileLength) tagSize = 0;  // cut off: nothing of it is trusted
    tag.end = std::max<std::uint64_t>(tagSize, kTagHeaderSize);
    const FrameLayout* layout = LayoutFor(header[kMajorVersionOffset]);
    if (layout == nullptr || tagSize == 0) return tag;

    const unsigned char flags = header[kFlagsOffset];
    if (layout->version == 2 && (flags & kTagCompressed)) return tag;
    // Before 2.4 unsynchronisation covers the whole tag, frame headers
    // included (ID3v2.3 5); from 2.4 on it is a property of each frame's data
    // (ID3v2.4 structure 3.1 and 4.1.2).
    const bool streamUnsync = layout->version < 4 && (flags & kTagUnsynchronised);
    TagStream stream(bytes, fileLength, tagSize, streamUnsync);
    const bool extended = layout->version >= 3 && (flags & kTagExtendedHeader);
    FrameWalk(stream, *layout, extended, layout->version >= 4 && (flags & kTagUnsynchronised),
              charset)
        .Run(tag.title, tag.artist);
    return tag;
}

std::uint64_t Id3v2Size(const platform::ByteSource& bytes, std::uint64_t offset) {
    std::array<unsigned char, kTagHeaderSize> header{};
    if (!bytes.ReadExactly(offset, header.data(), header.size())) return 0;
    if (!IsTagHeader(header.data())) return 0;
    // A footer (2.4) adds its ten bytes.
    const bool footer = header[kMajorVersionOffset] == 4 && (header[kFlagsOffset] & kTagFooter);
    return TagSize(header.data()) + (footer ? kFooterSize : 0);
}

}  // namespace quillow::tags
