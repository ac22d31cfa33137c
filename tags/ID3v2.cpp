#include "tags/ID3v2.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/ReadOnlyFile.h"
#include "tags/TextDecoding.h"

namespace {

using quillow::platform::ReadOnlyFile;

constexpr std::size_t kTagHeaderSize = 10;
// No more of one frame than this is ever read or held.
constexpr std::size_t kFrameBufferSize = 250;

// How the frames of one major version are laid out.
struct FrameLayout {
    std::size_t headerSize;   // bytes before the frame data
    std::size_t idSize;       // bytes of the frame ID at the start of the header
    std::string_view titleId;
    std::string_view artistId;
    std::uint32_t (*sizeOf)(const unsigned char* header);  // data bytes after the header
};

std::uint32_t BigEndian32(const unsigned char* b) {
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           std::uint32_t{b[3]};
}

std::uint32_t FrameSizeV3(const unsigned char* header) { return BigEndian32(header + 4); }

constexpr FrameLayout kLayoutV3{10, 4, "TIT2", "TPE1", &FrameSizeV3};

const FrameLayout* LayoutFor(unsigned char majorVersion) {
    return majorVersion == 3 ? &kLayoutV3 : nullptr;
}

// Size of the whole tag, header included. The size bytes enter with their
// full value (the highest bit is not cleared).
std::uint64_t TagSize(const unsigned char* header) {
    return (std::uint64_t{header[6]} << 21) + (std::uint64_t{header[7]} << 14) +
           (std::uint64_t{header[8]} << 7) + std::uint64_t{header[9]} + kTagHeaderSize;
}

// Text of a text frame: an encoding byte, then the text. Encoding 0 is the
// program's code page, 1 UTF-16 with (or, tolerated, without) a byte-order
// mark; any other value gives no text. Leading and trailing U+0000..U+0020
// go; an inner zero character stays.
std::string FrameText(std::string_view data) {
    if (data.empty()) return {};
    const auto encoding = static_cast<unsigned char>(data.front());
    const std::string_view text = data.substr(1);
    std::string decoded;
    switch (encoding) {
        case 0: decoded = quillow::tags::DecodeWindows1251(text); break;
        case 1: decoded = quillow::tags::DecodeUtf16WithBom(text); break;
        default: return {};
    }
    return std::string(quillow::tags::TrimControlAndSpace(decoded, true, true));
}

// The frames of one tag, read from the file between the tag header and the
// tag's end.
class FrameWalk {
public:
    FrameWalk(const ReadOnlyFile& file, std::uint64_t fileLength, std::uint64_t tagSize,
              const FrameLayout& layout)
        : file_(file), fileLength_(fileLength), tagSize_(tagSize), layout_(layout) {}

    // Walks every frame; a failing read ends the walk and drops the frame
    // being read. The texts of the last title and artist frames read stay.
    void Run(std::string& title, std::string& artist) {
        std::uint64_t pos = kTagHeaderSize;
        std::array<unsigned char, 16> header{};
        std::array<char, kFrameBufferSize> data{};
        while (pos < tagSize_ && pos < fileLength_) {
            if (!ReadExactly(pos, header.data(), layout_.headerSize)) return;
            if (IsZero(header.data(), layout_.headerSize)) {
                // Padding: an all-zero frame header with size 0 that matches
                // nothing. Pass the rest of the run without a read per slot.
                pos = SkipZeroSlots(pos + layout_.headerSize);
                continue;
            }
            const std::uint64_t dataStart = pos + layout_.headerSize;
            const std::uint32_t size = layout_.sizeOf(header.data());
            const std::string_view id(reinterpret_cast<const char*>(header.data()), layout_.idSize);
            std::string* target = id == layout_.titleId ? &title : id == layout_.artistId ? &artist : nullptr;
            if (target) {
                const std::size_t readLength = std::min<std::size_t>(size, kFrameBufferSize);
                if (!ReadExactly(dataStart, data.data(), readLength)) return;
                *target = FrameText(std::string_view(data.data(), readLength));
            }
            // Other frames (pictures among them) are passed without a read.
            pos = dataStart + size;
        }
    }

private:
    bool ReadExactly(std::uint64_t offset, void* buffer, std::size_t count) const {
        return file_.ReadAt(offset, buffer, count) == static_cast<std::int64_t>(count);
    }

    static bool IsZero(const unsigned char* bytes, std::size_t count) {
        return std::all_of(bytes, bytes + count, [](unsigned char b) { return b == 0; });
    }

    // From `pos`, passes each whole frame-header slot that lies before the
    // tag's end and holds only zero bytes; returns where the first other slot
    // starts (or the tag's end). A slot cut by the end of the file is left
    // for the walk, whose read of it fails.
    std::uint64_t SkipZeroSlots(std::uint64_t pos) const {
        const std::size_t slot = layout_.headerSize;
        std::array<unsigned char, kFrameBufferSize> chunk{};
        const std::size_t slotsPerChunk = chunk.size() / slot;
        while (pos < tagSize_ && pos < fileLength_) {
            const std::int64_t got = file_.ReadAt(pos, chunk.data(), slotsPerChunk * slot);
            if (got <= 0) return pos;
            const std::size_t whole = static_cast<std::size_t>(got) / slot;
            for (std::size_t i = 0; i < whole; ++i) {
                if (pos >= tagSize_ || !IsZero(chunk.data() + i * slot, slot)) return pos;
                pos += slot;
            }
            if (whole < slotsPerChunk) return pos;
        }
        return pos;
    }

    const ReadOnlyFile& file_;
    std::uint64_t fileLength_;
    std::uint64_t tagSize_;
    const FrameLayout& layout_;
};

}  // namespace

void TID3v2::ResetData() {
    exists_ = false;
    title_.clear();
    artist_.clear();
}

bool TID3v2::ReadFromFile(const std::string& FileName) {
    ResetData();

    ReadOnlyFile file;
    std::uint64_t fileLength = 0;
    std::array<unsigned char, kTagHeaderSize> header{};
    if (!file.Open(FileName) || !file.Size(fileLength)) return false;
    if (file.ReadAt(0, header.data(), header.size()) != static_cast<std::int64_t>(header.size())) {
        return false;
    }

    if (header[0] != 'I' || header[1] != 'D' || header[2] != '3') return true;
    exists_ = true;

    std::uint64_t tagSize = TagSize(header.data());
    if (tagSize > fileLength) tagSize = 0;  // cut off: nothing of it is trusted
    const FrameLayout* layout = LayoutFor(header[3]);
    if (layout == nullptr || tagSize == 0) return true;

    FrameWalk(file, fileLength, tagSize, *layout).Run(title_, artist_);
    return true;
}
