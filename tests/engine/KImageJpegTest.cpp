// JPEG decoding through the kit: colour, grey and both CMYK conventions,
// compared with a tolerance for the lossy coding.
#include <gtest/gtest.h>

#include <cstdio>

#include <jpeglib.h>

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

} // namespace
