#include "KImageTestFiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>

#include <jpeglib.h>
#include <png.h>

// Alpha counts too, so IndexOf finds a palette entry only if its alpha also matches.
bool operator==(const KImageColor &a, const KImageColor &b) {
    return a.blue == b.blue && a.green == b.green && a.red == b.red && a.alpha == b.alpha;
}

// The channels are cast to int because a stream would print 8-bit values as characters.
std::ostream &operator<<(std::ostream &out, const KImageColor &c) {
    return out << "rgba(" << int(c.red) << "," << int(c.green) << "," << int(c.blue) << ","
               << int(c.alpha) << ")";
}

namespace kimagetest {

// Arguments come in the order red, green, blue, alpha. Values are cut to 8 bits, so 256 becomes 0;
// callers keep them in range.
KImageColor Rgba(int r, int g, int b, int a) {
    KImageColor c;
    c.blue = static_cast<uint8_t>(b);
    c.green = static_cast<uint8_t>(g);
    c.red = static_cast<uint8_t>(r);
    c.alpha = static_cast<uint8_t>(a);
    return c;
}

// Red grows from left to right and green from top to bottom, both reaching 0 and 255, so a flipped
// or shifted picture is noticed. Alpha jumps between neighbours: in row 1 it is 230 at x = 2 and
// 327 - 256 = 71 at x = 3.
Picture Gradient(int width, int height, bool withAlpha) {
    Picture p(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int a = withAlpha ? (x * 97 + y * 31 + 5) % 256 : 255;
            p.At(x, y) =
                Rgba((x * 255) / (width > 1 ? width - 1 : 1),
                     (y * 255) / (height > 1 ? height - 1 : 1), (x * 40 + y * 70) % 256, a);
        }
    }
    return p;
}

// Cycles through the palette and moves 3 entries further on each row. The palette must not be
// empty, as its size is the divisor.
Picture FromPalette(int width, int height, const std::vector<KImageColor> &palette) {
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.At(x, y) = palette[(x + y * 3) % palette.size()];
    return p;
}

// Returns the first match if colours repeat, and -1 if there is none. The file writers use the
// result unchecked, so their pictures may hold only palette colours.
int IndexOf(const std::vector<KImageColor> &palette, const KImageColor &c) {
    for (size_t i = 0; i < palette.size(); ++i)
        if (palette[i] == c)
            return static_cast<int>(i);
    return -1;
}

::testing::AssertionResult SamePixels(const KImage &image, const Picture &expected, int tolerance,
                                      bool checkAlpha) {
    // Sizes are compared first, because the loops below run over the expected size.
    if (image.GetWidth() != expected.width || image.GetHeight() != expected.height)
        return ::testing::AssertionFailure()
               << "size " << image.GetWidth() << " x " << image.GetHeight() << ", expected "
               << expected.width << " x " << expected.height;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            // The picture counts rows from the top and the image from the bottom: with height 3, y
            // = 0 reads image row 2.
            KImageColor got = image.GetPixelColor(x, expected.height - 1 - y, true);
            const KImageColor &want = expected.At(x, y);
            // The channels are promoted to int, so a difference can go below zero before abs. The
            // tolerance applies to each channel by itself.
            bool ok = std::abs(got.red - want.red) <= tolerance &&
                      std::abs(got.green - want.green) <= tolerance &&
                      std::abs(got.blue - want.blue) <= tolerance &&
                      (!checkAlpha || std::abs(got.alpha - want.alpha) <= tolerance);
            if (!ok)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << " from the top): " << got << ", expected "
                       << want;
        }
    }
    return ::testing::AssertionSuccess();
}

// Overwrites two bytes, low byte first. The buffer must already reach at + 2; the Append functions
// below are the ones that grow it.
void Put16(Bytes &b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Put16 drops the upper half, so 0x12345678 is stored as 78 56 34 12.
void Put32(Bytes &b, size_t at, uint32_t v) {
    Put16(b, at, v);
    Put16(b, at + 2, v >> 16);
}

void Append16(Bytes &b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void Append32(Bytes &b, uint32_t v) {
    Append16(b, v);
    Append16(b, v >> 16);
}

namespace {

// Scales an 8-bit value into a mask's bits (rounding to nearest).
uint32_t PackChannel(uint8_t v, uint32_t mask) {
    // A channel without a mask adds nothing. The search for the lowest set bit below relies on
    // there being one.
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1u))
        ++shift;
    // Assumes the mask bits are contiguous. For mask 0x03E0 the shift is 5 and max is 31, so 128
    // gives (128 * 31 + 127) / 255 = 16, stored as 16 << 5 = 0x200.
    uint32_t max = mask >> shift;
    return ((v * max + 127) / 255) << shift;
}

} // namespace

