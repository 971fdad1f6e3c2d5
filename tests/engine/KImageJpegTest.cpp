// JPEG decoding through the kit: colour, grey and both CMYK conventions,
// compared with a tolerance for the lossy coding.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "HostileJpeg.h"
#include "KImage.h"
#include "KImageTestFiles.h"

using namespace kimagetest;

namespace {

const int kTolerance = 12;

Picture Smooth(int w, int h) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.At(x, y) = Rgba(x * 255 / (w - 1), y * 255 / (h - 1), 128 + (x - y) / 2);
    return p;
}

TEST(KImageJpeg, DecodesColour) {
    Picture p = Smooth(48, 32);
    Bytes samples;
    for (const KImageColor &c : p.pixels) {
        samples.push_back(c.red);
        samples.push_back(c.green);
        samples.push_back(c.blue);
    }
    KImage image = Decode(JpegFile(48, 32, 3, JCS_RGB, samples, false, 95), K_IMAGE_JPG);
    EXPECT_TRUE(SamePixels(image, p, kTolerance, true)); // alpha 255 throughout
    EXPECT_EQ(24, image.GetBpp());
    EXPECT_FALSE(image.HasAlpha());
}

TEST(KImageJpeg, DecodesGrey) {
    Picture p(40, 24);
    Bytes samples;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) {
            int v = x * 6 + y;
            p.At(x, y) = Rgba(v, v, v);
            samples.push_back(static_cast<uint8_t>(v));
        }
    KImage image = Decode(JpegFile(40, 24, 1, JCS_GRAYSCALE, samples, false, 95), K_IMAGE_JPG);
    EXPECT_TRUE(SamePixels(image, p, kTolerance, true));
    EXPECT_EQ(8, image.GetBpp());
}

// CMYK files: Adobe's writers store the inks inverted; without the Adobe
// marker the plain values are taken.
class KImageJpegCmykTest : public ::testing::TestWithParam<bool> {};

TEST_P(KImageJpegCmykTest, ConvertsToRgb) {
    bool adobe = GetParam();
    Picture p = Smooth(32, 16);
    Bytes samples;
    for (const KImageColor &c : p.pixels) {
        // Pure inks without black: cyan = 255 - red and so on.
        int ink[4] = {255 - c.red, 255 - c.green, 255 - c.blue, 0};
        for (int v : ink)
            samples.push_back(static_cast<uint8_t>(adobe ? 255 - v : v));
    }
    KImage image = Decode(JpegFile(32, 16, 4, JCS_CMYK, samples, adobe, 95), K_IMAGE_JPG);
    EXPECT_TRUE(SamePixels(image, p, kTolerance, true));
    EXPECT_EQ(24, image.GetBpp());
    EXPECT_FALSE(image.HasAlpha());
}

INSTANTIATE_TEST_SUITE_P(Markers, KImageJpegCmykTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "adobe_inverted" : "plain");
                         });

TEST(KImageJpeg, BlackInkDarkens) {
    Bytes samples(8 * 8 * 4, 0);
    for (size_t i = 3; i < samples.size(); i += 4)
        samples[i] = 255; // full black, no colour inks
    KImage image = Decode(JpegFile(8, 8, 4, JCS_CMYK, samples, false, 95), K_IMAGE_JPG);
    KImageColor c = image.GetPixelColor(3, 3);
    EXPECT_LE(c.red + c.green + c.blue, 3 * 6);
}

// Scans with no data: each is a walk over every block, so the scans and the
// blocks they cover are bounded before the walks are made. A file past
// either limit is refused whole.
struct ScanCase {
    const char *name;
    int side;
    int scans;
    bool decodes;
};

void PrintTo(const ScanCase &c, std::ostream *out) {
    *out << c.name;
}

// The most scans of every component of a 4096 x 4096 picture the block limit
// allows.
const int kScansOf4096 = static_cast<int>(KImage::kMaxJpegScanBlocks / (3 * 512 * 512));

class KImageJpegScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(KImageJpegScanTest, ScansPastTheLimitRefuseTheFile) {
    const ScanCase &c = GetParam();
    KImage image = Decode(hostile_jpeg::ManyScans(c.side, c.side, 3, c.scans), K_IMAGE_JPG);
    if (!c.decodes) {
        EXPECT_EQ(0, image.GetWidth());
        EXPECT_EQ(nullptr, image.GetBits());
        return;
    }
    ASSERT_EQ(c.side, image.GetWidth());
    ASSERT_EQ(c.side, image.GetHeight());
    KImageColor grey = image.GetPixelColor(c.side / 2, c.side / 2);
    EXPECT_NEAR(128, grey.red, 2);
    EXPECT_NEAR(128, grey.blue, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Scans, KImageJpegScanTest,
    ::testing::Values(ScanCase{"one", 64, 1, true},
                      ScanCase{"at_the_limit", 64, KImage::kMaxJpegScans, true},
                      ScanCase{"one_past_the_limit", 64, KImage::kMaxJpegScans + 1, false},
                      ScanCase{"twenty_thousand", 64, 20000, false},
                      // About 280 KB; each of its scans walks 786,432 blocks.
                      ScanCase{"twenty_thousand_at_4096", 4096, 20000, false},
                      ScanCase{"blocks_at_the_limit_at_4096", 4096, kScansOf4096, true},
                      ScanCase{"blocks_past_the_limit_at_4096", 4096, kScansOf4096 + 1, false}),
    [](const ::testing::TestParamInfo<ScanCase> &info) { return std::string(info.param.name); });

// A progressive photo from libjpeg at the kit's largest size, rows made as
// they are written: a horizontal red ramp over a vertical green one.
Bytes ProgressivePhoto(int side, bool subsampled) {
    JpegCoding coding;
    coding.quality = 75;
    coding.progressive = true;
    coding.fullColour = !subsampled; // libjpeg's default samples colour 2 x 2
    return JpegFromRows(side, side, 3, JCS_RGB, coding, [side](int y, uint8_t *row) {
        for (int x = 0; x < side; ++x) {
            row[x * 3] = static_cast<uint8_t>(x * 256 / side);
            row[x * 3 + 1] = static_cast<uint8_t>(y * 256 / side);
            row[x * 3 + 2] = 64;
        }
    });
}

// One decode's memory is the pixels and libjpeg's coefficient buffers
// together. A progressive 8192 x 8192 photo as cameras write it (chroma
// sampled 2 x 2) needs 256 + 192 MB and fits; one of three full-size
// components needs 256 + 384 MB, four need 256 + 512 MB: refused.
TEST(KImageJpeg, ProgressivePhotoOfTheLargestSizeFitsTheDecodeBound) {
    const int side = 8192;
    const size_t cap = KImage::kMaxBytes; // a value: gtest takes its arguments by reference
    ASSERT_EQ(static_cast<size_t>(side) * side * 4, cap);
    KImage image = Decode(ProgressivePhoto(side, true), K_IMAGE_JPG);
    ASSERT_EQ(side, image.GetWidth());
    ASSERT_EQ(side, image.GetHeight());
    const int points[][2] = {{0, 0}, {side / 2, side / 3}, {side - 1, side - 1}};
    for (const auto &xy : points) {
        KImageColor c = image.GetPixelColor(xy[0], side - 1 - xy[1]);
        EXPECT_NEAR(xy[0] * 256 / side, c.red, kTolerance) << xy[0] << ", " << xy[1];
        EXPECT_NEAR(xy[1] * 256 / side, c.green, kTolerance) << xy[0] << ", " << xy[1];
        EXPECT_NEAR(64, c.blue, kTolerance) << xy[0] << ", " << xy[1];
    }
}

TEST(KImageJpeg, ProgressiveFileOverTheDecodeBoundIsRefused) {
    for (int components : {3, 4}) {
        // 128 bytes (3 components): one empty scan over the largest picture.
        KImage image = Decode(hostile_jpeg::ManyScans(8192, 8192, components, 1), K_IMAGE_JPG);
        EXPECT_EQ(0, image.GetWidth()) << components << " components";
        EXPECT_EQ(nullptr, image.GetBits()) << components << " components";
    }
}

} // namespace
