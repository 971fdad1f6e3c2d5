// KImage: Windows bitmap decoder and encoder. Reads 1/4/8-bit palettised and
// 16/24/32-bit files, BI_RGB and BI_BITFIELDS (and the 4-mask
// BI_ALPHABITFIELDS), bottom-up or top-down; leaves out RLE and embedded
// JPEG/PNG. Writes 24-bit files, or 32-bit ones for images with alpha.
#include <cstring>
#include <new>

#include "KImage.h"

namespace {

// Compression values of the header this decoder accepts; anything else, RLE included, makes
// DecodeBmp return false.
const uint32_t kBiRgb = 0;
const uint32_t kBiBitfields = 3;
const uint32_t kBiAlphaBitfields = 6;

// One colour channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
    // mask selects the channel's bits, shift is the position of its lowest set bit, and max is the
    // mask moved down to bit 0, which is the largest value the channel can hold.
    uint32_t mask;
    int shift;
    uint32_t max;
};

// For the mask 0x03E0 the loop stops at shift 5 and max is 31. A zero mask must skip the loop,
// which would find no set bit to stop at; its max of 0 then marks the channel as absent for
// Extract.
Channel MakeChannel(uint32_t mask) {
    Channel c = {mask, 0, 0};
    if (mask) {
        while (!((mask >> c.shift) & 1u))
            ++c.shift;
        c.max = mask >> c.shift;
    }
    return c;
}

// Scales so that max becomes 255, rounding down: with max 31, 31 gives 255 and 16 gives 131. The
// product is 64-bit because a wide mask would overflow 32 bits. An absent channel gives 0, which
// also avoids a division by zero.
uint8_t Extract(const Channel &c, uint32_t v) {
    if (!c.max)
        return 0;
    uint32_t value = (v & c.mask) >> c.shift;
    return static_cast<uint8_t>(static_cast<uint64_t>(value) * 255u / c.max);
}

} // namespace

