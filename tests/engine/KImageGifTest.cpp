// GIF decoding: LZW at every code size, a full table with and without a
// clear code, interlacing, transparency, local tables and a first image
// smaller than the logical screen.
#include <gtest/gtest.h>

#include <chrono>

#include "KImage.h"
#include "KImageTestFiles.h"

using namespace kimagetest;

namespace {

// 47 is odd, so i * 47 + 3 gives a different red for each of up to 256 entries and a wrong index
// always shows as a wrong colour. Entry 2 is (97, 178, 110).
std::vector<KImageColor> Colours(int count) {
    std::vector<KImageColor> p;
    for (int i = 0; i < count; ++i)
        p.push_back(Rgba((i * 47 + 3) % 256, (i * 89) % 256, (i * 5 + 100) % 256));
    return p;
}

std::vector<uint8_t> Noise(int count, int colours, uint32_t seed) {
    std::vector<uint8_t> v;
    for (int i = 0; i < count; ++i) {
        // The result is taken from bit 16 upwards because the low bits of such a generator repeat
        // after short periods. The seed makes each picture the same on each run.
        seed = seed * 1103515245u + 12345u;
        v.push_back(static_cast<uint8_t>((seed >> 16) % colours));
    }
    return v;
}

// Pairs of equal pixels that move on by one index per row: with 4 colours a row of 5 is 0 0 1 1 2
// and the next is 1 1 2 2 3. The repeats give LZW strings to reuse, and a row in the wrong place
// is noticed.
std::vector<uint8_t> Pattern(int w, int h, int colours) {
    std::vector<uint8_t> v;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            v.push_back(static_cast<uint8_t>((x / 2 + y) % colours));
    return v;
}

Picture Expected(const std::vector<uint8_t> &indexes, int w, int h,
                 const std::vector<KImageColor> &palette, int transparent) {
    Picture p(w, h);
    // transparent is an int and the indexes are bytes, so -1 matches none of them and leaves the
    // picture fully opaque. Transparent pixels are expected as zero in all four channels.
    for (int i = 0; i < w * h; ++i)
        p.pixels[i] = indexes[i] == transparent ? Rgba(0, 0, 0, 0) : palette[indexes[i]];
    return p;
}

struct GifCase {
    const char *name;
    int width, height, colours;
    // In display order, top row first, for interlaced cases too: Expected() reads it straight
    // through.
    std::vector<uint8_t> indexes;
    GifOptions options;
};

GifOptions Opt(bool interlaced = false, int transparent = -1, bool localTable = false,
               bool clearWhenFull = true) {
    GifOptions o;
    o.interlaced = interlaced;
    o.transparent = transparent;
    o.localTable = localTable;
    o.clearWhenFull = clearWhenFull;
    return o;
}

// 11 interlaced rows use all four passes: rows 0 and 8, then 4, then 2, 6 and 10, then the odd
// ones; a single row leaves the last three empty. The 256-colour noise has 9,216 pixels, while
// only 4096 - 258 = 3838 string codes are free, so the table fills up. Without a clear code the
// decoder must then go on with the full table at 12 bits.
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
    // The depth is 8 whatever the number of colours, and whether or not there is transparency.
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
    GifOptions o;
    o.screenWidth = 6;
    o.screenHeight = 5;
    o.left = 2;
    o.top = 1;
    o.background = 2;
    KImage image = Decode(GifFile(frame, 3, 2, palette, o), K_IMAGE_GIF);
    Picture expected(6, 5);
    // Starts with the background colour everywhere; the 3 x 2 frame is then laid over it at column
    // 2, row 1.
    for (KImageColor &c : expected.pixels)
        c = palette[2];
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            expected.At(2 + x, 1 + y) = palette[frame[y * 3 + x]];
    EXPECT_TRUE(SamePixels(image, expected, 0, true));
    EXPECT_FALSE(image.HasAlpha());

