// Picture files for the imaging-kit tests, written byte by byte (BMP, TGA,
// GIF with its own LZW encoder) or through libpng and libjpeg, so every
// fixture is made by the test itself.
#ifndef KIMAGETESTFILES_H
#define KIMAGETESTFILES_H

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "KImage.h"

// For gtest's comparisons and messages (found by argument lookup).
bool operator==(const KImageColor &a, const KImageColor &b);
std::ostream &operator<<(std::ostream &out, const KImageColor &c);

namespace kimagetest {

using Bytes = std::vector<uint8_t>;

KImageColor Rgba(int r, int g, int b, int a = 255);

// A reference picture, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<KImageColor> pixels;

    Picture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) {}
    KImageColor &At(int x, int yTop) { return pixels[static_cast<size_t>(yTop) * width + x]; }
    const KImageColor &At(int x, int yTop) const {
        return pixels[static_cast<size_t>(yTop) * width + x];
    }
};

// Distinct colours in every pixel; with alpha, alpha varies too (never 0
// everywhere).
Picture Gradient(int width, int height, bool withAlpha);
// Pixels taken from the palette in a pattern that uses every entry.
Picture FromPalette(int width, int height, const std::vector<KImageColor> &palette);
// Index of the pixel's colour in the palette (the picture must come from it).
int IndexOf(const std::vector<KImageColor> &palette, const KImageColor &c);

// Every pixel of the image against the picture (the image counts rows from
// the bottom), each channel within tolerance; alpha only when checkAlpha.
::testing::AssertionResult SamePixels(const KImage &image, const Picture &expected, int tolerance,
                                      bool checkAlpha);

void Put16(Bytes &b, size_t at, uint32_t v);
void Put32(Bytes &b, size_t at, uint32_t v);
void Append16(Bytes &b, uint32_t v);
void Append32(Bytes &b, uint32_t v);

struct BmpOptions {
    int bitCount = 24;
    int headerSize = 40; // 12, 40, 52, 56, 108 or 124
    uint32_t compression = 0;
    uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha (bit fields)
    int maskCount = 3;                // masks after a 40-byte header
    bool topDown = false;
};
// 16 and 32-bit pixels are packed with the masks (defaults 5-5-5 and 8-8-8-8).
Bytes BmpFile(const Picture &p, const BmpOptions &o, const std::vector<KImageColor> &palette = {});

struct TgaOptions {
    int type = 2;   // 1, 2, 3, 9, 10, 11
    int depth = 24; // pixel bits
    bool fromTop = false;
    bool fromRight = false;
    int mapBits = 24;
    int mapFirst = 0;
    int alphaBits = 0; // descriptor's attribute bits
};
Bytes TgaFile(const Picture &p, const TgaOptions &o, const std::vector<KImageColor> &palette = {});

// Packs LZW codes least significant bit first into GIF data sub-blocks.
Bytes PackCodes(const std::vector<int> &codes, const std::vector<int> &bits);
// GIF LZW for the index stream; without clearWhenFull the table stays full.
Bytes LzwEncode(const std::vector<uint8_t> &indexes, int minCodeSize, bool clearWhenFull);

struct GifOptions {
    bool interlaced = false;
    int transparent = -1;
    bool localTable = false;
    int screenWidth = 0; // 0: the frame's size
    int screenHeight = 0;
    int left = 0;
    int top = 0;
    int background = 0;
    bool clearWhenFull = true;
};
// indexes: the frame's pixels, rows from the top.
Bytes GifFile(const std::vector<uint8_t> &indexes, int width, int height,
              const std::vector<KImageColor> &palette, const GifOptions &o);
// A GIF whose frame data is the given codes (code sizes given per code).
Bytes GifWithCodes(int width, int height, const std::vector<KImageColor> &palette, int minCodeSize,
                   const std::vector<int> &codes, const std::vector<int> &bits);

// PNG through libpng from raw rows as libpng takes them.
struct PngLayout {
    int width = 0;
    int height = 0;
    int colorType = 0;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<Bytes> rows;
    std::vector<KImageColor> palette;
    std::vector<uint8_t> paletteAlpha; // tRNS for palettes
    bool hasTransColor = false;        // tRNS for grey / RGB
    uint16_t transGrey = 0, transRed = 0, transGreen = 0, transBlue = 0;
};
Bytes PngFile(const PngLayout &layout);

// JPEG through libjpeg from raw samples (rows from the top).
Bytes JpegFile(int width, int height, int components, int colorSpace, const Bytes &samples,
               bool adobeMarker, int quality);

// How a JPEG is coded beyond its samples: libjpeg's defaults unless set.
struct JpegCoding {
    int quality = 95;
    bool adobeMarker = false;
    bool progressive = false;
    bool arithmetic = false;
    int restartRows = 0;
    bool fullColour = false; // every component sampled 1 x 1, no subsampling
};

// JPEG through libjpeg whose rows are made as they are written, so a large
// picture needs no buffer of its own: row(y, samples) fills the width x
// components samples of row y, from the top.
Bytes JpegFromRows(int width, int height, int components, int colorSpace, const JpegCoding &coding,
                   const std::function<void(int y, uint8_t *samples)> &row);

Bytes ReadFile(const std::string &path);
bool FileExists(const std::string &path);
KImage Decode(const Bytes &b, int format);

} // namespace kimagetest

#endif