// Works out the sizes of all parts first, then fills a zeroed buffer in file order: headers,
// masks, palette, pixel rows.
Bytes BmpFile(const Picture &p, const BmpOptions &o, const std::vector<KImageColor> &palette) {
    uint32_t masks[4];
    memcpy(masks, o.masks, sizeof(masks));
    // Only these two compression values take the masks from the options. Otherwise the fixed
    // layouts below apply: 5-5-5 for 16 bits and BGRA byte order for 32.
    bool bitfields = o.compression == 3 || o.compression == 6;
    if (!bitfields && o.bitCount == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F, masks[3] = 0;
    } else if (!bitfields && o.bitCount == 32) {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF, masks[3] = 0xFF000000;
    }
    // The 12-byte header goes with three-byte palette entries, the others with four.
    size_t entryBytes = o.headerSize == 12 ? 3 : 4;
    // Only the 40-byte header is followed by separate masks; longer ones hold them inside, at the
    // same offset 54.
    size_t maskBytes = (bitfields && o.headerSize == 40) ? 4 * o.maskCount : 0;
    size_t paletteBytes = o.bitCount <= 8 ? palette.size() * entryBytes : 0;
    // Example: a 40-byte header, no masks and 4 colours give 14 + 40 + 16 = 70.
    size_t offBits = 14 + o.headerSize + maskBytes + paletteBytes;
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) /
    // 32 * 4 = 16 bytes.
    size_t stride = ((static_cast<size_t>(p.width) * o.bitCount + 31) / 32) * 4;

    // The zeros are relied on: reserved fields, row padding and the fourth palette byte are not
    // written, and packed pixels are OR-ed in.
    Bytes b(offBits + stride * p.height, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    Put32(b, 10, static_cast<uint32_t>(offBits));
    Put32(b, 14, o.headerSize);
    // The short header has 16-bit sizes and no fields for compression or colour count.
    if (o.headerSize == 12) {
        Put16(b, 18, p.width);
        Put16(b, 20, p.height);
        Put16(b, 22, 1);
        Put16(b, 24, o.bitCount);
    } else {
        Put32(b, 18, p.width);
        // A negative height marks rows stored from the top.
        Put32(b, 22, o.topDown ? static_cast<uint32_t>(-p.height) : p.height);
        Put16(b, 26, 1);
        Put16(b, 28, o.bitCount);
        Put32(b, 30, o.compression);
        Put32(b, 34, static_cast<uint32_t>(stride * p.height));
        Put32(b, 46, o.bitCount <= 8 ? static_cast<uint32_t>(palette.size()) : 0);
        // Headers of this length hold the masks even when the compression does not ask for them.
        if (o.headerSize >= 52)
            for (int i = 0; i < 3; ++i)
                Put32(b, 54 + 4 * i, masks[i]);
        if (o.headerSize >= 56)
            Put32(b, 66, masks[3]);
    }
    size_t at = 14 + o.headerSize;
    for (size_t i = 0; i < maskBytes / 4; ++i, at += 4)
        Put32(b, at, masks[i]);
    // The palette follows the masks, so at carries on from the loop above. Only depths up to 8
    // have one.
    for (size_t i = 0; o.bitCount <= 8 && i < palette.size(); ++i, at += entryBytes) {
        b[at] = palette[i].blue;
        b[at + 1] = palette[i].green;
        b[at + 2] = palette[i].red;
    }
    for (int y = 0; y < p.height; ++y) {
        // Turns a picture row into its place in the file, so the pixel code below is the same for
        // both directions.
        int fileRow = o.topDown ? y : p.height - 1 - y;
        uint8_t *row = &b[offBits + stride * fileRow];
        for (int x = 0; x < p.width; ++x) {
            const KImageColor &c = p.At(x, y);
            if (o.bitCount <= 8) {
                int index = IndexOf(palette, c);
                int bit = x * o.bitCount;
                // The leftmost pixel takes the highest bits. With 4 bits, x = 3 starts at bit 12:
                // byte 1, shift 8 - 4 - 4 = 0, the low half.
                row[bit / 8] |= static_cast<uint8_t>(index << (8 - o.bitCount - bit % 8));
            } else if (o.bitCount == 24) {
                row[x * 3] = c.blue;
                row[x * 3 + 1] = c.green;
                row[x * 3 + 2] = c.red;
            } else {
                uint32_t v = PackChannel(c.red, masks[0]) | PackChannel(c.green, masks[1]) |
                             PackChannel(c.blue, masks[2]) | PackChannel(c.alpha, masks[3]);
                // Writes the 16 or 32-bit pixel low byte first.
                for (int k = 0; k < o.bitCount / 8; ++k)
                    row[x * (o.bitCount / 8) + k] = static_cast<uint8_t>(v >> (8 * k));
            }
        }
    }
    return b;
}

