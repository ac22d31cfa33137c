#pragma once
// The program's own pictures, drawn in code into plain pixel buffers so that
// every window toolkit shows the same pictures and no binary file has to be
// kept in step with them.
#include <cstdint>
#include <vector>

namespace quillow::frontend {

// Rows top to bottom, each pixel four bytes R, G, B, A; alpha is straight
// (not premultiplied). Qt wraps it as QImage::Format_RGBA8888; Windows
// swaps R and B for a DIB section.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4

    RgbaImage() = default;
    RgbaImage(int w, int h);
    std::uint8_t* Pixel(int x, int y) {
        return &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    }
    const std::uint8_t* Pixel(int x, int y) const {
        return &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    }
};

// 750 x 600, opaque: medium blue with lighter discs and rings, tiled behind
// the controls of both windows.
RgbaImage BackgroundPicture();
inline constexpr int kBackgroundWidth = 750;
inline constexpr int kBackgroundHeight = 600;

// The program icon, `size` x `size` pixels (16 to 256; the window uses 32),
// drawn from one motif at every size: a blue rounded square with a yellow
// rim and a white pair of notes. Transparent outside the square.
RgbaImage IconPicture(int size = 32);
inline constexpr int kIconSize = 32;

// The folder of the folder box's browse button, `size` x `size` pixels (16
// at 96 dpi); transparent around it.
RgbaImage FolderGlyph(int size = 16);

}  // namespace quillow::frontend
