// GIF decoding: LZW at every code size, a full table with and without a
// clear code, interlacing, transparency, local tables and a first image
// smaller than the logical screen.
#include <gtest/gtest.h>

#include "KImage.h"
#include "KImageTestFiles.h"

using namespace kimagetest;

namespace {

std::vector<KImageColor> Colours(int count) {
    std::vector<KImageColor> p;
    for (int i = 0; i < count; ++i)
        p.push_back(Rgba((i * 47 + 3) % 256, (i * 89) % 256, (i * 5 + 100) % 256));
    return p;
}

// A fixed seed gives the same indexes on each run. The value is taken from bit 16 up because the
// low bits of such a generator repeat after short periods.
std::vector<uint8_t> Noise(int count, int colours, uint32_t seed) {
    std::vector<uint8_t> v;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        v.push_back(static_cast<uint8_t>((seed >> 16) % colours));
    }
    return v;
}

// Pairs of equal indexes, moved on by one each row: with 4 colours and width 5, row 0 is 0 0 1 1 2
// and row 1 is 1 1 2 2 3. Neighbouring rows differ, so swapped rows show up.
std::vector<uint8_t> Pattern(int w, int h, int colours) {
    std::vector<uint8_t> v;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            v.push_back(static_cast<uint8_t>((x / 2 + y) % colours));
    return v;
}

// A transparent pixel is expected as all zeros, not as its palette colour with alpha 0. Passing -1
// turns this off, since no unsigned index equals it.
Picture Expected(const std::vector<uint8_t> &indexes, int w, int h,
                 const std::vector<KImageColor> &palette, int transparent) {
    Picture p(w, h);
    for (int i = 0; i < w * h; ++i)
        p.pixels[i] = indexes[i] == transparent ? Rgba(0, 0, 0, 0) : palette[indexes[i]];
    return p;
}

struct GifCase {
    const char *name;
    int width, height, colours;
    std::vector<uint8_t> indexes;
    GifOptions options;
};

// A transparent value of -1 means no transparent index; 0 is a real index.
GifOptions Opt(bool interlaced = false, int transparent = -1, bool localTable = false,
               bool clearWhenFull = true) {
    GifOptions o;
    o.interlaced = interlaced;
    o.transparent = transparent;
    o.localTable = localTable;
    o.clearWhenFull = clearWhenFull;
    return o;
}

// The solid run makes LZW use codes for entries still being built. Eleven interlaced rows reach
// all four passes: 0 and 8, then 4, then 2, 6 and 10, then the odd rows; a single row leaves three
// passes empty. The 96 by 96 noise has 9216 pixels and few repeats, enough to fill the 4096-entry
// table, after which the encoder either sends a clear code or carries on with the full table.
std::vector<GifCase> Cases() {
    return {
        {"four_colours", 5, 4, 4, Pattern(5, 4, 4), Opt()},
        {"two_colours", 9, 3, 2, Pattern(9, 3, 2), Opt()},
        {"solid_runs", 40, 30, 4, std::vector<uint8_t>(1200, 3), Opt()},
        {"interlaced_all_passes", 6, 11, 8, Pattern(6, 11, 8), Opt(true)},
        {"interlaced_one_row", 7, 1, 4, Pattern(7, 1, 4), Opt(true)},
        {"local_table", 8, 5, 16, Pattern(8, 5, 16), Opt(false, -1, true)},
        {"transparent_index", 8, 5, 16, Pattern(8, 5, 16), Opt(false, 3)},
        {"noise_table_full_with_clear", 96, 96, 256, Noise(96 * 96, 256, 7), Opt()},
        {"noise_table_full_no_clear", 96, 96, 256, Noise(96 * 96, 256, 9),
         Opt(false, -1, false, false)},
        {"noise_interlaced_32_colours", 50, 37, 32, Noise(50 * 37, 32, 3), Opt(true)},
    };
}

class KImageGifTest : public ::testing::TestWithParam<GifCase> {};

TEST_P(KImageGifTest, DecodesTheFirstImage) {
    const GifCase &c = GetParam();
    std::vector<KImageColor> palette = Colours(c.colours);
    KImage image = Decode(GifFile(c.indexes, c.width, c.height, palette, c.options), K_IMAGE_GIF);
    EXPECT_TRUE(SamePixels(
        image, Expected(c.indexes, c.width, c.height, palette, c.options.transparent), 0, true));
    // The depth is 8 whatever the palette size, even for two colours.
    EXPECT_EQ(8, image.GetBpp());
    EXPECT_EQ(c.options.transparent >= 0, image.HasAlpha());
}

INSTANTIATE_TEST_SUITE_P(Variants, KImageGifTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<GifCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(KImageGif, FrameSmallerThanScreenSitsOnTheBackground) {
    std::vector<KImageColor> palette = Colours(4);
    std::vector<uint8_t> frame = Pattern(3, 2, 4);
    // The 3 by 2 frame placed at (2, 1) covers columns 2 to 4 and rows 1 to 2 of the 6 by 5
    // screen; the rest must show palette entry 2.
    GifOptions o;
    o.screenWidth = 6;
    o.screenHeight = 5;
    o.left = 2;
    o.top = 1;
    o.background = 2;
    KImage image = Decode(GifFile(frame, 3, 2, palette, o), K_IMAGE_GIF);
    Picture expected(6, 5);
    for (KImageColor &c : expected.pixels)
        c = palette[2];
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            expected.At(2 + x, 1 + y) = palette[frame[y * 3 + x]];
    EXPECT_TRUE(SamePixels(image, expected, 0, true));
    EXPECT_FALSE(image.HasAlpha());

    // With a transparent index the uncovered screen is transparent.
    o.transparent = 0;
    // The background index is still 2, but the uncovered area must now have alpha 0 instead of
    // that colour.
    KImage keyed = Decode(GifFile(frame, 3, 2, palette, o), K_IMAGE_GIF);
    ASSERT_TRUE(keyed.HasAlpha());
    EXPECT_EQ(0, keyed.GetPixelColor(0, 0).alpha);
    // Index (2 / 2 + 1) % 4 = 2 is an opaque entry of the frame. Row 2 is the middle of five, so
    // it is the same row counted from the top or the bottom.
    EXPECT_EQ(palette[2], keyed.GetPixelColor(4, 2)); // frame row 1, column 2
}

TEST(KImageGif, EmptyScreenTakesTheFrameSize) {
    std::vector<KImageColor> palette = Colours(4);
    std::vector<uint8_t> frame = Pattern(4, 3, 4);
    Bytes file = GifFile(frame, 4, 3, palette, GifOptions());
    // The logical screen's width and height follow the 6-byte signature, at bytes 6 and 8. Zeroing
    // both leaves the frame's own 4 by 3 as the only size to go by.
    Put16(file, 6, 0);
    Put16(file, 8, 0);
    EXPECT_TRUE(SamePixels(Decode(file, K_IMAGE_GIF), Expected(frame, 4, 3, palette, -1), 0, true));
}

} // namespace
