// TGA decoding: true colour, colour-mapped and grey, raw and RLE, the four
// origins, and which fourth bytes and attribute bits count as alpha.
#include <gtest/gtest.h>

#include "KImage.h"
#include "KImageTestFiles.h"

using namespace kimagetest;

namespace {

// Solid bands (long runs that cross rows) above a gradient (raw packets).
Picture Banded(int w, int h, bool withAlpha) {
    // The top quarter is one colour, the second quarter another and the lower half stays gradient.
    // For 150 by 8 that gives rows 0-1, rows 2-3 and rows 4-7, so each band is 300 equal pixels,
    // more than the 128 that one TGA packet can hold. With alpha, only the first band gets 77; the
    // second stays at 255.
    Picture p = Gradient(w, h, withAlpha);
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w; ++x)
            p.At(x, y) = y < h / 4 ? Rgba(200, 10, 30, withAlpha ? 77 : 255) : Rgba(0, 90, 250);
    return p;
}

Picture Grey(int w, int h) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Neighbours differ by 37 modulo 256, so these rows hold no runs: row 2 starts 22, 59,
            // 96 and wraps from 244 at x 6 to 25 at x 7.
            int v = (x * 37 + y * 11) % 256;
            if (y < 2)
                v = 128; // a run
            p.At(x, y) = Rgba(v, v, v);
        }
    return p;
}

// The picture is taken by value, so the caller's copy keeps its alpha and can still serve as the
// expected result.
Picture Set(Picture p, int alpha) {
    for (KImageColor &c : p.pixels)
        c.alpha = static_cast<uint8_t>(alpha);
    return p;
}

// Alpha is only 0 or 255 because a single attribute bit can hold no more. Every third pixel,
// counted through the rows, is transparent: in a picture 9 wide that is columns 0, 3 and 6 of each
// row.
Picture OneBitAlpha(Picture p) {
    for (size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i].alpha = i % 3 ? 255 : 0;
    return p;
}

// Blue is 255 - i, so no two entries are equal and a colour leads back to one index. The alpha i *
// 9 + 1 is never 0 and fits a byte up to entry 28 (253); the 20 entries used here end at 172.
std::vector<KImageColor> MapColours(int count, bool withAlpha) {
    std::vector<KImageColor> p;
    for (int i = 0; i < count; ++i)
        p.push_back(
            Rgba((i * 71) % 256, (i * 13 + 50) % 256, 255 - i, withAlpha ? i * 9 + 1 : 255));
    return p;
}

// One file variant with its outcome. The written and expected pictures differ where the file's
// alpha has to be ignored by the decoder.
struct TgaCase {
    const char *name;
    TgaOptions options;
    std::vector<KImageColor> palette;
    Picture written;
    Picture expected;
    // Largest difference allowed per channel: 0 for 8-bit channels, 7 for 5-bit ones, since
    // dropping the low three bits loses at most 7.
    int tolerance;
    // Depth the decoded image reports, which need not be the file's: a 15-bit file is expected as
    // 16, and a mapped one stays at 8 whatever its entries hold.
    int bpp;
    bool alpha;
};

TgaOptions Opt(int type, int depth, bool fromTop = false, bool fromRight = false,
               int alphaBits = 0) {
    TgaOptions o;
    o.type = type;
    o.depth = depth;
    o.fromTop = fromTop;
    o.fromRight = fromRight;
    o.alphaBits = alphaBits;
    return o;
}

// Works on a copy and sets only the colour map's fields, so it can wrap any Opt call.
TgaOptions Map(TgaOptions o, int mapBits, int mapFirst) {
    o.mapBits = mapBits;
    o.mapFirst = mapFirst;
    return o;
}

