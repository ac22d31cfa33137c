/*
 * Builds ID3 tag bytes as strings, well-formed or deliberately wrong, and writes such bytes to
 * files in a test's folder. The number writers feed the frame and header builders, and those feed
 * ArtistTitleV2, which works out the sizes itself. The frame builders take the size from the
 * caller and never compare it with the data, so a test can make the two disagree. The functions
 * share no state.
 */
#include "support/TagBytes.h"

#include <fstream>
#include <stdexcept>
#include <utility>

namespace tagbytes {

std::string Field(std::string_view text, std::size_t width, char fill) {
    // Cutting first and resizing after gives exactly `width` bytes either way: at width 4, "19991"
    // becomes "1999" and "99" gets two fill bytes.
    std::string out(text.substr(0, width));
    out.resize(width, fill);
    return out;
}

std::string V1Record::Bytes() const {
    std::string out = Field(id, 3);
    out += Field(title, 30, fill);
    out += Field(artist, 30, fill);
    out += Field(album, 30);
    out += Field(year, 4);
    if (track >= 0) {
        // Comment, zero byte and track take 28 + 1 + 1 = 30 bytes, the room of the 1.0 comment, so
        // the record stays 128 bytes long with the genre last.
        out += Field(comment, 28);
        out += '\0';
        out += static_cast<char>(track);
    } else {
        out += Field(comment, 30);
    }
    out += static_cast<char>(genre);
    return out;
}

std::string ArtistTitleV1(std::string_view artist, std::string_view title) {
    V1Record record;
    record.artist = artist;
    record.title = title;
    return record.Bytes();
}

std::string ArtistTitleV2(std::string_view artist, std::string_view title, unsigned char major,
                          char encoding) {
    std::string frames;
    for (const auto& [id, text] : {std::pair{"TPE1", artist}, std::pair{"TIT2", title}}) {
        // The frame size counts the encoding byte too: "Band" gives 5 bytes of data.
        const std::string data = encoding + std::string(text);
        const auto size = static_cast<std::uint32_t>(data.size());
        frames += major == 4 ? FrameV4(id, Ss32(size), data) : FrameV3(id, size, data);
    }
    // The tag size leaves out the header's own ten bytes.
    return V2HeaderFor(major, 0, static_cast<std::uint32_t>(frames.size())) + frames;
}

std::string Be32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string Be24(std::uint32_t value) {
    // The top byte is dropped, so values from 0x1000000 up do not fit.
    return {static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

std::string V2Header(unsigned char major, unsigned char flags, unsigned char s0, unsigned char s1,
                     unsigned char s2, unsigned char s3) {
    // The zero revision byte is added as a char; within the literal it would end the string early.
    return std::string("ID3") + static_cast<char>(major) + '\0' + static_cast<char>(flags) +
           static_cast<char>(s0) + static_cast<char>(s1) + static_cast<char>(s2) +
           static_cast<char>(s3);
}

std::string V2HeaderFor(unsigned char major, unsigned char flags, std::uint32_t tagBytes) {
    return V2Header(major, flags, static_cast<unsigned char>((tagBytes >> 21) & 0x7F),
                    static_cast<unsigned char>((tagBytes >> 14) & 0x7F),
                    static_cast<unsigned char>((tagBytes >> 7) & 0x7F),
                    static_cast<unsigned char>(tagBytes & 0x7F));
}

std::string FrameV3(std::string_view id, std::uint32_t size, std::string_view data,
                    std::uint16_t flags) {
    std::string out(id);
    out += Be32(size);
    out += static_cast<char>(flags >> 8);
    out += static_cast<char>(flags & 0xFF);
    out += data;
    return out;
}

std::string Ss32(std::uint32_t value) {
    // 200 becomes 00 00 01 48, where Be32 gives 00 00 00 C8; below 128 the two agree.
    return {static_cast<char>((value >> 21) & 0x7F), static_cast<char>((value >> 14) & 0x7F),
            static_cast<char>((value >> 7) & 0x7F), static_cast<char>(value & 0x7F)};
}

std::string FrameV2(std::string_view id, std::uint32_t size, std::string_view data) {
    std::string out(id);
    out += Be24(size);
    out += data;
    return out;
}

std::string FrameV4(std::string_view id, std::string_view sizeBytes, std::string_view data,
                    std::uint16_t flags) {
    std::string out(id);
    out += sizeBytes;
    out += static_cast<char>(flags >> 8);
    out += static_cast<char>(flags & 0xFF);
    out += data;
    return out;
}

std::string Unsynchronise(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        if (static_cast<unsigned char>(bytes[i]) != 0xFF) continue;
        // The end test comes first, so the next byte is read only when there is one. An inserted
        // zero is not examined again: FF 00 becomes FF 00 00, while FF 41 stays as it is.
        if (i + 1 == bytes.size() || bytes[i + 1] == '\0' ||
            static_cast<unsigned char>(bytes[i + 1]) >= 0xE0) {
            out += '\0';
        }
    }
    return out;
}

std::string TempDirTest::WriteFile(const std::string& name, std::string_view bytes) const {
    const std::string path = PathOf(name);
    // Binary mode keeps 0x0A bytes from being expanded to line ends on Windows.
    std::ofstream out(quillow::test::FsPath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

}  // namespace tagbytes
