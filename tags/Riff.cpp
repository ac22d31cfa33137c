// Chunked containers: RIFF WAVE and RF64 (little-endian sizes), AIFF and
// AIFC (big-endian sizes).
#include <array>
#include <cstring>
#include <string>

#include "tags/ByteOrder.h"
#include "tags/ID3v2.h"
#include "tags/NativeTags.h"
#include "tags/TagText.h"

namespace quillow {
namespace {

using platform::ByteSource;
using tags::BigEndianAt;
using tags::LittleEndianAt;

// Chunks looked at on one level, at most.
constexpr int kMaxChunks = 4096;

struct Chunk {
    char id[4];
    std::uint64_t body = 0;
    std::uint64_t size = 0;  // as claimed; may reach past the end
};

// Walks the chunks from `pos` to `end`, calling `visit` for each until it
// returns false. Only the headers are read; a chunk's body is passed by
// seeking (pad byte after an odd size), so the audio is never read.
template <typename Visit>
void WalkChunks(const ByteSource& bytes, std::uint64_t pos, std::uint64_t end, bool bigEndian,
                Visit visit) {
    for (int i = 0; i < kMaxChunks && pos + 8 <= end; ++i) {
        std::array<unsigned char, 8> header{};
        if (!bytes.ReadExactly(pos, header.data(), header.size())) return;
        Chunk chunk;
        std::memcpy(chunk.id, header.data(), 4);
        chunk.body = pos + 8;
        chunk.size =
            bigEndian ? BigEndianAt(&header[4], 4) : LittleEndianAt(&header[4], 4);
        if (!visit(chunk)) return;
        pos = chunk.body + chunk.size + (chunk.size & 1);
    }
}

bool Is(const Chunk& chunk, const char* id) { return std::memcmp(chunk.id, id, 4) == 0; }

// A chunk's text: up to its first zero byte, UTF-8 when valid, else
// windows-1251.
std::string ChunkText(const ByteSource& bytes, const Chunk& chunk, std::uint64_t end) {
    const std::uint64_t length = std::min(chunk.size, end > chunk.body ? end - chunk.body : 0);
    std::array<char, tags::kTextLimit> raw{};
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(length, raw.size()));
    if (!bytes.ReadExactly(chunk.body, raw.data(), want)) return {};
    return tags::TextFromUtf8OrWindows1251(std::string_view(raw.data(), want), length > want);
}

// The ID3v2 tag filling a chunk (or what of it lies within the file).
TagTexts ChunkId3(const ByteSource& bytes, const Chunk& chunk, std::uint64_t end) {
    const std::uint64_t length = std::min(chunk.size, end > chunk.body ? end - chunk.body : 0);
    return ReadId3v2(platform::SliceSource(bytes, chunk.body, length));
}

}  // namespace

void ReadWaveTags(const ByteSource& bytes, std::uint64_t start, TagTexts& info, TagTexts& id3) {
    info = {};
    id3 = {};
    std::array<char, 12> header{};
    if (!bytes.ReadExactly(start, header.data(), header.size())) return;
    const std::string_view form(header.data(), header.size());
    if ((form.substr(0, 4) != "RIFF" && form.substr(0, 4) != "RF64") ||
        form.substr(8, 4) != "WAVE") {
        return;
    }
    const std::uint64_t end = bytes.Size();
    std::uint64_t rf64DataSize = 0;
    WalkChunks(bytes, start + 12, end, false, [&](Chunk& chunk) {
        if (Is(chunk, "ds64") && chunk.size >= 16) {
            // RF64: the 64-bit sizes of the form and of the data chunk.
            std::array<unsigned char, 16> sizes{};
            if (bytes.ReadExactly(chunk.body, sizes.data(), sizes.size()))
                rf64DataSize = LittleEndianAt(&sizes[8], 8);
        } else if (Is(chunk, "data") && chunk.size == 0xFFFFFFFF && rf64DataSize != 0) {
            chunk.size = rf64DataSize;
        } else if (Is(chunk, "LIST") && !info.present) {
            std::array<char, 4> type{};
            if (chunk.size >= 4 && bytes.ReadExactly(chunk.body, type.data(), type.size()) &&
                std::memcmp(type.data(), "INFO", 4) == 0) {
                info.present = true;
                const std::uint64_t listEnd = std::min(chunk.body + chunk.size, end);
                WalkChunks(bytes, chunk.body + 4, listEnd, false, [&](Chunk& item) {
                    if (Is(item, "INAM")) info.title = ChunkText(bytes, item, listEnd);
                    if (Is(item, "IART")) info.artist = ChunkText(bytes, item, listEnd);
                    return true;
                });
            }
        } else if ((Is(chunk, "id3 ") || Is(chunk, "ID3 ")) && !id3.present) {
            id3 = ChunkId3(bytes, chunk, end);
        }
        return true;
    });
}

void ReadAiffTags(const ByteSource& bytes, std::uint64_t start, TagTexts& text, TagTexts& id3) {
    text = {};
    id3 = {};
    std::array<char, 12> header{};
    if (!bytes.ReadExactly(start, header.data(), header.size())) return;
    const std::string_view form(header.data(), header.size());
    if (form.substr(0, 4) != "FORM" ||
        (form.substr(8, 4) != "AIFF" && form.substr(8, 4) != "AIFC")) {
        return;
    }
    const std::uint64_t end = bytes.Size();
    bool haveName = false;
    bool haveAuthor = false;
    WalkChunks(bytes, start + 12, end, true, [&](Chunk& chunk) {
        if (Is(chunk, "NAME") && !haveName) {
            text.title = ChunkText(bytes, chunk, end);
            text.present = haveName = true;
        } else if (Is(chunk, "AUTH") && !haveAuthor) {
            text.artist = ChunkText(bytes, chunk, end);
            text.present = haveAuthor = true;
        } else if ((Is(chunk, "ID3 ") || Is(chunk, "id3 ")) && !id3.present) {
            id3 = ChunkId3(bytes, chunk, end);
        }
        return true;
    });
}

}  // namespace quillow
