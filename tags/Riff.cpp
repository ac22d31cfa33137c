// Chunked containers. RIFF WAVE: "Multimedia Programming Interface and
// Data Specifications 1.0" (IBM and Microsoft, 1991), chapter 2 "Resource
// Interchange File Format" (chunks of a four-character ID, a 32-bit
// little-endian size and the data padded to an even length; "INFO List
// Chunk" with INAM and IART); RF64, EBU Tech 3306 "MBWF / RF64" (the "ds64"
// chunk's 64-bit sizes of the form and of the data chunk). AIFF and AIFC:
// Apple's "Audio Interchange File Format: AIFF" 1.3 (1989), the same chunks
// with big-endian sizes, "Text Chunks" NAME and AUTH. The "id3 " or "ID3 "
// chunk holding an ID3v2 tag is a writers' convention in both.
#include "tags/Riff.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "tags/ByteOrder.h"
#include "tags/ID3v2.h"
#include "tags/TagText.h"

namespace quillow::tags {
namespace {

using platform::ByteSource;

// A chunk's header: its ID, its size.
constexpr std::size_t kIdSize = 4;
constexpr std::size_t kSizeOffset = 4;
constexpr std::size_t kChunkHeaderSize = 8;
// The form: "RIFF"/"RF64"/"FORM", the size, the form type.
constexpr std::size_t kFormTypeOffset = 8;
constexpr std::size_t kFormHeaderSize = 12;
// "ds64": the form's size, then the data chunk's (64 bits each).
constexpr std::size_t kDs64DataSizeOffset = 8;
constexpr std::size_t kDs64Size = 16;
// A 32-bit size that says the real one is in "ds64".
constexpr std::uint64_t kSizeInDs64 = 0xFFFFFFFF;
// A list chunk's type before its subchunks.
constexpr std::size_t kListTypeSize = 4;

// Chunks looked at on one level, at most.
constexpr int kMaxChunks = 4096;

struct Chunk {
    char id[kIdSize];
    std::uint64_t body = 0;
    std::uint64_t size = 0;  // as claimed; may reach past the end
};

// Walks the chunks from `pos` to `end`, calling `visit` for each until it
// returns false. Only the headers are read; a chunk's body is passed by
// seeking (pad byte after an odd size), so the audio is never read.
template <typename Visit>
void WalkChunks(const ByteSource& bytes, std::uint64_t pos, std::uint64_t end, bool bigEndian,
                Visit visit) {
    for (int i = 0; i < kMaxChunks && pos + kChunkHeaderSize <= end; ++i) {
        std::array<unsigned char, kChunkHeaderSize> header{};
        if (!bytes.ReadExactly(pos, header.data(), header.size())) return;
        Chunk chunk;
        std::memcpy(chunk.id, header.data(), kIdSize);
        chunk.body = pos + kChunkHeaderSize;
        chunk.size = bigEndian ? BigEndianAt(&header[kSizeOffset], 4)
                               : LittleEndianAt(&header[kSizeOffset], 4);
        if (!visit(chunk)) return;
        pos = chunk.body + chunk.size + (chunk.size & 1);
    }
}

bool Is(const Chunk& chunk, const char* id) { return std::memcmp(chunk.id, id, kIdSize) == 0; }

// A chunk's text: up to its first zero byte, UTF-8 when valid, else 8-bit
// by `charset`.
std::string ChunkText(const ByteSource& bytes, const Chunk& chunk, std::uint64_t end,
                      Charset charset) {
    const std::uint64_t length = std::min(chunk.size, end > chunk.body ? end - chunk.body : 0);
    std::array<char, kTextLimit> raw{};
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(length, raw.size()));
    if (!bytes.ReadExactly(chunk.body, raw.data(), want)) return {};
    return TextFromUtf8OrEightBit(std::string_view(raw.data(), want), length > want, charset);
}

// Where a chunk ends within the file.
std::uint64_t ChunkEnd(const Chunk& chunk, std::uint64_t end) {
    return chunk.body + std::min(chunk.size, end > chunk.body ? end - chunk.body : 0);
}

// The ID3v2 tag filling a chunk (or what of it lies within the file); it
// takes the form's bytes up to the chunk's end.
TagTexts ChunkId3(const ByteSource& bytes, const Chunk& chunk, std::uint64_t start,
                  std::uint64_t end, Charset charset) {
    const std::uint64_t length = ChunkEnd(chunk, end) - chunk.body;
    TagTexts tag = ReadId3v2(platform::SliceSource(bytes, chunk.body, length), charset);
    if (tag.present) {
        tag.begin = start;
        tag.end = chunk.body + length;
    }
    return tag;
}

}  // namespace