// Works in three stages: header and masks, then palette and pixel start, then the rows. Everything
// that can reject the file comes before the row loop; from there on, short data only leaves pixels
// at the zeros Allocate gave them.
bool KImage::DecodeBmp(const uint8_t *d, size_t size) {
    if (size < 18 || d[0] != 'B' || d[1] != 'M')
        return false;
    uint32_t offBits = Le32(d + 10);
    uint32_t headerSize = Le32(d + 14);
    if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 &&
        headerSize != 108 && headerSize != 124)
        return false;
    size_t afterHeader = 14 + headerSize;
    if (size < afterHeader)
        return false;
    const uint8_t *h = d + 14;

    // 64 bits wide so that negating a height of -2147483648 below cannot overflow.
    int64_t width, height;
    uint32_t bitCount, compression = kBiRgb, colorsUsed = 0;
    size_t entryBytes = 4;
    // The 12-byte header has unsigned 16-bit sides, so it is never top-down, and its palette
    // entries are 3 bytes without a filler byte.
    if (headerSize == 12) {
        width = Le16(h + 4);
        height = Le16(h + 6);
        bitCount = Le16(h + 10);
        entryBytes = 3;
    } else {
        width = static_cast<int32_t>(Le32(h + 4));
        height = static_cast<int32_t>(Le32(h + 8));
        bitCount = Le16(h + 14);
        compression = Le32(h + 16);
        colorsUsed = Le32(h + 32);
    }
    bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32)
        return false;

    // Order is red, green, blue, alpha. A mask left at 0 means the file has no such channel.
    uint32_t masks[4] = {0, 0, 0, 0};
    if (compression == kBiRgb) {
        if (bitCount == 16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        } else if (bitCount == 32) {
            masks[0] = 0x00FF0000;
            masks[1] = 0x0000FF00;
            masks[2] = 0x000000FF;
            // The fourth byte is read as if it were alpha; FinishAlpha drops it when it is the
            // same 0 or 255 in every pixel.
            masks[3] = 0xFF000000;
        }
    } else if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
        if (bitCount != 16 && bitCount != 32)
            return false;
        if (headerSize == 40) {
            // The masks follow the short header.
            size_t count = compression == kBiAlphaBitfields ? 4 : 3;
            if (size < afterHeader + 4 * count)
                return false;
            for (size_t i = 0; i < count; ++i)
                masks[i] = Le32(d + afterHeader + 4 * i);
            // The palette and the fallback pixel start are counted from here, so both must lie
            // past the masks.
            afterHeader += 4 * count;
        } else {
            for (size_t i = 0; i < 3; ++i)
                masks[i] = Le32(h + 40 + 4 * i);
            // A 52-byte header ends right after the blue mask, so an alpha mask exists only from
            // 56 bytes on.
            if (headerSize >= 56)
                masks[3] = Le32(h + 52);
        }
    } else {
        return false;
    }

    // Palette: never more entries than the depth can index, nor than the file
    // holds before its pixel data.
    size_t paletteCount = 0;
    const uint8_t *palette = d + afterHeader;
    if (bitCount <= 8) {
        size_t most = static_cast<size_t>(1) << bitCount;
        paletteCount = (colorsUsed && colorsUsed < most) ? colorsUsed : most;
        // A pixel offset that points inside the headers or past the file can't bound the palette,
        // so the file's end does. With 8-bit pixels, a 40-byte header and offset 118, the room is
        // (118 - 54) / 4 = 16 entries, and higher indexes stay black.
        size_t end = (offBits >= afterHeader && offBits <= size) ? offBits : size;
        size_t room = (end - afterHeader) / entryBytes;
        if (paletteCount > room)
            paletteCount = room;
    }
    size_t pixelStart = offBits;
    // An offset inside the headers, such as 0, is replaced by the first byte after the palette.
    if (offBits < afterHeader)
        pixelStart = afterHeader + paletteCount * entryBytes;
    if (pixelStart >= size)
        return false;

    if (!Allocate(static_cast<int>(width), static_cast<int>(height)))
        return false;
    Channel ch[4] = {MakeChannel(masks[0]), MakeChannel(masks[1]), MakeChannel(masks[2]),
                     MakeChannel(masks[3])};
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, which take 12 bytes.
    size_t stride = ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
    size_t bytesPerPixel = bitCount / 8;

    for (int r = 0; r < height_; ++r) {
        size_t rowStart = pixelStart + static_cast<size_t>(r) * stride;
        // The second test catches a sum that wrapped around size_t.
        if (rowStart >= size || rowStart < pixelStart)
            break;
        // The last row present may be cut short; avail limits reading to the bytes it really has.
        size_t avail = size - rowStart < stride ? size - rowStart : stride;
        const uint8_t *src = d + rowStart;
        uint8_t *dst = Row(topDown ? height_ - 1 - r : r);
        for (int x = 0; x < width_; ++x, dst += 4) {
            if (bitCount <= 8) {
                size_t bit = static_cast<size_t>(x) * bitCount;
                if (bit / 8 >= avail)
                    break;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 gives shift 4 and
                // x = 1 gives shift 0.
                unsigned shift = 8 - bitCount - static_cast<unsigned>(bit % 8);
                size_t index = (src[bit / 8] >> shift) & ((1u << bitCount) - 1);
                if (index < paletteCount) {
                    const uint8_t *e = palette + index * entryBytes;
                    dst[0] = e[0];
                    dst[1] = e[1];
                    dst[2] = e[2];
                } // else stays black
                continue;
            }
            size_t at = static_cast<size_t>(x) * bytesPerPixel;
            // A pixel only partly in the file is not read.
            if (at + bytesPerPixel > avail)
                break;
            const uint8_t *p = src + at;
            if (bitCount == 24) {
                dst[0] = p[0];
                dst[1] = p[1];
                dst[2] = p[2];
            } else {
                uint32_t v = bitCount == 16 ? Le16(p) : Le32(p);
                dst[2] = Extract(ch[0], v);
                dst[1] = Extract(ch[1], v);
                dst[0] = Extract(ch[2], v);
                dst[3] = Extract(ch[3], v);
            }
        }
    }
    bpp_ = static_cast<int>(bitCount);
    // Without an alpha mask this sets every alpha to 255, including those of palette pixels and of
    // pixels never reached, which are still 0 here.
    FinishAlpha(masks[3] != 0);
    return true;
}

bool KImage::SaveBmp(FILE *file) const {
    uint32_t bpp = hasAlpha_ ? 32 : 24;
    size_t stride = ((static_cast<size_t>(width_) * bpp + 31) / 32) * 4;
    size_t imageSize = stride * static_cast<size_t>(height_); // bounded by kMaxBytes

    uint8_t header[54];
    memset(header, 0, sizeof(header));
    header[0] = 'B';
    header[1] = 'M';
    Put32(header + 2, static_cast<uint32_t>(54 + imageSize));
    Put32(header + 10, 54);
    Put32(header + 14, 40);
    Put32(header + 18, static_cast<uint32_t>(width_));
    Put32(header + 22, static_cast<uint32_t>(height_)); // positive: bottom-up
    Put16(header + 26, 1);
    Put16(header + 28, bpp);
    Put32(header + 34, static_cast<uint32_t>(imageSize));
    Put32(header + 38, 2835); // 72 dpi
    Put32(header + 42, 2835);
    if (fwrite(header, 1, sizeof(header), file) != sizeof(header))
        return false;

    // Zeroed once, so the padding bytes at the end of each 24-bit row are written as 0.
    uint8_t *row = new (std::nothrow) uint8_t[stride]();
    if (!row)
        return false;
    bool ok = true;
    for (int y = 0; y < height_ && ok; ++y) {
        const uint8_t *src = Row(y);
        if (bpp == 32) {
            // At 32 bits the stride is exactly width * 4, so the stored row can be copied whole.
            memcpy(row, src, stride);
        } else {
            for (int x = 0; x < width_; ++x)
                memcpy(row + x * 3, src + x * 4, 3);
        }
        ok = fwrite(row, 1, stride, file) == stride;
    }
    delete[] row;
    return ok;
}
