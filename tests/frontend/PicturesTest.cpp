/*
 * Checks the drawn pictures by properties of their pixels, such as size, opacity and rough colour,
 * instead of comparing them with stored images. A pixel is four bytes in the order red, green,
 * blue, alpha, and Pixel gives a pointer to the first of them.
 */
#include "frontend/Pictures.h"

#include <gtest/gtest.h>

namespace quillow::frontend {
namespace {

TEST(PicturesTest, BackgroundIsOpaqueMediumBlue) {
    const RgbaImage background = BackgroundPicture();
    // The sizes are asserted before the loops, which take their bounds from the picture and read
    // each pixel by pointer.
    ASSERT_EQ(background.width, 750);
    ASSERT_EQ(background.height, 600);
    ASSERT_EQ(background.pixels.size(), 750u * 600u * 4u);
    double sum[3] = {};
    for (int y = 0; y < background.height; ++y) {
        for (int x = 0; x < background.width; ++x) {
            const std::uint8_t* p = background.Pixel(x, y);
            ASSERT_EQ(p[3], 255) << x << "," << y;
            for (int i = 0; i < 3; ++i) {
                sum[i] += p[i];
            }
        }
    }
    const double n = 750.0 * 600.0;
    // The averages over 450,000 pixels may differ by 8 from the target, so red passes from 15 to
    // 31. Small changes to the drawing stay possible, a different colour does not.
    EXPECT_NEAR(sum[0] / n, 23, 8);
    EXPECT_NEAR(sum[1] / n, 154, 8);
    EXPECT_NEAR(sum[2] / n, 210, 8);
    // Not flat: the discs and rings are there.
    EXPECT_NE(background.Pixel(120, 90)[1], background.Pixel(5, 300)[1]);
}

TEST(PicturesTest, IconAtEverySizeOfThePackageIsTheSameMotif) {
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const RgbaImage icon = IconPicture(size);
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        EXPECT_EQ(icon.Pixel(0, 0)[3], 0) << size << ": corner transparent";
        // Sample points scale with the icon and round down: size / 64 is row 0 at 16 and 32, and
        // row 4 at 256, so the point stays within the top rim.
        const std::uint8_t* rim = icon.Pixel(size / 2, size / 64);
        EXPECT_GT(rim[0], 200) << size << ": yellow rim";
        EXPECT_LT(rim[2], 120) << size;
        // Left of the middle, clear of the note: column 2 at size 16 and column 40 at 256.
        const std::uint8_t* face = icon.Pixel(size * 5 / 32, size / 2);
        EXPECT_EQ(face[3], 255) << size;
        EXPECT_GT(face[2], face[0]) << size << ": blue face";
        // The note's stem is two grid units wide: solid white from 32 up,
        // at least a light mix at 16.
        const std::uint8_t* stem = icon.Pixel(size * 14 / 32, size * 15 / 32);
        EXPECT_GT(stem[0], size >= 32 ? 230 : 150) << size << ": white note";
    }
    // Without an argument the icon has the default size, kIconSize.
    EXPECT_EQ(IconPicture().width, kIconSize);
}

TEST(PicturesTest, FolderGlyphIsAFolderOnTransparency) {
    const RgbaImage glyph = FolderGlyph();
    ASSERT_EQ(glyph.width, 16);
    ASSERT_EQ(glyph.height, 16);
    EXPECT_EQ(glyph.Pixel(0, 0)[3], 0);
    EXPECT_EQ(glyph.Pixel(15, 15)[3], 0);
    const std::uint8_t* front = glyph.Pixel(8, 10);
    EXPECT_EQ(front[3], 255);
    EXPECT_GT(front[0], 240);  // light yellow
    EXPECT_LT(front[2], 140);
}

}  // namespace
}  // namespace quillow::frontend
