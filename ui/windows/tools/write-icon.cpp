// Writes the program icon as a .ico file (16, 32, 48 and 256 pixels, each a
// 32-bit PNG-less bitmap entry) from the front end's picture.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "frontend/Pictures.h"

namespace {

// Low byte first, as the icon format wants: 0x1234 becomes 34 12. Higher bits are dropped.
void Put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A BITMAPINFOHEADER, the BGRA rows bottom up, then the (unused) AND mask.
std::vector<std::uint8_t> Entry(const quillow::frontend::RgbaImage& image) {
    std::vector<std::uint8_t> out;
    // Pictures must be square: the width serves as the height too.
    const int size = image.width;
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(size));
    Put32(out, static_cast<std::uint32_t>(size * 2));  // colour and mask
    Put16(out, 1);
    Put16(out, 32);
    // The six remaining header fields, 24 bytes, which bring the 16 written so far to the 40
    // announced.
    for (int i = 0; i < 6; ++i) {
        Put32(out, 0);
    }
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const std::uint8_t* p = image.Pixel(x, y);
            // From RGBA to BGRA, alpha staying last.
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    // One bit a pixel, rows padded to 4 bytes: 4 bytes for 16 pixels, 8 for 48. The 16-pixel entry
    // is thus 40 + 1024 + 64 = 1128 bytes.
    const int maskRow = ((size + 31) / 32) * 4;
    out.insert(out.end(), static_cast<std::size_t>(maskRow * size), 0);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write-icon FILE.ico\n");
        return 2;
    }
    const int sizes[] = {16, 32, 48, 256};
    std::vector<std::vector<std::uint8_t>> entries;
    for (int size : sizes) {
        entries.push_back(Entry(quillow::frontend::IconPicture(size)));
    }
    std::vector<std::uint8_t> out;
    Put16(out, 0);
    Put16(out, 1);  // icon
    Put16(out, static_cast<unsigned>(entries.size()));
    // The images start after the 6-byte header and a 16-byte record for each: 6 + 16 * 4 = 70. The
    // second then starts at 70 + 1128 = 1198.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int size = sizes[i];
        // Width and height have one byte each, so 256 is written as 0.
        out.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));
        out.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));
        out.push_back(0);
        out.push_back(0);
        Put16(out, 1);
        Put16(out, 32);
        Put32(out, static_cast<std::uint32_t>(entries[i].size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(entries[i].size());
    }
    // Must keep the order of the records above, whose offsets were summed up in it.
    for (const auto& entry : entries) {
        out.insert(out.end(), entry.begin(), entry.end());
    }
    std::ofstream file(argv[1], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return file ? 0 : 1;
}
