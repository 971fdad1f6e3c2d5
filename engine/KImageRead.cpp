// KImage: decoding a picture file from a reader, within bounds taken from
// the kit's size limits before the file is read: JPEG and PNG are streamed
// (KImageJpeg.cpp, KImagePng.cpp); BMP, TGA and GIF are read whole once
// their header has been checked.
#include <cstring>
#include <new>

#include "KImage.h"

namespace {

// The most pixels a picture within the size limits has.
const uint64_t kMostPixels = KImage::kMaxBytes / 4;
// Headers, tables, markers and chunks beside the pixel data.
const uint64_t kMiB = 1u << 20;
// Every first byte the header checks below look at.
const size_t kHeadBytes = 32;

// Whether a side pair is within the kit's limits (Allocate's own test).
bool Fits(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= KImage::kMaxSide && height <= KImage::kMaxSide &&
           static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= kMostPixels;
}

} // namespace

uint64_t KImage::MaxFileBytes(int format) {
    switch (format) {
    case K_IMAGE_BMP:
        return kMostPixels * 4 + kMiB;
    case K_IMAGE_TGA:
        return kMostPixels * 5 + kMiB;
    case K_IMAGE_GIF:
        return kMostPixels * 2 + kMiB;
    case K_IMAGE_PNG:
        return kMostPixels * 8 + 8 * kMiB;
    case K_IMAGE_JPG:
        // 4 components of kMostPixels / 64 blocks, 1665 bits each.
        return (4 * (kMostPixels / 64) * 1665 + 7) / 8 + kMiB;
    default:
        return 0;
    }
}

KImage::KImage(Reader &reader, uint64_t fileSize, int format)
    : width_(0), height_(0), bpp_(0), hasAlpha_(false), bits_(nullptr) {
    if (fileSize == 0 || fileSize > MaxFileBytes(format))
        return;
    bool ok = false;
    switch (format) {
    case K_IMAGE_JPG:
        ok = DecodeJpeg(nullptr, 0, &reader);
        break;
    case K_IMAGE_PNG:
        ok = DecodePng(nullptr, 0, &reader);
        break;
    default:
        ok = DecodeWhole(reader, fileSize, format);
        break;
    }
    if (!ok)
        Clear();
}

uint64_t KImage::UsableFileBytes(const uint8_t *d, size_t size, uint64_t fileSize, int format) {
    uint64_t usable = fileSize;
    if (format == K_IMAGE_BMP && size >= 30) {
        // As DecodeBmp reads it: the pixels start at the offset the file
        // gives, or after the header and palette when that lies inside them.
        const uint32_t headerSize = Le32(d + 14);
        int64_t width, height;
        uint32_t bitCount;
        if (headerSize == 12) {
            width = Le16(d + 18);
            height = Le16(d + 20);
            bitCount = Le16(d + 24);
        } else {
            width = static_cast<int32_t>(Le32(d + 18));
            height = static_cast<int32_t>(Le32(d + 22));
            bitCount = Le16(d + 28);
        }
        height = height < 0 ? -height : height;
        if (!Fits(width, height) || bitCount > 32)
            return 0;
        const uint64_t stride = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
        const uint64_t tables = 14 + 124 + 16 + 256 * 4;
        const uint64_t start = Le32(d + 10) > tables ? Le32(d + 10) : tables;
        usable = start + stride * static_cast<uint64_t>(height);
    } else if (format == K_IMAGE_TGA && size >= 18) {
        const int64_t width = Le16(d + 12), height = Le16(d + 14);
        if (!Fits(width, height))
            return 0;
        const uint64_t mapEntry = d[1] == 1 ? (d[7] + 7u) / 8 : 0;
        const uint64_t pixelBytes = (d[16] + 7u) / 8;
        // A run-length packet holds at least one pixel.
        const uint64_t perPixel = d[2] >= 9 ? pixelBytes + 1 : pixelBytes;
        usable = 18 + d[0] + Le16(d + 5) * mapEntry +
                 static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * perPixel;
    } else if (format == K_IMAGE_GIF && size >= 13) {
        const int64_t width = Le16(d + 6), height = Le16(d + 8);
        // A screen with an empty side takes the frame's size, which comes
        // later (as DecodeGif reads it).
        if (width != 0 && height != 0) {
            if (!Fits(width, height))
                return 0;
            usable = kMiB + static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 2;
        }
    }
    return usable < fileSize ? usable : fileSize;
}

bool KImage::DecodeWhole(Reader &reader, uint64_t fileSize, int format) {
    uint8_t head[kHeadBytes];
    const size_t headSize = reader.Read(head, fileSize < sizeof head ? fileSize : sizeof head);
    const uint64_t usable = UsableFileBytes(head, headSize, fileSize, format);
    if (usable == 0 || usable > static_cast<size_t>(-1))
        return false;
    const size_t bytes = static_cast<size_t>(usable);
    uint8_t *data = new (std::nothrow) uint8_t[bytes];
    if (!data)
        return false;
    size_t got = headSize < bytes ? headSize : bytes;
    memcpy(data, head, got);
    // A file that ends early decodes as one cut there.
    while (got < bytes) {
        const size_t n = reader.Read(data + got, bytes - got);
        if (n == 0)
            break;
        got += n;
    }
    bool ok = false;
    switch (format) {
    case K_IMAGE_BMP:
        ok = DecodeBmp(data, got);
        break;
    case K_IMAGE_TGA:
        ok = DecodeTga(data, got);
        break;
    case K_IMAGE_GIF:
        ok = DecodeGif(data, got);
        break;
    default:
        break;
    }
    delete[] data;
    return ok;
}