std::vector<TgaCase> Cases() {
    std::vector<TgaCase> c;
    Picture g = Gradient(9, 6, false), ga = Gradient(9, 6, true);
    Picture band = Banded(150, 8, false), banda = Banded(150, 8, true);
    c.push_back({"24bit_bottom_left", Opt(2, 24), {}, g, g, 0, 24, false});
    c.push_back({"24bit_top_left", Opt(2, 24, true), {}, g, g, 0, 24, false});
    c.push_back({"24bit_top_right", Opt(2, 24, true, true), {}, g, g, 0, 24, false});
    c.push_back({"24bit_bottom_right", Opt(2, 24, false, true), {}, g, g, 0, 24, false});
    c.push_back({"32bit_alpha", Opt(2, 32, false, false, 8), {}, ga, ga, 0, 32, true});
    // Every fourth byte is 0 and the descriptor declares no attribute bits. Taken as alpha, the
    // picture would vanish, so it must come out opaque.
    c.push_back({"32bit_alpha_zero_is_opaque", Opt(2, 32), {}, Set(g, 0), g, 0, 32, false});
    c.push_back({"16bit_attribute_bit",
                 Opt(2, 16, true, false, 1),
                 {},
                 OneBitAlpha(g),
                 OneBitAlpha(g),
                 7,
                 16,
                 true});
    c.push_back({"16bit_attribute_clear_is_opaque", Opt(2, 16), {}, Set(g, 0), g, 7, 16, false});
    c.push_back({"15bit", Opt(2, 15), {}, g, g, 7, 16, false});
    c.push_back({"rle_24bit", Opt(10, 24), {}, band, band, 0, 24, false});
    c.push_back({"rle_32bit_top", Opt(10, 32, true, false, 8), {}, banda, banda, 0, 32, true});
    // The reverse of the clear-bit case: every attribute bit is set but none is declared, and the
    // image must still report no alpha.
    c.push_back({"rle_16bit_attribute_set_is_opaque",
                 Opt(10, 16, true),
                 {},
                 Set(band, 255),
                 band,
                 7,
                 16,
                 false});

    std::vector<KImageColor> pal = MapColours(20, false), pala = MapColours(20, true);
    Picture mp = FromPalette(11, 4, pal), mpa = FromPalette(11, 4, pala);
    c.push_back({"mapped_24bit_entries", Map(Opt(1, 8), 24, 0), pal, mp, mp, 0, 8, false});
    // The map's first entry has index 10, so its 20 colours cover indexes 10 to 29. The expected
    // picture is the same as without the offset.
    c.push_back({"mapped_first_entry_10", Map(Opt(1, 8, true), 24, 10), pal, mp, mp, 0, 8, false});
    c.push_back({"mapped_32bit_entries", Map(Opt(1, 8), 32, 0), pala, mpa, mpa, 0, 8, true});
    c.push_back({"mapped_15bit_entries", Map(Opt(1, 8), 15, 3), pal, mp, mp, 7, 8, false});
    c.push_back({"rle_mapped", Map(Opt(9, 8, true), 24, 0), pal, mp, mp, 0, 8, false});

    // Rows 0 and 1 are all 128, which gives the RLE variant a run of 20 pixels across a row end;
    // the remaining rows have to go out as raw pixels.
    Picture grey = Grey(10, 5);
    c.push_back({"grey", Opt(3, 8), {}, grey, grey, 0, 8, false});
    c.push_back({"rle_grey", Opt(11, 8, true), {}, grey, grey, 0, 8, false});
    return c;
}

class KImageTgaTest : public ::testing::TestWithParam<TgaCase> {};

TEST_P(KImageTgaTest, DecodesEveryPixel) {
    const TgaCase &c = GetParam();
    KImage image = Decode(TgaFile(c.written, c.options, c.palette), K_IMAGE_TGA);
    // Alpha is compared in the opaque cases too, so a stray attribute bit that leaks into the
    // pixels fails even if HasAlpha is right.
    EXPECT_TRUE(SamePixels(image, c.expected, c.tolerance, true));
    EXPECT_EQ(c.bpp, image.GetBpp());
    EXPECT_EQ(c.alpha, image.HasAlpha());
}

INSTANTIATE_TEST_SUITE_P(Variants, KImageTgaTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TgaCase> &info) {
                             // The case name becomes part of the test's name, so it must be unique
                             // and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST(KImageTga, RleFileIsSmallerThanRaw) {
    // Guards the fixture: the RLE cases really hold run packets.
    Picture band = Banded(150, 8, false);
    // Multiplying both sides keeps this in whole numbers: RLE must stay below three quarters of
    // raw. The bands are 600 of the 1200 pixels, so working runs bring the file near one half.
    EXPECT_LT(TgaFile(band, Opt(10, 24)).size() * 4, TgaFile(band, Opt(2, 24)).size() * 3);
}

} // namespace
