// Texel rows made from kit rows for the two renderers' uploads: each layout's
// bytes, the alpha rules (the picture's own, a mask's blue, the transparent
// colour) and what is left unwritten.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "KImage.h"
#include "KImageTestFiles.h"
#include "KTexelRow.h"

using namespace kimagetest;

namespace {

// Filler for the output buffers: a place that still holds it after Convert counts as not written.
const uint8_t kUnwritten = 0xCD;

// A kit image of the picture (rows from the top), 32-bit when withAlpha.
void Make(KImage *image, const Picture &p, bool withAlpha) {
    // Pixels are gathered as blue, green, red and, for 32 bits, alpha, with no padding between
    // rows; that is why the row size passed below is just width times bytes per pixel.
    Bytes a;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const KImageColor &c = p.At(x, y);
            a.insert(a.end(), {c.blue, c.green, c.red});
            if (withAlpha)
                a.push_back(c.alpha);
        }
    }
    const int bytes = withAlpha ? 4 : 3;
    // ASSERT works only in functions that return void, so the image is handed back through a
    // pointer. A failure leaves this helper but not the test that called it.
    ASSERT_TRUE(image->CreateFromArray(a.data(), p.width, p.height, withAlpha ? 32 : 24,
                                       p.width * bytes, false));
    ASSERT_EQ(withAlpha, image->HasAlpha());
}

