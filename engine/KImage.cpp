// KImage: the pixel store, its queries, CreateFromArray and the choice of
// decoder and encoder by format number. The formats live in KImageBmp.cpp,
// KImageTga.cpp, KImageGif.cpp, KImageJpeg.cpp and KImagePng.cpp.
#include "KImage.h"

#include <cstring>
#include <new>

KImage::KImage() : width_(0), height_(0), bpp_(0), hasAlpha_(false), bits_(nullptr) {}

KImage::KImage(const void *data, size_t size, int format)
    : width_(0), height_(0), bpp_(0), hasAlpha_(false), bits_(nullptr) {
    if (!data || size == 0)
        return;
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    bool ok = false;
    switch (format) {
    case K_IMAGE_BMP:
        ok = DecodeBmp(bytes, size);
        break;
    case K_IMAGE_GIF:
        ok = DecodeGif(bytes, size);
        break;
    case K_IMAGE_JPG:
        ok = DecodeJpeg(bytes, size);
        break;
    case K_IMAGE_PNG:
        ok = DecodePng(bytes, size);
        break;
    case K_IMAGE_TGA:
        ok = DecodeTga(bytes, size);
        break;
    default:
        break;
    }
    if (!ok)
        Clear();
}

KImage::~KImage() {
    Clear();
}

void KImage::Clear() {
    delete[] bits_;
    bits_ = nullptr;
    width_ = height_ = bpp_ = 0;
    hasAlpha_ = false;
}

// The only place pixel memory is sized: both sides are checked before the
// product is formed, and the product is formed in 64 bits, so no header can
// make it wrap on a 32-bit size_t.
bool KImage::Allocate(int width, int height, bool zeroed) {
    Clear();
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return false;
    uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
    if (bytes > kMaxBytes)
        return false;
    // A picture's worth of zeros is a pass of its own over fresh memory;
    // decoders that write every pixel skip it.
    bits_ = zeroed ? new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]()
                   : new (std::nothrow) uint8_t[static_cast<size_t>(bytes)];
    if (!bits_)
        return false;
    width_ = width;
    height_ = height;
    return true;
}

void KImage::FillOpaqueBlack(int end) {
    static const uint8_t kOpaqueBlack[4] = {0, 0, 0, 255};
    for (int y = 0; y < end && y < height_; ++y) {
        uint8_t *p = Row(y);
        for (int x = 0; x < width_; ++x, p += 4)
            memcpy(p, kOpaqueBlack, 4);
    }
}

uint8_t *KImage::Row(int yFromBottom) const {
    return bits_ + static_cast<size_t>(yFromBottom) * static_cast<size_t>(width_) * 4u;
}

// Sets hasAlpha_ from the buffer. When the source's fourth byte may or may
// not be alpha, an alpha that is the same 0 or 255 in every pixel carries
// nothing: 0 everywhere is a common way of writing 32-bit files without
// alpha, and would otherwise make the picture invisible.
void KImage::FinishAlpha(bool mayHaveAlpha) {
    size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    hasAlpha_ = false;
    if (mayHaveAlpha) {
        bool anyClear = false, anyVisible = false;
        for (size_t i = 0; i < count && !hasAlpha_; ++i) {
            uint8_t a = bits_[i * 4 + 3];
            anyVisible = anyVisible || a != 0;
            anyClear = anyClear || a != 255;
            hasAlpha_ = anyVisible && anyClear;
        }
        if (hasAlpha_)
            return;
    }
    for (size_t i = 0; i < count; ++i)
        bits_[i * 4 + 3] = 255;
}

uint32_t KImage::Le16(const uint8_t *p) {
    return p[0] | (p[1] << 8);
}

uint32_t KImage::Le32(const uint8_t *p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void KImage::Put16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void KImage::Put32(uint8_t *p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

int KImage::GetWidth() const {
    return width_;
}
int KImage::GetHeight() const {
    return height_;
}
int KImage::GetBpp() const {
    return bpp_;
}
bool KImage::HasAlpha() const {
    return hasAlpha_;
}
const uint8_t *KImage::GetBits() const {
    return bits_;
}
const uint8_t *KImage::GetRow(int yFromBottom) const {
    if (!bits_ || yFromBottom < 0 || yFromBottom >= height_)
        return nullptr;
    return Row(yFromBottom);
}

KImageColor KImage::GetPixelColor(int x, int y, bool withAlpha) const {
    KImageColor c = {0, 0, 0, 0};
    if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_)
        return c;
    const uint8_t *p = Row(y) + static_cast<size_t>(x) * 4u;
    c.blue = p[0];
    c.green = p[1];
    c.red = p[2];
    c.alpha = (withAlpha && hasAlpha_) ? p[3] : 255;
    return c;
}

bool KImage::CreateFromArray(const uint8_t *bgra, int width, int height, int bpp, int bytesPerRow,
                             bool bottomUp) {
    Clear();
    if (!bgra || (bpp != 24 && bpp != 32) || width <= 0 || height <= 0)
        return false;
    int pixelBytes = bpp / 8;
    if (bytesPerRow < 0 ||
        static_cast<uint64_t>(bytesPerRow) < static_cast<uint64_t>(width) * pixelBytes)
        return false;
    if (!Allocate(width, height))
        return false;
    for (int y = 0; y < height; ++y) {
        const uint8_t *src = bgra + static_cast<size_t>(y) * static_cast<size_t>(bytesPerRow);
        uint8_t *dst = Row(bottomUp ? y : height - 1 - y);
        if (pixelBytes == 4) {
            memcpy(dst, src, static_cast<size_t>(width) * 4u);
        } else {
            for (int x = 0; x < width; ++x, src += 3, dst += 4) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
            }
        }
    }
    bpp_ = bpp;
    FinishAlpha(bpp == 32);
    return true;
}

int KImage::FormatForFileName(const char *name, bool withGif) {
    static const struct {
        const char *extension;
        int format;
    } kDecoders[] = {
        {".tga", K_IMAGE_TGA}, {".jpg", K_IMAGE_JPG}, {".bmp", K_IMAGE_BMP},
        {".png", K_IMAGE_PNG}, {".gif", K_IMAGE_GIF},
    };
    int format = K_IMAGE_NONE;
    if (!name)
        return format;
    for (const char *p = name; *p; ++p) {
        if (*p == '\\' || *p == '/')
            name = p + 1;
    }
    for (const auto &decoder : kDecoders) {
        if (decoder.format == K_IMAGE_GIF && !withGif)
            continue;
        if (strstr(name, decoder.extension))
            format = decoder.format;
    }
    return format;
}

bool KImage::Save(const char *path, int format) const {
    if (!path || !bits_)
        return false;
    if (format != K_IMAGE_BMP && format != K_IMAGE_JPG && format != K_IMAGE_PNG &&
        format != K_IMAGE_TGA)
        return false;
    FILE *file = fopen(path, "wb");
    if (!file)
        return false;
    bool ok = false;
    switch (format) {
    case K_IMAGE_BMP:
        ok = SaveBmp(file);
        break;
    case K_IMAGE_JPG:
        ok = SaveJpeg(file);
        break;
    case K_IMAGE_PNG:
        ok = SavePng(file);
        break;
    default:
        ok = SaveTga(file);
        break;
    }
    if (fclose(file) != 0)
        ok = false;
    if (!ok)
        remove(path); // a half-written picture is worse than none
    return ok;
}
