// KImage: Truevision Targa decoder and encoder. Reads colour-mapped (8-bit
// indexes), true-colour (15/16/24/32 bits) and grey (8 bits) files, raw or
// RLE, in any of the four origins; ignores the ID, extension and developer
// areas. Writes 32-bit uncompressed files with the origin at the bottom left.
#include <cstring>

#include "KImage.h"

namespace {

uint8_t Expand5(uint32_t v) {
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}

// Converts one stored value of 15, 16, 24 or 32 bits (a pixel or a colour-map
// entry) into blue, green, red, alpha. A 16-bit value's top bit is taken as
// alpha; whether that alpha counts is decided for the whole image later.
void ReadTrueColor(const uint8_t *p, unsigned bits, uint8_t *out) {
    if (bits == 15 || bits == 16) {
        uint32_t v = p[0] | (p[1] << 8);
        out[0] = Expand5(v & 31);
        out[1] = Expand5((v >> 5) & 31);
        out[2] = Expand5((v >> 10) & 31);
        out[3] = (bits == 16 && (v & 0x8000)) ? 255 : 0;
    } else {
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
        out[3] = bits == 32 ? p[3] : 0;
    }
}

} // namespace

bool KImage::DecodeTga(const uint8_t *d, size_t size) {
    if (size < 18)
        return false;
    unsigned idLength = d[0], mapType = d[1], type = d[2];
    unsigned mapFirst = Le16(d + 3), mapLength = Le16(d + 5), mapBits = d[7];
    int width = static_cast<int>(Le16(d + 12)), height = static_cast<int>(Le16(d + 14));
    unsigned depth = d[16], descriptor = d[17];
    bool rle = type >= 9;
    unsigned kind = rle ? type - 8 : type; // 1 colour-mapped, 2 true colour, 3 grey
    if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)
        return false;
    if (width == 0 || height == 0)
        return false;

    size_t mapEntryBytes = 0;
    if (mapType == 1) {
        if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
            return false;
        mapEntryBytes = (mapBits + 7) / 8;
    } else if (mapType != 0) {
        return false;
    }
    if (kind == 1 && (mapType != 1 || depth != 8))
        return false;
    if (kind == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
        return false;
    if (kind == 3 && depth != 8)
        return false;

    size_t pos = 18 + static_cast<size_t>(idLength);
    const uint8_t *map = d + pos;
    pos += static_cast<size_t>(mapLength) * mapEntryBytes;
    if (pos >= size)
        return false; // header or colour map cut short, or no pixels

    if (!Allocate(width, height))
        return false;
    size_t pixelBytes = (depth + 7) / 8;
    size_t total = static_cast<size_t>(width) * static_cast<size_t>(height);
    bool fromTop = (descriptor & 0x20) != 0;
    bool fromRight = (descriptor & 0x10) != 0;

    // Pixels arrive in file order; i counts them, column and row follow it.
    size_t i = 0;
    int column = 0, row = 0;
    uint8_t color[4];
    auto decodeOne = [&](const uint8_t *p) {
        if (kind == 2) {
            ReadTrueColor(p, depth, color);
        } else if (kind == 3) {
            color[0] = color[1] = color[2] = p[0];
            color[3] = 0;
        } else {
            unsigned index = p[0];
            if (index >= mapFirst && index - mapFirst < mapLength) {
                ReadTrueColor(map + (index - mapFirst) * mapEntryBytes, mapBits, color);
            } else {
                memset(color, 0, sizeof(color)); // no such entry: black
            }
        }
    };
    auto put = [&]() {
        int x = fromRight ? width_ - 1 - column : column;
        int y = fromTop ? height_ - 1 - row : row;
        memcpy(Row(y) + static_cast<size_t>(x) * 4u, color, 4);
        ++i;
        if (++column == width_) {
            column = 0;
            ++row;
        }
    };

    while (i < total && pos < size) {
        if (!rle) {
            if (size - pos < pixelBytes)
                break;
            decodeOne(d + pos);
            pos += pixelBytes;
            put();
            continue;
        }
        unsigned packet = d[pos++];
        size_t count = (packet & 0x7F) + 1u;
        if (packet & 0x80) {
            if (size - pos < pixelBytes)
                break;
            decodeOne(d + pos);
            pos += pixelBytes;
            for (size_t k = 0; k < count && i < total; ++k)
                put(); // runs past the end are cut
        } else {
            for (size_t k = 0; k < count && i < total && size - pos >= pixelBytes; ++k) {
                decodeOne(d + pos);
                pos += pixelBytes;
                put();
            }
        }
    }
    if (i == 0) {
        Clear();
        return false;
    }
    bpp_ = depth == 15 ? 16 : static_cast<int>(depth);
    bool mayHaveAlpha =
        kind == 2 ? (depth == 16 || depth == 32) : (kind == 1 && (mapBits == 16 || mapBits == 32));
    FinishAlpha(mayHaveAlpha);
    return true;
}

bool KImage::SaveTga(FILE *file) const {
    uint8_t header[18];
    memset(header, 0, sizeof(header));
    header[2] = 2; // uncompressed true colour
    Put16(header + 12, static_cast<uint32_t>(width_));
    Put16(header + 14, static_cast<uint32_t>(height_));
    header[16] = 32;
    header[17] = 8; // 8 alpha bits, origin bottom left
    if (fwrite(header, 1, sizeof(header), file) != sizeof(header))
        return false;
    // The buffer is already bottom-up BGRA with alpha 255 where there is none.
    size_t bytes = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4u;
    return fwrite(bits_, 1, bytes, file) == bytes;
}