// The texel of each layout, written out from its definition.
Bytes Texel(KTexelLayout layout, int r, int g, int b, int a) {
    // Computed apart from KTexelRow, so the tests compare two separate workings of each layout.
    // The 16-bit values are stored low byte first.
    switch (layout) {
    case K_TEXELS_RGBA8888:
        return {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
    case K_TEXELS_ARGB8888:
        return {uint8_t(b), uint8_t(g), uint8_t(r), uint8_t(a)};
    case K_TEXELS_ARGB4444: {
        // Each channel keeps its top four bits. For 0x12, 0x34, 0x56 with alpha 0x9A the nibbles
        // are 9, 1, 3, 5, so the value is 0x9135 and the bytes are 35 91.
        const int v = (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
        return {uint8_t(v), uint8_t(v >> 8)};
    }
    case K_TEXELS_RGB555: {
        // Each channel keeps its top five bits and alpha is dropped. The same colour gives 2, 6
        // and 10, so the value is 0x08CA and the bytes are CA 08.
        const int v = (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
        return {uint8_t(v), uint8_t(v >> 8)};
    }
    }
    return {};
}

Bytes ConvertRow(KTexelLayout layout, const KImage &picture, const KImage *mask,
                 const KTexelKey &key, int rowFromTop, size_t size) {
    // The size may exceed the row on purpose: the filler left at the end shows whether Convert
    // wrote too far.
    Bytes out(size, kUnwritten);
    KTexelRow::Convert(layout, picture, mask, key, rowFromTop, out.data());
    return out;
}

// The layouts the loops below run through. Each needs its own case in Texel, which otherwise
// returns no bytes.
const KTexelLayout kLayouts[] = {K_TEXELS_RGBA8888, K_TEXELS_ARGB8888, K_TEXELS_ARGB4444,
                                 K_TEXELS_RGB555};

TEST(KTexelRow, EachLayoutPacksOnePixelAsItsRendererReadsIt) {
    Picture p(1, 1);
    p.At(0, 0) = Rgba(0x12, 0x34, 0x56, 0x9A);
    KImage withAlpha, opaque;
    Make(&withAlpha, p, true);
    Make(&opaque, p, false);
    // The first field switches the key off, so the colour after it plays no part.
    const KTexelKey noKey = {false, 0, 0, 0};
    // The expected bytes are written as literals and don't go through Texel, so a mistake there
    // can't hide one in Convert. An opaque picture must give alpha 0xFF, or the nibble F in the
    // 4-bit layout; the 5-bit layout gives the same bytes either way.
    const struct {
        KTexelLayout layout;
        const KImage *picture;
        Bytes texel;
    } cases[] = {
        {K_TEXELS_RGBA8888, &withAlpha, {0x12, 0x34, 0x56, 0x9A}},
        {K_TEXELS_RGBA8888, &opaque, {0x12, 0x34, 0x56, 0xFF}},
        {K_TEXELS_ARGB8888, &withAlpha, {0x56, 0x34, 0x12, 0x9A}},
        {K_TEXELS_ARGB8888, &opaque, {0x56, 0x34, 0x12, 0xFF}},
        {K_TEXELS_ARGB4444, &withAlpha, {0x35, 0x91}},
        {K_TEXELS_ARGB4444, &opaque, {0x35, 0xF1}},
        {K_TEXELS_RGB555, &withAlpha, {0xCA, 0x08}},
        {K_TEXELS_RGB555, &opaque, {0xCA, 0x08}},
    };
    for (const auto &c : cases) {
        const size_t bytes = static_cast<size_t>(KTexelRow::BytesPerTexel(c.layout));
        EXPECT_EQ(c.texel.size(), bytes) << c.layout;
        Bytes expected = c.texel;
        expected.push_back(kUnwritten); // nothing past the row
        EXPECT_EQ(expected, ConvertRow(c.layout, *c.picture, nullptr, noKey, 0, bytes + 1))
            << "layout " << c.layout << (c.picture == &opaque ? " opaque" : " with alpha");
    }
}

// Every rule against the definition, over pictures, masks and keys that
// reach each branch: the texel's alpha is the picture's own (255 without
// alpha), replaced by the mask's blue where there is a mask (0 outside it),
// and 0 wherever the transparent colour is on and matches.
TEST(KTexelRow, AlphaComesFromThePictureTheMaskAndTheTransparentColour) {
    const int w = 7, h = 3; // odd, so no row is a whole number of wide words
    Picture p = Gradient(w, h, true);
    // The key's colour is placed twice with different alphas, 40 and 200, because the key compares
    // colour only and must clear both.
    p.At(2, 1) = Rgba(10, 20, 30, 40); // the colour the key takes
    p.At(5, 2) = Rgba(10, 20, 30, 200);
    KImage withAlpha, opaque;
    Make(&withAlpha, p, true);
    Make(&opaque, p, false);
    // One row taller than the picture. Rows are matched from the bottom, so the picture's top row
    // meets the mask's second row from the top, and matching from the top would give other values.
    Picture m = Gradient(w, h + 1, false);
    KImage tallMask, smallMask, emptyMask;
    Make(&tallMask, m, false);
    // Covers only the four left columns and the two bottom rows of the picture, so the rest falls
    // outside the mask. Its blues run from 100 to 131 without a repeat, which shows up a shifted
    // column or row; red and green are 1 and 2, so a wrong channel shows too.
    Picture small(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            small.At(x, y) = Rgba(1, 2, static_cast<uint8_t>(100 + 10 * x + y), 255);
    Make(&smallMask, small, false);

    // The empty mask is never filled, so every pixel lies outside it. That must give alpha 0 and
    // not act like having no mask.
    const struct {
        const char *name;
        const KImage *mask;
    } masks[] = {{"no mask", nullptr},
                 {"taller mask", &tallMask},
                 {"smaller mask", &smallMask},
                 {"empty mask", &emptyMask}};
    // The first key has the placed colour but is off, so it must change nothing. The second is on
    // with that colour, and the third is on with another one.
    const KTexelKey keys[] = {{false, 10, 20, 30}, {true, 10, 20, 30}, {true, 1, 1, 1}};

    for (KTexelLayout layout : kLayouts) {
        const size_t bytes = static_cast<size_t>(KTexelRow::BytesPerTexel(layout));
        for (const KImage *picture : {&withAlpha, &opaque}) {
            for (const auto &mask : masks) {
                for (const KTexelKey &key : keys) {
                    for (int y = 0; y < h; ++y) {
                        // Convert counts rows from the top and KImage from the bottom: with 3
                        // rows, row 0 here is kit row 2.
                        const int kitY = h - 1 - y;
                        Bytes expected;
                        for (int x = 0; x < w; ++x) {
                            const KImageColor c = picture->GetPixelColor(x, kitY);
                            // The order decides the result. The mask's blue replaces the picture's
                            // alpha and isn't combined with it, and the key comes last, so a
                            // matching colour ends at 0 even where the mask is opaque.
                            int a = c.alpha;
                            if (mask.mask)
                                a = mask.mask->GetPixelColor(x, kitY).blue;
                            if (key.enabled && c.red == key.red && c.green == key.green &&
                                c.blue == key.blue)
                                a = 0;
                            const Bytes t = Texel(layout, c.red, c.green, c.blue, a);
                            expected.insert(expected.end(), t.begin(), t.end());
                        }
                        // One filler byte follows the seven texels, so a row of 2-byte texels is
                        // checked over 15 bytes and a write past its end fails.
                        expected.push_back(kUnwritten);
                        EXPECT_EQ(expected,
                                  ConvertRow(layout, *picture, mask.mask, key, y, bytes * w + 1))
                            << "layout " << layout << ", "
                            << (picture == &opaque ? "opaque" : "with alpha") << ", " << mask.name
                            << ", key " << (key.enabled ? "on" : "off") << " " << int(key.red)
                            << ", row " << y;
                    }
                }
            }
        }
    }
}

TEST(KTexelRow, RowsOutsideThePictureWriteNothing) {
    Picture p = Gradient(3, 2, true);
    KImage picture, empty;
    Make(&picture, p, true);
    const KTexelKey noKey = {false, 0, 0, 0};
    // Sixteen bytes hold a whole row of three texels even at four bytes each, so a row written by
    // mistake would show in the buffer.
    const Bytes untouched(16, kUnwritten);
    for (KTexelLayout layout : kLayouts) {
        // Just above the picture, just below its two rows, and far outside.
        for (int row : {-1, 2, 1000})
            EXPECT_EQ(untouched, ConvertRow(layout, picture, nullptr, noKey, row, 16))
                << layout << " row " << row;
        // An image that was never filled has no rows, so even row 0 is outside it.
        EXPECT_EQ(untouched, ConvertRow(layout, empty, nullptr, noKey, 0, 16)) << layout;
    }
}

} // namespace
