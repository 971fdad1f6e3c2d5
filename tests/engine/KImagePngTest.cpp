// PNG decoding through the kit: every colour type and depth, tRNS, Adam7,
// all expanded to 8-bit BGRA.
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <tuple>

#include "KImage.h"
#include "KImageTestFiles.h"

using namespace kimagetest;

namespace {

// One parameter of the suite: layout is what goes into the file, expected is the picture that must
// come out, and bpp and alpha are what the image must report. The reported bpp depends on the kind
// of picture and not on the file's depth: 1-bit and 16-bit grey both expect 8.
struct PngCase {
    const char *name;
    PngLayout layout;
    Picture expected;
    int bpp;
    bool alpha;
};

// gtest names a failing case by this rather than by its bytes.
void PrintTo(const PngCase &c, std::ostream *out) {
    *out << c.name;
}

// Takes a value from 0 to 255. At depth 16 both bytes are equal, so 40 becomes 0x2828 and reduces
// to exactly 40 again, which lets the tests compare without tolerance.
void PushSample(Bytes &row, int value8, int depth) {
    if (depth == 16) {
        row.push_back(static_cast<uint8_t>(value8)); // value8 * 257, big-endian
        row.push_back(static_cast<uint8_t>(value8));
    } else {
        row.push_back(static_cast<uint8_t>(value8));
    }
}

// Packs sub-byte samples of a row, most significant bits first.
Bytes PackBits(const std::vector<int> &samples, int depth) {
    // Rounds up to whole bytes: 11 samples of 2 bits are 22 bits and take 3 bytes. The zero fill
    // matters because samples are OR-ed in.
    Bytes row((samples.size() * depth + 7) / 8, 0);
    // Samples must be below 1 << depth, or they spill into their neighbours. With depth 2, sample
    // 5 starts at bit 10, so it goes to byte 1 with a shift of 8 - 2 - 2 = 4.
    for (size_t i = 0; i < samples.size(); ++i)
        row[i * depth / 8] |= static_cast<uint8_t>(samples[i] << (8 - depth - (i * depth) % 8));
    return row;
}

PngLayout Base(int w, int h, int colorType, int depth, bool interlaced = false) {
    PngLayout s;
    s.width = w;
    s.height = h;
    s.colorType = colorType;
    s.bitDepth = depth;
    s.interlaced = interlaced;
    return s;
}

// Fills the expected picture and the file rows from the same gradient. At 9 x 7 each of the seven
// Adam7 passes holds at least one pixel, so the interlaced cases run through all of them.
PngCase Truecolour(const char *name, int depth, bool alpha, bool interlaced) {
    Picture p = Gradient(9, 7, alpha);
    PngLayout s =
        Base(9, 7, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, depth, interlaced);
    for (int y = 0; y < p.height; ++y) {
        Bytes row;
        for (int x = 0; x < p.width; ++x) {
            const KImageColor &c = p.At(x, y);
            PushSample(row, c.red, depth);
            PushSample(row, c.green, depth);
            PushSample(row, c.blue, depth);
            if (alpha)
                PushSample(row, c.alpha, depth);
        }
        s.rows.push_back(row);
    }
    return {name, s, p, alpha ? 32 : 24, alpha};
}

PngCase Grey(const char *name, int depth, bool alpha) {
    // Depth 16 also uses 256 levels, since PushSample widens an 8-bit value.
    int levels = depth >= 8 ? 256 : 1 << depth;
    Picture p(11, 4);
    PngLayout s = Base(11, 4, alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY, depth);
    for (int y = 0; y < p.height; ++y) {
        std::vector<int> samples;
        Bytes row;
        for (int x = 0; x < p.width; ++x) {
            int level = (x * 7 + y * 3) % levels;
            // Spreads the levels over 0 to 255: depth 2 gives 0, 85, 170 and 255. With 256 levels
            // the value equals the level.
            int v = level * 255 / (levels - 1);
            int a = alpha ? (x * 40 + y) % 256 : 255;
            p.At(x, y) = Rgba(v, v, v, a);
            samples.push_back(level);
            if (depth >= 8) {
                PushSample(row, v, depth);
                if (alpha)
                    PushSample(row, a, depth);
            }
        }
        // Below 8 bits the file stores the level itself, not the expanded value. PNG has no grey
        // with alpha at those depths, so only the packed samples are needed.
        s.rows.push_back(depth >= 8 ? row : PackBits(samples, depth));
    }
    return {name, s, p, alpha ? 32 : 8, alpha};
}

PngCase Palette(const char *name, int depth, bool withTrns, bool interlaced) {
    // At depth 8 the palette stops at 200 entries, fewer than the depth could address.
    int count = (1 << depth) < 200 ? 1 << depth : 200;
    PngLayout s = Base(13, 6, PNG_COLOR_TYPE_PALETTE, depth, interlaced);
    for (int i = 0; i < count; ++i) {
        s.palette.push_back(Rgba((i * 31) % 256, (i * 7 + 9) % 256, 255 - i));
        // Entries 0, 1 and 2 get alpha 0, 100 and 200, so the alpha list is shorter than the
        // palette. The expected pixels below repeat the same rule.
        if (withTrns && i < 3)
            s.paletteAlpha.push_back(static_cast<uint8_t>(i * 100)); // later entries opaque
    }
    Picture p(13, 6);
    for (int y = 0; y < p.height; ++y) {
        std::vector<int> samples;
        for (int x = 0; x < p.width; ++x) {
            // Wraps at the palette size, so no pixel refers to a missing entry. The largest value
            // before wrapping is 12 + 5 * 5 = 37.
            int index = (x + y * 5) % count;
            samples.push_back(index);
            p.At(x, y) = s.palette[index];
            if (withTrns && index < 3)
                p.At(x, y).alpha = static_cast<uint8_t>(index * 100);
        }
        s.rows.push_back(depth == 8 ? Bytes(samples.begin(), samples.end())
                                    : PackBits(samples, depth));
    }
    return {name, s, p, withTrns ? 32 : 8, withTrns};
}

// Pixels of the key colour must come out with alpha 0 and their colour kept, the others opaque.
PngCase ColourKey(const char *name, bool grey) {
    Picture p(6, 5);
    PngLayout s = Base(6, 5, grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, 8);
    s.hasTransColor = true;
    // Both forms of the key are filled in; the colour type decides which one the file uses.
    s.transGrey = 60;
    s.transRed = 60, s.transGreen = 70, s.transBlue = 80;
    for (int y = 0; y < p.height; ++y) {
        Bytes row;
        for (int x = 0; x < p.width; ++x) {
            bool key = (x + y) % 3 == 0;
            // Other pixels have a red of 0, 40, 80, 120, 160 or 200. None is 60, so none matches
            // the key by accident, in grey or in RGB.
            int r = key ? 60 : x * 40, g = grey ? r : (key ? 70 : y * 50),
                b = grey ? r : (key ? 80 : 9);
            p.At(x, y) = Rgba(r, g, b, key ? 0 : 255);
            row.push_back(static_cast<uint8_t>(r));
            if (!grey) {
                row.push_back(static_cast<uint8_t>(g));
                row.push_back(static_cast<uint8_t>(b));
            }
        }
        s.rows.push_back(row);
    }
    return {name, s, p, 32, true};
}

std::vector<PngCase> Cases() {
    return {
        Truecolour("rgb8", 8, false, false),
        Truecolour("rgba8", 8, true, false),
        Truecolour("rgb16", 16, false, false),
        Truecolour("rgba16", 16, true, false),
        Truecolour("rgb8_interlaced", 8, false, true),
        Truecolour("rgba8_interlaced", 8, true, true),
        Grey("grey1", 1, false),
        Grey("grey2", 2, false),
        Grey("grey4", 4, false),
        Grey("grey8", 8, false),
        Grey("grey16", 16, false),
        Grey("grey_alpha8", 8, true),
        Grey("grey_alpha16", 16, true),
        Palette("palette1", 1, false, false),
        Palette("palette2", 2, false, false),
        Palette("palette4", 4, false, false),
        Palette("palette8", 8, false, false),
        Palette("palette8_trns", 8, true, false),
        Palette("palette4_trns_interlaced", 4, true, true),
        ColourKey("grey_trns", true),
        ColourKey("rgb_trns", false),
    };
}

class KImagePngTest : public ::testing::TestWithParam<PngCase> {};

// Tolerance 0 with alpha checked: expansion to 8 bits must be exact for every variant.
TEST_P(KImagePngTest, DecodesEveryPixel) {
    const PngCase &c = GetParam();
    KImage image = Decode(PngFile(c.layout), K_IMAGE_PNG);
    EXPECT_TRUE(SamePixels(image, c.expected, 0, true));
    EXPECT_EQ(c.bpp, image.GetBpp());
    EXPECT_EQ(c.alpha, image.HasAlpha());
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Variants, KImagePngTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<PngCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(KImagePng, FullyTransparentAlphaIsKept) {
    // Unlike a 32-bit BMP, a PNG says it has alpha: alpha 0 everywhere stays.
    PngCase c = Truecolour("clear", 8, true, false);
    // Rows are 8-bit RGBA, so alpha is byte 3 of every four. Only the file data changes;
    // c.expected keeps the old alpha and is not compared here.
    for (Bytes &row : c.layout.rows)
        for (size_t i = 3; i < row.size(); i += 4)
            row[i] = 0;
    KImage image = Decode(PngFile(c.layout), K_IMAGE_PNG);
    ASSERT_TRUE(image.HasAlpha());
    EXPECT_EQ(0, image.GetPixelColor(2, 2).alpha);
}

// Damage after the last row's data: libpng has handed every row over before
// it reads what follows them (the last IDAT's CRC, or the end of a file cut
// there), so every row, the last one too, is kept.
enum class Damage { kLastIdatCrcWrong, kCutAfterPixelData };

void PrintTo(Damage d, std::ostream *out) {
    *out << (d == Damage::kLastIdatCrcWrong ? "last IDAT's CRC wrong" : "cut after the pixels");
}

// Offset of the file's last IDAT chunk (its length field).
size_t LastIdat(const Bytes &b) {
    size_t last = 0;
    for (size_t at = 8; at + 8 <= b.size();) {
        size_t length =
            (static_cast<size_t>(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
        if (memcmp(&b[at + 4], "IDAT", 4) == 0)
            last = at;
        at += 12 + length;
    }
    return last;
}

Bytes Damaged(Bytes b, Damage damage) {
    size_t idat = LastIdat(b);
    size_t length = (static_cast<size_t>(b[idat]) << 24) | (b[idat + 1] << 16) |
                    (b[idat + 2] << 8) | b[idat + 3];
    size_t crc = idat + 8 + length;
    if (damage == Damage::kLastIdatCrcWrong) {
        b[crc] ^= 0x5A;
    } else {
        b.resize(crc);
    }
    return b;
}

class KImagePngLastRowTest : public ::testing::TestWithParam<std::tuple<PngCase, Damage>> {};

TEST_P(KImagePngLastRowTest, RowsReadBeforeTheDamageAreKept) {
    const PngCase &c = std::get<0>(GetParam());
    Bytes file = PngFile(c.layout);
    ASSERT_NE(0u, LastIdat(file));
    KImage image = Decode(Damaged(file, std::get<1>(GetParam())), K_IMAGE_PNG);
    EXPECT_TRUE(SamePixels(image, c.expected, 0, true));
    EXPECT_EQ(c.alpha, image.HasAlpha());
}

INSTANTIATE_TEST_SUITE_P(
    ColourTypes, KImagePngLastRowTest,
    ::testing::Combine(::testing::Values(Truecolour("rgb8", 8, false, false),
                                         Truecolour("rgba8", 8, true, false),
                                         Truecolour("rgb16", 16, false, false),
                                         Truecolour("rgb8_interlaced", 8, false, true),
                                         Truecolour("rgba8_interlaced", 8, true, true),
                                         Grey("grey8", 8, false), Grey("grey_alpha8", 8, true),
                                         Grey("grey1", 1, false),
                                         Palette("palette8", 8, false, false),
                                         Palette("palette4_trns_interlaced", 4, true, true)),
                       ::testing::Values(Damage::kLastIdatCrcWrong, Damage::kCutAfterPixelData)),
    [](const ::testing::TestParamInfo<std::tuple<PngCase, Damage>> &info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Damage::kLastIdatCrcWrong ? "_idat_crc_wrong"
                                                                     : "_cut_after_pixels");
    });

} // namespace
