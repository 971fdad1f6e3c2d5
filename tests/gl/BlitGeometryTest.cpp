// The renderer-free helpers both renderers share: texture sides, buffer
// sizes, the blend table and the screenshot file helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "KBlitGeometry.h"
#include "KImage.h"
#include "KScreenshot.h"

namespace {

// One picture size with the smallest side the texture may have and the side expected for it; a
// side of 0 stands for a refusal.
struct SideCase {
    int width, height, minSide, side;
};

TEST(BlitGeometryTest, TextureSide) {
    // The larger dimension decides, so 5 x 3 and 3 x 5 both need 8, and 513 x 10 needs 1024
    // because 512 is one short. Empty and negative sizes get the minimum side; anything past 65536
    // gets 0.
    const SideCase cases[] = {
        {1, 1, 4, 4},         {4, 4, 4, 4},
        {5, 3, 4, 8},         {3, 5, 4, 8},
        {512, 300, 4, 512},   {513, 10, 4, 1024},
        {800, 600, 4, 1024},  {1, 1, 1, 1},
        {3, 3, 1, 4},         {0, 0, 4, 4},
        {-5, -5, 4, 4},       {0, 0, 1, 1},
        {65535, 1, 4, 65536}, {65536, 65536, 4, 65536},
        {65537, 1, 4, 0},     {0x7FFFFFFF, 1, 4, 0},
    };
    for (const SideCase &c : cases) {
        EXPECT_EQ(KBlitGeometry::TextureSide(c.width, c.height, c.minSide), c.side)
            << c.width << " x " << c.height << " from " << c.minSide;
    }
}

TEST(BlitGeometryTest, BufferBytesRefusesWhatDoesNotFit) {
    // No size expected here is 7, so a 7 that survives a call proves the output was not written.
    size_t bytes = 7;
    EXPECT_TRUE(KBlitGeometry::BufferBytes(1024, 1024, 4, &bytes));
    EXPECT_EQ(bytes, 4u * 1024 * 1024);
    // A zero dimension is an empty buffer and succeeds with 0 bytes; only negative factors are
    // refused.
    EXPECT_TRUE(KBlitGeometry::BufferBytes(0, 1024, 4, &bytes));
    EXPECT_EQ(bytes, 0u);
    // The success above wrote 0, so the marker is set again before the refusals.
    bytes = 7;
    EXPECT_FALSE(KBlitGeometry::BufferBytes(-1, 4, 4, &bytes));
    EXPECT_FALSE(KBlitGeometry::BufferBytes(4, 4, -4, &bytes));
    EXPECT_EQ(bytes, 7u);
    // 65536 x 65536 x 4 is 2^34: beyond a 32-bit size_t.
    const bool fits = KBlitGeometry::BufferBytes(65536, 65536, 4, &bytes);
    EXPECT_EQ(fits, sizeof(size_t) > 4);
    // This product is just under 2^93, too large even for a 64-bit size_t, so it must be refused
    // in every build.
    EXPECT_FALSE(KBlitGeometry::BufferBytes(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, &bytes));
}

TEST(BlitGeometryTest, PictureBytesKeepsToTheKitsCaps) {
    // Two limits meet in this table: 16384 for a side and 67108864 pixels in all. 16384 x 4096 and
    // 8192 x 8192 reach the second exactly, while 16384 x 4097 breaks it with both sides still
    // allowed.
    struct {
        int width, height;
        bool fits;
    } cases[] = {
        {1, 1, true},          {800, 600, true},       {16384, 4096, true}, {8192, 8192, true},
        {16384, 4097, false},  {16385, 1, false},      {1, 16385, false},   {16384, 16384, false},
        {0, 600, false},       {800, 0, false},        {-1, 600, false},    {800, -600, false},
        {65536, 65536, false}, {0x7FFFFFFF, 2, false},
    };
    for (const auto &c : cases) {
        size_t bytes = 7;
        EXPECT_EQ(KBlitGeometry::PictureBytes(c.width, c.height, &bytes), c.fits)
            << c.width << " x " << c.height;
        // An accepted size takes four bytes a pixel, so 800 x 600 gives 1920000; a refused one
        // must leave the 7 in place.
        EXPECT_EQ(bytes, c.fits ? static_cast<size_t>(c.width) * c.height * 4 : 7u)
            << c.width << " x " << c.height;
    }
}

TEST(BlitGeometryTest, BlendTableHoldsBothRenderersFactors) {
    // The row index is the mode number, so the order of the rows matters. The OpenGL pairs are the
    // ones GlPictureDrawTest lists by constant name.
    const KBlendFactors expected[] = {
        {0x0302, 0x0304, 5, 7}, {0x0302, 0x0303, 5, 6}, {1, 0x0303, 2, 6}, {0, 0x0303, 1, 6},
        {0x0302, 1, 5, 2},      {1, 0, 2, 1},           {0x0303, 1, 6, 2},
    };
    for (int mode = 0; mode < 7; mode++) {
        KBlendFactors f = {};
        ASSERT_TRUE(KBlitGeometry::BlendModeFactors(mode, &f)) << mode;
        EXPECT_EQ(f.glSource, expected[mode].glSource) << mode;
        EXPECT_EQ(f.glDestination, expected[mode].glDestination) << mode;
        EXPECT_EQ(f.d3dSource, expected[mode].d3dSource) << mode;
        EXPECT_EQ(f.d3dDestination, expected[mode].d3dDestination) << mode;
    }
    for (int other : {-1, 7, 1000}) {
        // Values found in no row show whether a refused mode still writes to the result.
        KBlendFactors f = {9, 9, 9, 9};
        EXPECT_FALSE(KBlitGeometry::BlendModeFactors(other, &f));
        EXPECT_EQ(f.glSource, 9);
    }
}

TEST(ScreenshotTest, FormatsNamesAndChannelSwap) {
    EXPECT_EQ(KScreenshot::ImageFormat(0), K_IMAGE_BMP);
    EXPECT_EQ(KScreenshot::ImageFormat(1), K_IMAGE_JPG);
    EXPECT_EQ(KScreenshot::ImageFormat(2), K_IMAGE_TGA);
    EXPECT_EQ(KScreenshot::ImageFormat(3), K_IMAGE_PNG);
    EXPECT_EQ(KScreenshot::ImageFormat(4), K_IMAGE_NONE);
    EXPECT_EQ(KScreenshot::ImageFormat(-1), K_IMAGE_NONE);

    char name[20];
    KScreenshot::FileName(12, name, sizeof name);
    EXPECT_STREQ(name, "screenshot12.tga");
    // Eight bytes hold seven characters and the terminator, so the name is cut short instead of
    // running past the buffer.
    char small[8];
    KScreenshot::FileName(3, small, sizeof small);
    EXPECT_STREQ(small, "screens");

    uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The count is in pixels, not bytes: 2 covers all eight bytes. In each group of four the first
    // and third trade places and the second and fourth stay.
    KScreenshot::SwapRedBlue(pixels, 2);
    const uint8_t swapped[8] = {3, 2, 1, 4, 7, 6, 5, 8};
    EXPECT_EQ(memcmp(pixels, swapped, 8), 0);
}

TEST(ScreenshotTest, SaveBgraWritesBottomUpRowsUpright) {
    // 2 x 2, rows from the bottom: bottom row blue, top row red.
    const uint8_t bgra[16] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    // A file left by an earlier run could otherwise pass for the one saved next.
    remove("helper.tga");
    ASSERT_TRUE(KScreenshot::SaveBgra("helper.tga", 2, bgra, 2, 2));
    FILE *f = fopen("helper.tga", "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> bytes(4096);
    // The buffer shrinks to what was really read, so the decoder gets the true file length.
    bytes.resize(fread(bytes.data(), 1, bytes.size(), f));
    fclose(f);
    KImage image(bytes.data(), bytes.size(), K_IMAGE_TGA);
    ASSERT_EQ(image.GetWidth(), 2);
    // Read this way, row 0 is the first row of the array, the blue one, and row 1 is the red one.
    EXPECT_EQ(image.GetPixelColor(0, 0, true).blue, 255);
    EXPECT_EQ(image.GetPixelColor(0, 1, true).red, 255);

    remove("helper.xyz");
    EXPECT_FALSE(KScreenshot::SaveBgra("helper.xyz", 9, bgra, 2, 2));
    // An unknown format must fail before a file is created; the removal above makes its absence
    // meaningful.
    EXPECT_EQ(fopen("helper.xyz", "rb"), nullptr);
    EXPECT_FALSE(KScreenshot::SaveBgra(nullptr, 2, bgra, 2, 2));
    EXPECT_FALSE(KScreenshot::SaveBgra("helper.tga", 2, nullptr, 2, 2));
}

} // namespace