namespace {

// Used for both palette entries and pixels. The 15 and 16-bit forms keep the top 5 bits of each
// channel, so 200 is stored as 25; only the 16-bit form has an alpha bit, set from 128 upwards.
void AppendTgaColor(Bytes &b, const KImageColor &c, int bits) {
    if (bits == 15 || bits == 16) {
        uint32_t v = ((c.red >> 3) << 10) | ((c.green >> 3) << 5) | (c.blue >> 3);
        if (bits == 16 && c.alpha >= 128)
            v |= 0x8000;
        Append16(b, v);
    } else {
        b.push_back(c.blue);
        b.push_back(c.green);
        b.push_back(c.red);
        if (bits == 32)
            b.push_back(c.alpha);
    }
}

} // namespace

Bytes TgaFile(const Picture &p, const TgaOptions &o, const std::vector<KImageColor> &palette) {
    // The run-length types are the plain ones plus 8: 9, 10 and 11 encode as 1 (palette), 2 (true
    // colour) and 3 (grey).
    int kind = o.type > 8 ? o.type - 8 : o.type;
    Bytes b(18, 0);
    // This length must match the three bytes pushed after the header, or everything behind them
    // shifts.
    b[0] = 3; // an ID field, skipped by readers
    b[1] = kind == 1 ? 1 : 0;
    b[2] = static_cast<uint8_t>(o.type);
    if (kind == 1) {
        // Stored indexes start at mapFirst, which is added again for each pixel below. The sum
        // must fit in one byte.
        Put16(b, 3, o.mapFirst);
        Put16(b, 5, static_cast<uint32_t>(palette.size()));
        b[7] = static_cast<uint8_t>(o.mapBits);
    }
    Put16(b, 12, p.width);
    Put16(b, 14, p.height);
    b[16] = static_cast<uint8_t>(o.depth);
    // The low bits hold the number of alpha bits, and two flags give the corner where the pixels
    // start.
    b[17] = static_cast<uint8_t>(o.alphaBits | (o.fromRight ? 0x10 : 0) | (o.fromTop ? 0x20 : 0));
    b.push_back('I');
    b.push_back('D');
    b.push_back('!');
    for (size_t i = 0; kind == 1 && i < palette.size(); ++i)
        AppendTgaColor(b, palette[i], o.mapBits);

    // Pixels in file order, each already encoded.
    std::vector<Bytes> pixels;
    // Walks in file order and maps back to picture coordinates, so all four origins share the
    // encoding below.
    for (int r = 0; r < p.height; ++r) {
        for (int c = 0; c < p.width; ++c) {
            int x = o.fromRight ? p.width - 1 - c : c;
            int y = o.fromTop ? r : p.height - 1 - r;
            const KImageColor &color = p.At(x, y);
            Bytes one;
            if (kind == 1)
                one.push_back(static_cast<uint8_t>(IndexOf(palette, color) + o.mapFirst));
            else if (kind == 3)
                one.push_back(color.red);
            else
                AppendTgaColor(one, color, o.depth);
            pixels.push_back(one);
        }
    }
    if (o.type < 9) {
        for (const Bytes &one : pixels)
            b.insert(b.end(), one.begin(), one.end());
        return b;
    }
    // RLE: runs of equal pixels become run packets, the rest raw packets; both
    // may cross rows.
    size_t i = 0;
    while (i < pixels.size()) {
        size_t run = 1;
        while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i])
            ++run;
        if (run >= 2) {
            // The top bit marks a run and the rest is the length minus one, so 128 equal pixels
            // give 0xFF.
            b.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            b.insert(b.end(), pixels[i].begin(), pixels[i].end());
            i += run;
            continue;
        }
        size_t raw = 1;
        // Stops before the next equal pair, leaving it for a run packet. A B C C becomes a raw
        // packet of A and B, then a run of two C.
        while (i + raw < pixels.size() && raw < 128 &&
               !(i + raw + 1 < pixels.size() && pixels[i + raw] == pixels[i + raw + 1]))
            ++raw;
        b.push_back(static_cast<uint8_t>(raw - 1));
        for (size_t k = 0; k < raw; ++k)
            b.insert(b.end(), pixels[i + k].begin(), pixels[i + k].end());
        i += raw;
    }
    return b;
}