    // With a transparent index the uncovered screen is transparent.
    o.transparent = 0;
    KImage keyed = Decode(GifFile(frame, 3, 2, palette, o), K_IMAGE_GIF);
    ASSERT_TRUE(keyed.HasAlpha());
    // The bottom left corner lies outside the frame.
    EXPECT_EQ(0, keyed.GetPixelColor(0, 0).alpha);
    // Image row 2 from the bottom is screen row 2 from the top, so frame row 1; column 4 is frame
    // column 2. The pattern gives 2 / 2 + 1 = 2 there, so the colour comes from the frame,
    // although the background has the same index.
    EXPECT_EQ(palette[2], keyed.GetPixelColor(4, 2)); // frame row 1, column 2
}

TEST(KImageGif, EmptyScreenTakesTheFrameSize) {
    std::vector<KImageColor> palette = Colours(4);
    std::vector<uint8_t> frame = Pattern(4, 3, 4);
    Bytes file = GifFile(frame, 4, 3, palette, GifOptions());
    // Offsets 6 and 8 hold the width and height of the logical screen.
    Put16(file, 6, 0);
    Put16(file, 8, 0);
    EXPECT_TRUE(SamePixels(Decode(file, K_IMAGE_GIF), Expected(frame, 4, 3, palette, -1), 0, true));
}

// A frame larger than the screen, placed anywhere on it: only what falls on
// the screen shows, the rest of the screen is the background, whichever rows
// and columns of the frame the LZW strings cross.
struct ClipCase {
    const char *name;
    int screenWidth, screenHeight, left, top;
    bool interlaced;
};

// gtest finds this by the argument's namespace and prints the name in messages; without it the
// struct would be shown as raw bytes.
void PrintTo(const ClipCase &c, std::ostream *out) {
    *out << c.name;
}

class KImageGifClipTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(KImageGifClipTest, FrameLargerThanTheScreenIsClippedToIt) {
    const ClipCase &c = GetParam();
    const int frameW = 53, frameH = 41;
    std::vector<KImageColor> palette = Colours(8);
    // Long runs as well as noise: strings of many pixels cross the edges.
    std::vector<uint8_t> frame = Noise(frameW * frameH, 8, 5);
    // Runs of 60 equal pixels are longer than a row of 53, so each full run crosses the end of a
    // row. The last one starts at 2134 and would end at 2194, past the 2173 pixels of the frame,
    // hence the min.
    for (int i = 0; i < frameW * frameH; i += 97)
        std::fill(frame.begin() + i, frame.begin() + std::min(i + 60, frameW * frameH), 1);
    GifOptions o = Opt(c.interlaced);
    o.screenWidth = c.screenWidth;
    o.screenHeight = c.screenHeight;
    o.left = c.left;
    o.top = c.top;
    o.background = 5;
    KImage image = Decode(GifFile(frame, frameW, frameH, palette, o), K_IMAGE_GIF);
    Picture expected(c.screenWidth, c.screenHeight);
    for (int y = 0; y < c.screenHeight; ++y)
        for (int x = 0; x < c.screenWidth; ++x) {
            // Moves a screen position into the frame. With the frame at left = 9 on a screen 9
            // wide, fx is never 0 or more, and the whole screen must show the background.
            int fx = x - c.left, fy = y - c.top;
            bool inFrame = fx >= 0 && fy >= 0 && fx < frameW && fy < frameH;
            expected.At(x, y) = inFrame ? palette[frame[fy * frameW + fx]] : palette[5];
        }
    EXPECT_TRUE(SamePixels(image, expected, 0, true));
}

INSTANTIATE_TEST_SUITE_P(Screens, KImageGifClipTest,
                         ::testing::Values(ClipCase{"corner", 20, 15, 0, 0, false},
                                           ClipCase{"corner_interlaced", 20, 15, 0, 0, true},
                                           ClipCase{"offset", 30, 25, 7, 4, false},
                                           ClipCase{"offset_interlaced", 30, 25, 7, 4, true},
                                           ClipCase{"one_column", 1, 60, 0, 3, false},
                                           ClipCase{"one_row_interlaced", 80, 1, 2, 0, true},
                                           ClipCase{"right_part_of_one_row", 60, 3, 40, 1, true},
                                           ClipCase{"taller_than_the_frame", 10, 70, 3, 20, true},
                                           ClipCase{"frame_off_the_screen", 9, 8, 9, 0, false}),
                         [](const ::testing::TestParamInfo<ClipCase> &info) {
                             return std::string(info.param.name);
                         });

