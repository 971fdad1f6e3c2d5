/*
 * Turns one row of blue, green, red, alpha kit pixels into texels of the layout asked for. Convert
 * finds the kit row, then takes one of two roads: 8888 layouts with neither mask nor key go
 * through Copy8888 as whole 32-bit words, and everything else goes through ConvertEach, which
 * works out the alpha per texel and lets the Put of that layout pack it. Nothing is kept between
 * calls, so rows can be converted in any order.
 */
#include "KTexelRow.h"

#include <cstring>

#include "KImage.h"

// Texels are stored in the machine's order: Windows on x86 is little-endian,
// so a kit pixel (bytes blue, green, red, alpha) read as 32 bits is
// 0xAARRGGBB, which is an ARGB8888 texel already.
namespace {

// Copying through memcpy avoids any alignment or aliasing demand on the byte pointer.
uint32_t Load32(const uint8_t *p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// The common road, a picture with neither mask nor transparent colour:
// whole pixels at a time.
void Copy8888(const uint8_t *src, int width, bool pictureAlpha, bool swapRedBlue, uint8_t *out) {
    // ORed into each pixel: 0xFF000000 forces alpha to 255 whatever the fourth byte holds, while 0
    // leaves the picture's own alpha alone.
    const uint32_t opaque = pictureAlpha ? 0u : 0xFF000000u;
    if (!swapRedBlue) {
        for (int x = 0; x < width; ++x) {
            const uint32_t v = Load32(src + static_cast<size_t>(x) * 4u) | opaque;
            memcpy(out + static_cast<size_t>(x) * 4u, &v, 4);
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        uint32_t v = Load32(src + static_cast<size_t>(x) * 4u) | opaque;
        // Green and alpha stay while red and blue trade places: 0x80112233 becomes 0x80332211,
        // stored as bytes 11 22 33 80, which is red first.
        v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
        memcpy(out + static_cast<size_t>(x) * 4u, &v, 4);
    }
}

// Has no general body, so a new layout needs its own specialization as well as a case in Convert.
template <KTexelLayout layout>
void Put(uint8_t *out, int x, unsigned r, unsigned g, unsigned b, unsigned a);

template <>
void Put<K_TEXELS_RGBA8888>(uint8_t *out, int x, unsigned r, unsigned g, unsigned b, unsigned a) {
    uint8_t *t = out + static_cast<size_t>(x) * 4u;
    t[0] = static_cast<uint8_t>(r);
    t[1] = static_cast<uint8_t>(g);
    t[2] = static_cast<uint8_t>(b);
    t[3] = static_cast<uint8_t>(a);
}

template <>
void Put<K_TEXELS_ARGB8888>(uint8_t *out, int x, unsigned r, unsigned g, unsigned b, unsigned a) {
    uint8_t *t = out + static_cast<size_t>(x) * 4u;
    t[0] = static_cast<uint8_t>(b);
    t[1] = static_cast<uint8_t>(g);
    t[2] = static_cast<uint8_t>(r);
    t[3] = static_cast<uint8_t>(a);
}

template <>
void Put<K_TEXELS_ARGB4444>(uint8_t *out, int x, unsigned r, unsigned g, unsigned b, unsigned a) {
    // Keeps the high four bits of each channel: alpha 255, red 128, green 64, blue 15 pack to
    // 0xF840.
    const uint16_t v =
        static_cast<uint16_t>((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
    memcpy(out + static_cast<size_t>(x) * 2u, &v, 2);
}

template <>
void Put<K_TEXELS_RGB555>(uint8_t *out, int x, unsigned r, unsigned g, unsigned b, unsigned) {
    // Red 255, green 128, blue 8 become 31, 16 and 1, packed as 0x7E01; bit 15 stays 0.
    const uint16_t v = static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    memcpy(out + static_cast<size_t>(x) * 2u, &v, 2);
}

// Every rule, texel by texel. maskRow is null where the mask has no such
// row; maskWidth is the mask's width.
template <KTexelLayout layout>
void ConvertEach(const uint8_t *src, int width, bool pictureAlpha, bool withMask,
                 const uint8_t *maskRow, int maskWidth, const KTexelKey &key, uint8_t *out) {
    for (int x = 0; x < width; ++x) {
        const uint8_t *p = src + static_cast<size_t>(x) * 4u;
        const unsigned b = p[0], g = p[1], r = p[2];
        unsigned a = pictureAlpha ? p[3] : 255u;
        // The mask replaces the picture's alpha rather than scaling it.
        if (withMask)
            a = (maskRow && x < maskWidth) ? maskRow[static_cast<size_t>(x) * 4u] : 0u;
        // Tested last so that the key wins over the mask, and on the full 8-bit channels, before
        // any reduction to 4 or 5 bits. The colour itself is still written.
        if (key.enabled && r == key.red && g == key.green && b == key.blue)
            a = 0;
        Put<layout>(out, x, r, g, b, a);
    }
}

} // namespace

// A caller's row buffer needs the picture's width times this many bytes.
int KTexelRow::BytesPerTexel(KTexelLayout layout) {
    return layout == K_TEXELS_ARGB4444 || layout == K_TEXELS_RGB555 ? 2 : 4;
}

void KTexelRow::Convert(KTexelLayout layout, const KImage &picture, const KImage *mask,
                        const KTexelKey &key, int rowFromTop, void *out) {
    // With a height of 10, row 0 from the top is kit row 9.
    const int kitRow = picture.GetHeight() - 1 - rowFromTop;
    const uint8_t *src = picture.GetRow(kitRow);
    if (!src)
        return;
    const int width = picture.GetWidth();
    const bool pictureAlpha = picture.HasAlpha();
    uint8_t *texels = static_cast<uint8_t *>(out);
    const bool eightBits = layout == K_TEXELS_RGBA8888 || layout == K_TEXELS_ARGB8888;
    if (!mask && !key.enabled && eightBits) {
        Copy8888(src, width, pictureAlpha, layout == K_TEXELS_RGBA8888, texels);
        return;
    }
    // Uses the picture's kit row, so a mask of another height lines up at the bottom: an 8-row
    // mask under a 10-row picture leaves the top two rows at alpha 0.
    const uint8_t *maskRow = mask ? mask->GetRow(kitRow) : nullptr;
    const int maskWidth = mask ? mask->GetWidth() : 0;
    const bool withMask = mask != nullptr;
    // Choosing the layout once per row keeps this branch out of the texel loop.
    switch (layout) {
    case K_TEXELS_RGBA8888:
        ConvertEach<K_TEXELS_RGBA8888>(src, width, pictureAlpha, withMask, maskRow, maskWidth, key,
                                       texels);
        break;
    case K_TEXELS_ARGB8888:
        ConvertEach<K_TEXELS_ARGB8888>(src, width, pictureAlpha, withMask, maskRow, maskWidth, key,
                                       texels);
        break;
    case K_TEXELS_ARGB4444:
        ConvertEach<K_TEXELS_ARGB4444>(src, width, pictureAlpha, withMask, maskRow, maskWidth, key,
                                       texels);
        break;
    case K_TEXELS_RGB555:
        ConvertEach<K_TEXELS_RGB555>(src, width, pictureAlpha, withMask, maskRow, maskWidth, key,
                                     texels);
        break;
    }
}