// Joins codes of varying width, lowest bits first, and cuts the bytes into GIF sub-blocks. Codes
// 4, 1 and 5 of 3 bits each give 4 + 8 + 320 = 0x14C, so the blocks are 2, 4C, 01, 0. Both vectors
// must have the same length.
Bytes PackCodes(const std::vector<int> &codes, const std::vector<int> &bits) {
    Bytes packed;
    uint32_t acc = 0;
    int count = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        acc |= static_cast<uint32_t>(codes[i]) << count;
        count += bits[i];
        while (count >= 8) {
            packed.push_back(static_cast<uint8_t>(acc));
            acc >>= 8;
            count -= 8;
        }
    }
    // The last bits fill up a byte with zeros on top.
    if (count > 0)
        packed.push_back(static_cast<uint8_t>(acc));
    Bytes blocks;
    // A length byte cannot go beyond 255, so longer data continues in further blocks; the zero
    // length below ends them.
    for (size_t at = 0; at < packed.size(); at += 255) {
        size_t n = packed.size() - at < 255 ? packed.size() - at : 255;
        blocks.push_back(static_cast<uint8_t>(n));
        blocks.insert(blocks.end(), packed.begin() + at, packed.begin() + at + n);
    }
    blocks.push_back(0);
    return blocks;
}

// GIF variant of LZW: grows the longest known string pixel by pixel and writes its code when the
// next pixel no longer fits. Pixels 1 1 1 with a minimum size of 2 give clear 4, then 1, 6 and end
// 5, where 6 stands for the pair 1 1. Indexes must be below the clear code.
Bytes LzwEncode(const std::vector<uint8_t> &indexes, int minCodeSize, bool clearWhenFull) {
    const int clear = 1 << minCodeSize, end = clear + 1;
    std::vector<int> codes, bits;
    std::map<std::pair<int, int>, int> table;
    int size = minCodeSize + 1, next = clear + 2;
    auto out = [&](int code) {
        codes.push_back(code);
        bits.push_back(size);
        // The width changes after the code is stored, and before the caller adds that code's new
        // entry. This keeps step with a decoder, which is one entry behind. Codes stop growing at
        // 12 bits.
        if (next >= (1 << size) && size < 12)
            ++size;
    };
    auto reset = [&]() {
        table.clear();
        size = minCodeSize + 1;
        next = clear + 2;
    };
    out(clear);
    // Code of the string matched so far, -1 before the first pixel.
    int current = -1;
    for (uint8_t p : indexes) {
        if (current < 0) {
            current = p;
            continue;
        }
        auto found = table.find({current, p});
        if (found != table.end()) {
            current = found->second;
            continue;
        }
        out(current);
        if (next < 4096) {
            table[{current, p}] = next++;
        } else if (clearWhenFull) {
            // The clear code must go out at the old width, so reset comes after it. Without
            // clearWhenFull the table stays as it is and the codes remain 12 bits wide.
            out(clear);
            reset();
        }
        // The pixel that did not fit starts the next string, also after a clear.
        current = p;
    }
    // Writes the string still pending; empty input has none and yields only the clear and end
    // codes.
    if (current >= 0)
        out(current);
    out(end);
    return PackCodes(codes, bits);
}