// A 65535 x 65535 frame whose LZW chain makes each code the one just defined,
// then repeats the longest code: about 4,000 pixels for every 12 bits, 4e9 in
// all from 1.5 MB, almost none of which land on a small screen.
Bytes LongChainGif(int screenWidth, int screenHeight, bool interlaced) {
    const int minCodeSize = 2, clear = 4;
    // Code 2 after the clear is the pixel that all strings grow from, so the whole frame has index
    // 2.
    std::vector<int> codes = {clear, 2}, bits = {3, 3};
    int next = clear + 2, codeSize = minCodeSize + 1;
    while (next < 4096) {
        // Sends each code just before the decoder defines it, which means the previous string plus
        // its own first pixel. Code 6 is two pixels, 7 is three, and code n is n - 4, so 4095
        // stands for 4,091.
        codes.push_back(next);
        bits.push_back(codeSize);
        // The width must grow in step with the decoder: once 7 is defined the next code is 8,
        // which needs 4 bits. It stops at 12, so the last code, 4095, leaves it unchanged.
        if (++next == (1 << codeSize) && codeSize < 12)
            ++codeSize;
    }
    codes.insert(codes.end(), 1000000, 4095);
    bits.insert(bits.end(), 1000000, 12);
    // Written as a 1 x 1 image; the sizes are patched in afterwards, so the file claims a huge
    // frame while its data stays small.
    Bytes b = GifWithCodes(1, 1, Colours(4), minCodeSize, codes, bits);
    Put16(b, 6, static_cast<uint32_t>(screenWidth));
    Put16(b, 8, static_cast<uint32_t>(screenHeight));
    const size_t descriptor = 13 + 12;
    Put16(b, descriptor + 5, 65535);
    Put16(b, descriptor + 7, 65535);
    // 0x40 is the interlace flag. The other bits become 0, so no local colour table is announced.
    b[descriptor + 9] = interlaced ? 0x40 : 0;
    return b;
}

struct HugeFrameCase {
    const char *name;
    int screenWidth, screenHeight;
    bool interlaced;
};

void PrintTo(const HugeFrameCase &c, std::ostream *out) {
    *out << c.name;
}

class KImageGifHugeFrameTest : public ::testing::TestWithParam<HugeFrameCase> {};

// The work is bounded by the screen: decoding ends once nothing more can land,
// and strings that land nowhere cost no pixel work. Emitting every pixel of
// this frame takes many seconds; what lands takes milliseconds.
TEST_P(KImageGifHugeFrameTest, WorkIsBoundedByTheScreen) {
    const HugeFrameCase &c = GetParam();
    Bytes file = LongChainGif(c.screenWidth, c.screenHeight, c.interlaced);
    // The clock starts after the file is built, so its million codes are not part of the measured
    // time.
    auto start = std::chrono::steady_clock::now();
    KImage image(file.data(), file.size(), K_IMAGE_GIF);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 2.0);
    ASSERT_EQ(c.screenWidth, image.GetWidth());
    ASSERT_EQ(c.screenHeight, image.GetHeight());
    const KImageColor two = Colours(4)[2];
    EXPECT_EQ(two, image.GetPixelColor(0, c.screenHeight - 1)); // the frame's first pixel
    // The bottom right pixel shows that decoding did not stop too early. In an interlaced column
    // of 4096 rows, row 4095 comes in the last pass after 32,768 + 2,047 frame rows, about 2.3e9
    // pixels in, still within the 4.1e9 the data provides.
    EXPECT_EQ(two, image.GetPixelColor(c.screenWidth - 1, 0));
}

INSTANTIATE_TEST_SUITE_P(Screens, KImageGifHugeFrameTest,
                         ::testing::Values(HugeFrameCase{"one_pixel", 1, 1, false},
                                           HugeFrameCase{"one_pixel_interlaced", 1, 1, true},
                                           HugeFrameCase{"one_column", 1, 4096, false},
                                           HugeFrameCase{"one_column_interlaced", 1, 4096, true},
                                           HugeFrameCase{"one_row", 16384, 1, false}),
                         [](const ::testing::TestParamInfo<HugeFrameCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
