// The kit's pixel store: the empty image, pixel queries, CreateFromArray and
// Save with its round trips through the decoders.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "KImage.h"
#include "KImageTestFiles.h"

using namespace kimagetest;

namespace {

// BGRA array of a picture, rows from the bottom, optional padding per row.
Bytes ArrayOf(const Picture &p, int padding, bool bottomUp) {
    Bytes a;
    for (int r = 0; r < p.height; ++r) {
        // Picture row 0 is the top. With height 3 and bottomUp set, the first row written is y =
        // 2.
        int y = bottomUp ? p.height - 1 - r : r;
        for (int x = 0; x < p.width; ++x) {
            const KImageColor &c = p.At(x, y);
            a.insert(a.end(), {c.blue, c.green, c.red, c.alpha});
        }
        // The filler is not zero, so padding read as pixels shows up as wrong colours.
        a.insert(a.end(), padding, 0xCD);
    }
    return a;
}

TEST(KImage, EmptyImage) {
    KImage image;
    EXPECT_EQ(0, image.GetWidth());
    EXPECT_EQ(0, image.GetHeight());
    EXPECT_EQ(0, image.GetBpp());
    EXPECT_FALSE(image.HasAlpha());
    EXPECT_EQ(nullptr, image.GetBits());
    EXPECT_EQ(Rgba(0, 0, 0, 0), image.GetPixelColor(0, 0));
    // A refused save must report failure and also leave no file behind.
    EXPECT_FALSE(image.Save("kimage_empty.bmp", K_IMAGE_BMP));
    EXPECT_FALSE(FileExists("kimage_empty.bmp"));
}

// Reading outside the picture must give a defined colour instead of touching memory past the
// pixels.
TEST(KImage, PixelsOutsideAreTransparentBlack) {
    Picture p = Gradient(3, 2, true);
    Bytes a = ArrayOf(p, 0, true);
    KImage image;
    ASSERT_TRUE(image.CreateFromArray(a.data(), 3, 2, 32, 12, true));
    // One step past each edge of the 3 x 2 picture, then a point far outside on both axes.
    const int outside[][2] = {{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {-100000, 100000}};
    for (const auto &xy : outside)
        EXPECT_EQ(Rgba(0, 0, 0, 0), image.GetPixelColor(xy[0], xy[1])) << xy[0] << ", " << xy[1];
}

TEST(KImage, CreateFromArrayBottomUpKeepsTheArray) {
    Picture p = Gradient(5, 3, true);
    Bytes a = ArrayOf(p, 0, true);
    KImage image;
    // A row is 5 * 4 = 20 bytes with no padding, the same layout the image is expected to store.
    ASSERT_TRUE(image.CreateFromArray(a.data(), 5, 3, 32, 20, true));
    EXPECT_TRUE(SamePixels(image, p, 0, true));
    EXPECT_EQ(32, image.GetBpp());
    EXPECT_TRUE(image.HasAlpha());
    ASSERT_NE(nullptr, image.GetBits());
    // Compares all 60 bytes, so this pins the stored format: BGRA, bottom row first, no gaps
    // between rows.
    EXPECT_EQ(0, memcmp(a.data(), image.GetBits(), a.size()));
}

TEST(KImage, RowsAreTheStoredPixelsCountedFromTheBottom) {
    Picture p = Gradient(5, 3, true);
    KImage image;
    // The array is a temporary that is gone after this statement, so the checks below also need
    // the image to hold its own copy.
    ASSERT_TRUE(image.CreateFromArray(ArrayOf(p, 0, true).data(), 5, 3, 32, 20, true));
    for (int y = 0; y < 3; ++y) {
        const uint8_t *row = image.GetRow(y);
        ASSERT_NE(nullptr, row) << y;
        // Rows lie back to back: row 2 starts at byte 2 * 5 * 4 = 40.
        EXPECT_EQ(image.GetBits() + static_cast<size_t>(y) * 5 * 4, row) << y;
        for (int x = 0; x < 5; ++x) {
            const uint8_t *at = row + x * 4;
            // GetPixelColor and GetRow must count y the same way, from the bottom. The stored
            // order is blue, green, red, alpha, hence the swapped indexes.
            EXPECT_EQ(image.GetPixelColor(x, y), Rgba(at[2], at[1], at[0], at[3]))
                << x << ", " << y;
        }
    }
    // One below, one past the top row and far outside must all give null, as must an empty image.
    for (int y : {-1, 3, 100000})
        EXPECT_EQ(nullptr, image.GetRow(y)) << y;
    KImage empty;
    EXPECT_EQ(nullptr, empty.GetRow(0));
}

TEST(KImage, CreateFromArrayTopDownWithPadding) {
    Picture p = Gradient(5, 3, true);
    Bytes a = ArrayOf(p, 8, false);
    KImage image;
    // 5 * 4 bytes of pixels plus 8 of padding make 28 per row. The same picture is expected as
    // from a bottom-up array, so rows must be flipped and the padding skipped.
    ASSERT_TRUE(image.CreateFromArray(a.data(), 5, 3, 32, 28, false));
    EXPECT_TRUE(SamePixels(image, p, 0, true));
}

TEST(KImage, CreateFromArray24Bit) {
    Picture p = Gradient(3, 2, false);
    Bytes a;
    // Rows from the bottom, three bytes a pixel: 3 * 3 = 9 bytes, then 3 of padding.
    for (int y = p.height - 1; y >= 0; --y) {
        for (int x = 0; x < p.width; ++x)
            a.insert(a.end(), {p.At(x, y).blue, p.At(x, y).green, p.At(x, y).red});
        a.insert(a.end(), 3, 0); // rows padded to 12 bytes
    }
    KImage image;
    ASSERT_TRUE(image.CreateFromArray(a.data(), 3, 2, 24, 12, true));
    // The source has no alpha, so the pixels must come back with the gradient's 255.
    EXPECT_TRUE(SamePixels(image, p, 0, true));
    EXPECT_FALSE(image.HasAlpha());
}

TEST(KImage, ScreenArrayWithAlphaZeroIsOpaque) {
    // A screen read back with alpha 0 in every pixel is a picture, not a
    // transparent hole.
    Picture p = Gradient(4, 4, false);
    Bytes a = ArrayOf(p, 0, true);
    // Clears the alpha bytes in the array only; p keeps 255, which is what the image must show.
    for (size_t i = 3; i < a.size(); i += 4)
        a[i] = 0;
    KImage image;
    ASSERT_TRUE(image.CreateFromArray(a.data(), 4, 4, 32, 16, true));
    EXPECT_FALSE(image.HasAlpha());
    EXPECT_TRUE(SamePixels(image, p, 0, true));
    // The stored bytes themselves must be changed to opaque, not just the answer of HasAlpha.
    EXPECT_EQ(255, image.GetBits()[3]);
}

// Each entry breaks one rule: null data, zero or negative size, an unsupported bpp, or a row that
// is too short (15 bytes where 4 pixels need 16) or negative. The last has a matching row length,
// 20000 * 4 = 80000, so its width is what must be refused, before any pixel is read from the
// 256-byte array.
TEST(KImage, CreateFromArrayRefusesBadArguments) {
    Bytes a(64 * 4, 1);
    struct Bad {
        const uint8_t *data;
        int width, height, bpp, bytesPerRow;
    } cases[] = {
        {nullptr, 4, 4, 32, 16},   {a.data(), 0, 4, 32, 16},  {a.data(), 4, 0, 32, 16},
        {a.data(), -4, 4, 32, 16}, {a.data(), 4, 4, 16, 16},  {a.data(), 4, 4, 8, 16},
        {a.data(), 4, 4, 32, 15},  {a.data(), 4, 4, 32, -16}, {a.data(), 20000, 1, 32, 80000},
    };
    for (const Bad &c : cases) {
        KImage image;
        Bytes good(16, 7);
        // Starts from a valid 2 x 2 image, so the checks after the refused call show that it
        // empties the image instead of keeping the old picture.
        ASSERT_TRUE(image.CreateFromArray(good.data(), 2, 2, 32, 8, true));
        EXPECT_FALSE(image.CreateFromArray(c.data, c.width, c.height, c.bpp, c.bytesPerRow, true))
            << c.width << " x " << c.height << " bpp " << c.bpp << " row " << c.bytesPerRow;
        EXPECT_EQ(0, image.GetWidth());
        EXPECT_EQ(nullptr, image.GetBits());
    }
}

struct SaveCase {
    const char *name;
    int format;
    bool alpha;
};

class KImageSaveTest : public ::testing::TestWithParam<SaveCase> {};

// Saves a picture, decodes the file again and compares, then checks header bytes so that an
// encoder and decoder that are wrong in the same way do not pass together.
TEST_P(KImageSaveTest, RoundTripsThroughItsDecoder) {
    const SaveCase &c = GetParam();
    Picture p(16, 12);
    // Smooth ramps that JPEG can keep within a small error: red runs 40 to 160, green 30 to 140,
    // blue 200 to 140. Alpha runs 10 to 235, so no channel wraps.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            p.At(x, y) = Rgba(40 + x * 8, 30 + y * 10, 200 - x * 4, c.alpha ? 10 + x * 15 : 255);
    Bytes a = ArrayOf(p, 0, true);
    KImage image;
    ASSERT_TRUE(image.CreateFromArray(a.data(), 16, 12, 32, 64, true));
    std::string path = std::string("kimage_save_") + c.name;
    // Removes a leftover file first, so the bytes read below come from this save.
    remove(path.c_str());
    ASSERT_TRUE(image.Save(path.c_str(), c.format));
    Bytes file = ReadFile(path);
    remove(path.c_str());
    // Must stop the test here, because the header checks below index into the file.
    ASSERT_FALSE(file.empty());

    KImage back = Decode(file, c.format);
    // JPEG has no alpha channel, so its cases expect opaque pixels even when the source had alpha,
    // and allow each channel to be off by 12.
    bool lossy = c.format == K_IMAGE_JPG;
    bool keepsAlpha = c.alpha && !lossy;
    if (!keepsAlpha)
        for (KImageColor &px : p.pixels)
            px.alpha = 255;
    EXPECT_TRUE(SamePixels(back, p, lossy ? 12 : 0, true));
    EXPECT_EQ(keepsAlpha, back.HasAlpha());

    // The layouts the files promise.
    switch (c.format) {
    case K_IMAGE_BMP:
        // The low byte of the BMP bit count: opaque pictures are written without an alpha byte.
        EXPECT_EQ(c.alpha ? 32 : 24, file[28]);
        EXPECT_EQ(12, file[22] | (file[23] << 8)); // positive height: bottom-up
        break;
    case K_IMAGE_TGA:
        EXPECT_EQ(2, file[2]); // uncompressed true colour
        // TGA is written with 32 bits even for an opaque picture, so the plain case also checks
        // that alpha of 255 throughout does not count as alpha.
        EXPECT_EQ(32, file[16]);
        EXPECT_EQ(8, file[17]); // 8 alpha bits, origin bottom left
        // Header and pixels only, 18 + 768 = 786 bytes: no ID field, no footer.
        EXPECT_EQ(18u + 16 * 12 * 4, file.size());
        break;
    case K_IMAGE_PNG:
        // Offset 25 is 8 bytes of signature, 8 of chunk length and type, 8 of width and height,
        // and 1 of depth. Type 6 is RGB with alpha, 2 is RGB.
        EXPECT_EQ(c.alpha ? 6 : 2, file[25]); // IHDR colour type
        break;
    default:
        // A JPEG starts with the marker FF D8.
        EXPECT_EQ(0xFF, file[0]);
        EXPECT_EQ(0xD8, file[1]);
    }
}

// The names also form the file names, so they must differ for the cases not to share a file.
INSTANTIATE_TEST_SUITE_P(
    Formats, KImageSaveTest,
    ::testing::Values(SaveCase{"bmp", K_IMAGE_BMP, false}, SaveCase{"bmp_alpha", K_IMAGE_BMP, true},
                      SaveCase{"tga", K_IMAGE_TGA, false}, SaveCase{"tga_alpha", K_IMAGE_TGA, true},
                      SaveCase{"png", K_IMAGE_PNG, false}, SaveCase{"png_alpha", K_IMAGE_PNG, true},
                      SaveCase{"jpg", K_IMAGE_JPG, false},
                      SaveCase{"jpg_alpha", K_IMAGE_JPG, true}),
    [](const ::testing::TestParamInfo<SaveCase> &info) { return std::string(info.param.name); });

TEST(KImage, SaveOddWidthBmpPadsRows) {
    Picture p = Gradient(5, 3, false);
    Bytes a = ArrayOf(p, 0, true);
    KImage image;
    ASSERT_TRUE(image.CreateFromArray(a.data(), 5, 3, 32, 20, true));
    ASSERT_TRUE(image.Save("kimage_odd.bmp", K_IMAGE_BMP));
    Bytes file = ReadFile("kimage_odd.bmp");
    remove("kimage_odd.bmp");
    // 54 is the file header of 14 bytes plus the info header of 40, so the whole file has 102
    // bytes.
    EXPECT_EQ(54u + 16 * 3, file.size()); // 15 bytes of pixels padded to 16
    EXPECT_TRUE(SamePixels(Decode(file, K_IMAGE_BMP), p, 0, true));
}

TEST(KImage, SaveWritesNothingForOtherFormats) {
    Bytes a(4 * 4 * 4, 200);
    KImage image;
    ASSERT_TRUE(image.CreateFromArray(a.data(), 4, 4, 32, 16, true));
    for (int format : {0, 2, 5, 6, 8, -1}) { // none, GIF, unknown
        // Clears the path on each turn, so FileExists tells about this format alone.
        remove("kimage_other");
        EXPECT_FALSE(image.Save("kimage_other", format)) << format;
        EXPECT_FALSE(FileExists("kimage_other")) << format;
    }
    EXPECT_FALSE(image.Save(nullptr, K_IMAGE_BMP));
}

TEST(KImage, SaveToAMissingFolderFails) {
    Bytes a(4 * 4 * 4, 200);
    KImage image;
    ASSERT_TRUE(image.CreateFromArray(a.data(), 4, 4, 32, 16, true));
    // Every encoder has to report that its file could not be opened.
    for (int format : {K_IMAGE_BMP, K_IMAGE_JPG, K_IMAGE_PNG, K_IMAGE_TGA})
        EXPECT_FALSE(image.Save("no_such_folder_kimage/shot.img", format)) << format;
}

} // namespace

// The decoder is chosen by the file's own name: the folders it sits in say
// nothing about it, whatever they are called.
TEST(KImage, FormatForFileNameLooksAtTheNameAfterTheLastSlash) {
    struct Case {
        const char *name;
        bool withGif;
        int format;
    };
    const Case cases[] = {
        {"1.jpg", false, K_IMAGE_JPG},
        {"b.png", false, K_IMAGE_PNG},
        {"c.tga", false, K_IMAGE_TGA},
        {"d.bmp", false, K_IMAGE_BMP},
        {"e.gif", true, K_IMAGE_GIF},
        {"e.gif", false, K_IMAGE_NONE},
        {"photo.JPG", false, K_IMAGE_NONE}, // case counts; callers fold it where they want
        {"noextension", false, K_IMAGE_NONE},
        {"", false, K_IMAGE_NONE},
        {"a.png.jpg", false, K_IMAGE_PNG}, // the later test decides
        {"a.jpg.png", false, K_IMAGE_PNG},
        {"a.jpg.tga", false, K_IMAGE_JPG},
        {"a.png.gif", true, K_IMAGE_GIF},
        {"c.png.dat", false, K_IMAGE_PNG}, // anywhere in the name
        {"C:\\holiday.png\\data\\images\\1.jpg", false, K_IMAGE_JPG},
        {"C:\\old.bmp\\1.jpg", false, K_IMAGE_JPG},
        {"C:\\scans.gif\\1.jpg", true, K_IMAGE_JPG},
        {"/home/me/holiday.png/1.jpg", false, K_IMAGE_JPG},
        {"C:\\pics.jpg/mixed\\x.png", false, K_IMAGE_PNG},
        {"C:\\pics.png\\", false, K_IMAGE_NONE}, // a folder, no name
        {"C:\\x.png\\readme", false, K_IMAGE_NONE},
        {"data.png/", false, K_IMAGE_NONE},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.format, KImage::FormatForFileName(c.name, c.withGif))
            << c.name << (c.withGif ? " with GIF" : "");
    EXPECT_EQ(K_IMAGE_NONE, KImage::FormatForFileName(nullptr, true));
}
