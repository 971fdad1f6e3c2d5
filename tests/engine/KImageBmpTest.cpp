// BMP decoding: every depth, both row orders, the header sizes and bit
// fields, and how a fourth byte that is not alpha is read.
#include <gtest/gtest.h>

#include "KImage.h"
#include "KImageTestFiles.h"

using namespace kimagetest;

namespace {

// The multiplier 53 is odd, so no red value repeats within 256 entries and an exact comparison
// catches a wrong index. Entry 0 is (0, 7, 200) and entry 1 is (53, 108, 217).
std::vector<KImageColor> Palette(int count) {
    std::vector<KImageColor> p;
    for (int i = 0; i < count; ++i)
        p.push_back(Rgba((i * 53) % 256, (i * 101 + 7) % 256, (i * 17 + 200) % 256));
    return p;
}

// The picture is taken by value, so the caller's own stays as it was; Cases derives two versions
// from the same g this way.
Picture WithAlpha(Picture p, int alpha) {
    for (KImageColor &c : p.pixels)
        c.alpha = static_cast<uint8_t>(alpha);
    return p;
}

// A checkerboard starting with alpha 0 at (0, 0) and 255 at (1, 0). One alpha bit can hold just
// these two extremes, so a smooth alpha would not survive the file.
Picture OneBitAlpha(int w, int h) {
    Picture p = Gradient(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.At(x, y).alpha = (x + y) % 2 ? 255 : 0;
    return p;
}

// One file to write and what decoding it must give. Both pictures are kept because they can
// differ: a file whose fourth bytes are all 0 must come back opaque.
struct BmpCase {
    const char *name;
    BmpOptions options;
    std::vector<KImageColor> palette; // for 1, 4, 8 bits
    Picture written;                  // what the file holds
    Picture expected;                 // what the kit must report
    int tolerance;
    bool alpha;
};

BmpOptions Opt(int bitCount, int headerSize = 40, uint32_t compression = 0, bool topDown = false) {
    BmpOptions o;
    o.bitCount = bitCount;
    o.headerSize = headerSize;
    o.compression = compression;
    o.topDown = topDown;
    return o;
}

// The default count of 3 also serves the 108 and 124 byte headers, whose own layout has room for
// the alpha mask. The 40 byte header has none, so its alpha case passes 4.
BmpOptions Masks(BmpOptions o, uint32_t r, uint32_t g, uint32_t b, uint32_t a, int count = 3) {
    o.masks[0] = r, o.masks[1] = g, o.masks[2] = b, o.masks[3] = a;
    o.maskCount = count;
    return o;
}

std::vector<BmpCase> Cases() {
    std::vector<BmpCase> cases;
    auto add = [&](const char *name, BmpOptions o, std::vector<KImageColor> palette, Picture p,
                   Picture expected, int tolerance, bool alpha) {
        cases.push_back({name, o, palette, p, expected, tolerance, alpha});
    };
    auto palettised = [&](const char *name, BmpOptions o, int colours, int w, int h) {
        std::vector<KImageColor> pal = Palette(colours);
        Picture p = FromPalette(w, h, pal);
        add(name, o, pal, p, p, 0, false);
    };
    palettised("1bit", Opt(1), 2, 19, 3); // 19 pixels: a row of 3 bytes plus padding
    // Seven 4-bit pixels need 28 bits, so a row fills 4 bytes without padding and its last half
    // byte is unused.
    palettised("4bit", Opt(4), 16, 7, 4);
    palettised("8bit_200_colours", Opt(8), 200, 13, 5);
    palettised("8bit_top_down", Opt(8, 40, 0, true), 256, 6, 3);
    palettised("8bit_core_header", Opt(8, 12), 5, 5, 3);
    palettised("4bit_v5_header", Opt(4, 124), 9, 6, 2);

    Picture g = Gradient(7, 5, false);
    add("24bit_bottom_up", Opt(24), {}, g, g, 0, false);
    add("24bit_top_down", Opt(24, 40, 0, true), {}, g, g, 0, false);
    add("24bit_v4_header", Opt(24, 108), {}, g, g, 0, false);
    add("24bit_core_header", Opt(24, 12), {}, g, g, 0, false);
    // Five bits give 32 levels about 8 apart, so a channel can come back some 4 away from its
    // source; a tolerance of 5 covers that.
    add("16bit_555", Opt(16), {}, g, g, 5, false);
    add("16bit_565_bitfields", Masks(Opt(16, 40, 3), 0xF800, 0x07E0, 0x001F, 0), {}, g, g, 5,
        false);
    add("16bit_565_v3_header", Masks(Opt(16, 56, 3, true), 0xF800, 0x07E0, 0x001F, 0), {}, g, g, 5,
        false);
    Picture a1 = OneBitAlpha(7, 5);
    add("16bit_1555_alpha_mask", Masks(Opt(16, 108, 3), 0x7C00, 0x03E0, 0x001F, 0x8000), {}, a1, a1,
        5, true);

    Picture ga = Gradient(7, 5, true);
    add("32bit_with_alpha", Opt(32), {}, ga, ga, 0, true);
    // Every fourth byte is 0. Read as alpha, the whole picture would be invisible, so the kit must
    // report 255 and no alpha channel.
    add("32bit_alpha_zero_is_opaque", Opt(32), {}, WithAlpha(g, 0), WithAlpha(g, 255), 0, false);
    // The colours sit in the upper three bytes, red lowest, and the spare byte is the bottom one.
    // A decoder that assumes the usual blue, green, red order fails here.
    add("32bit_bitfields_no_alpha_mask", Masks(Opt(32, 40, 3), 0xFF00, 0xFF0000, 0xFF000000, 0), {},
        g, g, 0, false);
    add("32bit_alphabitfields", Masks(Opt(32, 40, 6), 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 4), {},
        ga, ga, 0, true);
    add("32bit_v5_bitfields_alpha",
        Masks(Opt(32, 124, 3, true), 0xFF0000, 0xFF00, 0xFF, 0xFF000000), {}, ga, ga, 0, true);
    // Going from 8 to 10 bits and back may round, hence the tolerance of 1.
    add("32bit_10bit_channels", Masks(Opt(32, 40, 3), 0x3FF00000, 0x000FFC00, 0x000003FF, 0), {}, g,
        g, 1, false);
    return cases;
}

class KImageBmpTest : public ::testing::TestWithParam<BmpCase> {};

TEST_P(KImageBmpTest, DecodesEveryPixel) {
    const BmpCase &c = GetParam();
    Bytes file = BmpFile(c.written, c.options, c.palette);
    KImage image = Decode(file, K_IMAGE_BMP);
    EXPECT_TRUE(SamePixels(image, c.expected, c.tolerance, true));
    // The depth reported is that of the file: the 1-bit case must give 1, however the pixels are
    // held after decoding.
    EXPECT_EQ(c.options.bitCount, image.GetBpp());
    EXPECT_EQ(c.alpha, image.HasAlpha());
}

INSTANTIATE_TEST_SUITE_P(Variants, KImageBmpTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<BmpCase> &info) {
                             // GoogleTest requires these names to be unique and made of letters,
                             // digits and underscores, which binds the names in Cases.
                             return std::string(info.param.name);
                         });

TEST(KImageBmp, AlphaIsOpaqueWhenNotAskedFor) {
    Picture ga = Gradient(3, 2, true);
    KImage image = Decode(BmpFile(ga, Opt(32)), K_IMAGE_BMP);
    ASSERT_TRUE(image.HasAlpha());
    EXPECT_EQ(255, image.GetPixelColor(0, 0, false).alpha);
    // GetPixelColor counts rows from the bottom while Picture counts from the top, so row 0 here
    // is row 1 of the two-row picture.
    EXPECT_EQ(ga.At(0, 1).alpha, image.GetPixelColor(0, 0, true).alpha);
}

TEST(KImageBmp, DataOffsetIsHonoured) {
    // A gap between the palette and the pixels, as some writers leave.
    Picture g = Gradient(4, 2, false);
    Bytes file = BmpFile(g, Opt(24));
    // The pixel offset is a little-endian field at byte 10. Its low two bytes are enough while the
    // offset stays below 65536, as in this tiny file.
    uint32_t off = file[10] | (file[11] << 8);
    // Six bytes make two 24-bit pixels, so a decoder that works out the start from the header size
    // would show 0xEE pixels and shift the rest. The insertion lies behind the offset field, which
    // therefore stays at byte 10.
    file.insert(file.begin() + off, 6, 0xEE);
    Put32(file, 10, off + 6);
    EXPECT_TRUE(SamePixels(Decode(file, K_IMAGE_BMP), g, 0, true));
}

} // namespace