bool IsWaveForm(std::string_view head) {
    if (head.size() < kFormHeaderSize) return false;
    const std::string_view id = head.substr(0, kIdSize);
    return (id == "RIFF" || id == "RF64") && head.substr(kFormTypeOffset, kIdSize) == "WAVE";
}

bool IsAiffForm(std::string_view head) {
    if (head.size() < kFormHeaderSize) return false;
    const std::string_view type = head.substr(kFormTypeOffset, kIdSize);
    return head.substr(0, kIdSize) == "FORM" && (type == "AIFF" || type == "AIFC");
}

void ReadWaveTags(const ByteSource& bytes, std::uint64_t start, TagTexts& info, TagTexts& id3,
                  Charset charset) {
    info = {};
    id3 = {};
    std::array<char, kFormHeaderSize> header{};
    if (!bytes.ReadExactly(start, header.data(), header.size())) return;
    if (!IsWaveForm(std::string_view(header.data(), header.size()))) return;
    const std::uint64_t end = bytes.Size();
    std::uint64_t rf64DataSize = 0;
    WalkChunks(bytes, start + kFormHeaderSize, end, false, [&](Chunk& chunk) {
        if (Is(chunk, "ds64") && chunk.size >= kDs64Size) {
            std::array<unsigned char, kDs64Size> sizes{};
            if (bytes.ReadExactly(chunk.body, sizes.data(), sizes.size()))
                rf64DataSize = LittleEndianAt(&sizes[kDs64DataSizeOffset], 8);
        } else if (Is(chunk, "data") && chunk.size == kSizeInDs64 && rf64DataSize != 0) {
            chunk.size = rf64DataSize;
        } else if (Is(chunk, "LIST") && !info.present) {
            std::array<char, kListTypeSize> type{};
            if (chunk.size >= kListTypeSize &&
                bytes.ReadExactly(chunk.body, type.data(), type.size()) &&
                std::memcmp(type.data(), "INFO", kListTypeSize) == 0) {
                info.present = true;
                const std::uint64_t listEnd = std::min(chunk.body + chunk.size, end);
                info.begin = start;
                info.end = listEnd;
                WalkChunks(bytes, chunk.body + kListTypeSize, listEnd, false, [&](Chunk& item) {
                    if (Is(item, "INAM")) info.title = ChunkText(bytes, item, listEnd, charset);
                    if (Is(item, "IART")) info.artist = ChunkText(bytes, item, listEnd, charset);
                    return true;
                });
            }
        } else if ((Is(chunk, "id3 ") || Is(chunk, "ID3 ")) && !id3.present) {
            id3 = ChunkId3(bytes, chunk, start, end, charset);
        }
        return true;
    });
}

void ReadAiffTags(const ByteSource& bytes, std::uint64_t start, TagTexts& text, TagTexts& id3,
                  Charset charset) {
    text = {};
    id3 = {};
    std::array<char, kFormHeaderSize> header{};
    if (!bytes.ReadExactly(start, header.data(), header.size())) return;
    if (!IsAiffForm(std::string_view(header.data(), header.size()))) return;
    const std::uint64_t end = bytes.Size();
    bool haveName = false;
    bool haveAuthor = false;
    WalkChunks(bytes, start + kFormHeaderSize, end, true, [&](Chunk& chunk) {
        if (Is(chunk, "NAME") && !haveName) {
            text.title = ChunkText(bytes, chunk, end, charset);
            text.present = haveName = true;
            text.begin = start;
            text.end = std::max(text.end, ChunkEnd(chunk, end));
        } else if (Is(chunk, "AUTH") && !haveAuthor) {
            text.artist = ChunkText(bytes, chunk, end, charset);
            text.present = haveAuthor = true;
            text.begin = start;
            text.end = std::max(text.end, ChunkEnd(chunk, end));
        } else if ((Is(chunk, "ID3 ") || Is(chunk, "id3 ")) && !id3.present) {
            id3 = ChunkId3(bytes, chunk, start, end, charset);
        }
        return true;
    });
}

}  // namespace quillow::tags