namespace {

// GIF colour tables have a power of two entries, at least 2: 5 colours need 3 bits, one colour
// still 1.
int TableBits(size_t count) {
    int bits = 1;
    while ((static_cast<size_t>(1) << bits) < count)
        ++bits;
    return bits;
}

// Fills the table up to the size the header announces, with black after the last palette colour.
void AppendTable(Bytes &b, const std::vector<KImageColor> &palette, int bits) {
    for (size_t i = 0; i < (static_cast<size_t>(1) << bits); ++i) {
        KImageColor c = i < palette.size() ? palette[i] : Rgba(0, 0, 0);
        b.push_back(c.red);
        b.push_back(c.green);
        b.push_back(c.blue);
    }
}

Bytes GifStart(int screenW, int screenH, const std::vector<KImageColor> &palette, bool global,
               int background) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Append16(b, screenW);
    Append16(b, screenH);
    int bits = TableBits(palette.size());
    // The size field holds bits - 1, so 5 colours give 0x82. Zero means no global table, and the
    // image must bring its own.
    b.push_back(static_cast<uint8_t>(global ? 0x80 | (bits - 1) : 0));
    b.push_back(static_cast<uint8_t>(background));
    b.push_back(0);
    if (global)
        AppendTable(b, palette, bits);
    return b;
}

} // namespace

Bytes GifFile(const std::vector<uint8_t> &indexes, int width, int height,
              const std::vector<KImageColor> &palette, const GifOptions &o) {
    // A screen size of 0 in the options stands for the size of the image itself.
    int screenW = o.screenWidth ? o.screenWidth : width;
    int screenH = o.screenHeight ? o.screenHeight : height;
    Bytes b = GifStart(screenW, screenH, palette, !o.localTable, o.background);
    // An application extension first: readers skip what they do not know.
    Bytes app = {0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C', 'A', 'P',
                 'E',  '2',  '.', '0', 3,   1,   0,   0,   0};
    b.insert(b.end(), app.begin(), app.end());
    // A negative index means no transparency, and then the control block is left out altogether.
    // It has to come before the image it applies to.
    if (o.transparent >= 0) {
        Bytes gce = {0x21, 0xF9, 4, 1, 0, 0, static_cast<uint8_t>(o.transparent), 0};
        b.insert(b.end(), gce.begin(), gce.end());
    }
    int bits = TableBits(palette.size());
    b.push_back(0x2C);
    Append16(b, o.left);
    Append16(b, o.top);
    Append16(b, width);
    Append16(b, height);
    b.push_back(
        static_cast<uint8_t>((o.localTable ? 0x80 | (bits - 1) : 0) | (o.interlaced ? 0x40 : 0)));
    if (o.localTable)
        AppendTable(b, palette, bits);
    std::vector<uint8_t> stream;
    // Interlaced files store rows in four passes. For height 8 the order is 0, 4, 2, 6, 1, 3, 5,
    // 7, so indexes must hold width * height values in normal order.
    if (o.interlaced) {
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < height; y += step[pass])
                stream.insert(stream.end(), indexes.begin() + y * width,
                              indexes.begin() + (y + 1) * width);
    } else {
        stream = indexes;
    }
    // GIF does not allow a code size below 2, so a two-colour picture still uses 2.
    int minCodeSize = bits < 2 ? 2 : bits;
    b.push_back(static_cast<uint8_t>(minCodeSize));
    Bytes data = LzwEncode(stream, minCodeSize, o.clearWhenFull);
    b.insert(b.end(), data.begin(), data.end());
    b.push_back(0x3B);
    return b;
}

// Wraps codes given by the caller in a valid GIF, without checking them, so a test can feed the
// decoder streams that LzwEncode would not produce.
Bytes GifWithCodes(int width, int height, const std::vector<KImageColor> &palette, int minCodeSize,
                   const std::vector<int> &codes, const std::vector<int> &bits) {
    Bytes b = GifStart(width, height, palette, true, 0);
    b.push_back(0x2C);
    Append16(b, 0);
    Append16(b, 0);
    Append16(b, width);
    Append16(b, height);
    b.push_back(0);
    b.push_back(static_cast<uint8_t>(minCodeSize));
    Bytes data = PackCodes(codes, bits);
    b.insert(b.end(), data.begin(), data.end());
    b.push_back(0x3B);
    return b;
}

namespace {

// The io pointer is the Bytes object that PngFile registers, so the output just grows there.
void PngAppend(png_structp png, png_bytep data, png_size_t n) {
    Bytes *out = static_cast<Bytes *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

void PngNoFlush(png_structp) {}

} // namespace

// The rows must already be in the layout's colour type and depth, one per picture line and not
// interlaced.
Bytes PngFile(const PngLayout &s) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, where the write struct is freed, the test is
    // marked as failed and an empty file is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the fixture";
        return Bytes();
    }
    png_set_write_fn(png, &out, PngAppend, PngNoFlush);
    png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colorType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (const KImageColor &c : s.palette)
        palette.push_back(png_color{c.red, c.green, c.blue});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    // The colour type decides whether libpng uses the grey value or the three colours.
    png_color_16 trans = {};
    trans.gray = s.transGrey;
    trans.red = s.transRed;
    trans.green = s.transGreen;
    trans.blue = s.transBlue;
    // A tRNS chunk holds either palette alphas or one key colour, so the palette form wins. It may
    // be shorter than the palette.
    if (!s.paletteAlpha.empty())
        png_set_tRNS(png, info, s.paletteAlpha.data(), static_cast<int>(s.paletteAlpha.size()),
                     nullptr);
    else if (s.hasTransColor)
        png_set_tRNS(png, info, nullptr, 0, &trans);
    // Palette and transparency must be set before this call, which writes the chunks that precede
    // the pixels.
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    // libpng wants non-const pointers. They point into the layout's own rows, which must stay
    // alive until the image is written.
    for (const Bytes &r : s.rows)
        rows.push_back(const_cast<png_bytep>(r.data()));
    // Runs all Adam7 passes itself for an interlaced file, so it gets complete rows either way.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes JpegFile(int width, int height, int components, int colorSpace, const Bytes &samples,
               bool adobeMarker, int quality) {
    JpegCoding coding;
    coding.quality = quality;
    coding.adobeMarker = adobeMarker;
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(components);
    return JpegFromRows(width, height, components, colorSpace, coding, [&](int y, uint8_t *row) {
        memcpy(row, &samples[static_cast<size_t>(y) * rowBytes], rowBytes);
    });
}

Bytes JpegFromRows(int width, int height, int components, int colorSpace, const JpegCoding &coding,
                   const std::function<void(int y, uint8_t *samples)> &row) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = static_cast<J_COLOR_SPACE>(colorSpace);
    jpeg_set_defaults(&info);
    info.write_Adobe_marker = coding.adobeMarker ? TRUE : FALSE;
    jpeg_set_quality(&info, coding.quality, TRUE);
    if (coding.fullColour) {
        for (int c = 0; c < components; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    }
    if (coding.progressive)
        jpeg_simple_progression(&info);
    info.arith_code = coding.arithmetic ? TRUE : FALSE;
    info.restart_in_rows = coding.restartRows;
    jpeg_start_compress(&info, TRUE);
    Bytes samples(static_cast<size_t>(width) * static_cast<size_t>(components));
    while (info.next_scanline < info.image_height) {
        row(static_cast<int>(info.next_scanline), samples.data());
        JSAMPROW rows[1] = {samples.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

// A file that cannot be opened gives the same empty result as an empty file.
Bytes ReadFile(const std::string &path) {
    Bytes out;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return out;
    uint8_t chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    fclose(f);
    return out;
}

// Tests by opening for reading, so a file without read access counts as missing.
bool FileExists(const std::string &path) {
    FILE *f = fopen(path.c_str(), "rb");
    if (f)
        fclose(f);
    return f != nullptr;
}

KImage Decode(const Bytes &b, int format) {
    return KImage(b.data(), b.size(), format);
}

} // namespace kimagetest
