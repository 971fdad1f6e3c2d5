// KImage: the engine's small imaging kit. Decodes a picture file held in
// memory by type (BMP, GIF, JPEG, PNG, TGA), answers its size, depth, alpha
// and pixel colours, builds an image from a pixel array, saves it as BMP,
// JPEG, PNG or TGA and draws it into a device context. JPEG goes through
// libjpeg-turbo and PNG through libpng; BMP, TGA and GIF are decoded here.
// Draw is the only platform call (KImageDraw.cpp); the rest is plain C++.
//
// Pixels are kept as 4-byte blue, green, red, alpha values, rows from the
// bottom, so GetPixelColor(x, 0) is the bottom row. What each format gives:
//
// - Alpha. HasAlpha() is true when the image carries an alpha channel;
//   otherwise every alpha reads 255. Where a format's fourth byte may or may
//   not be alpha (32-bit BMP and TGA, BMP bit fields with an alpha mask, the
//   attribute bit of 16-bit TGA, colour maps of 16 or 32 bits, arrays given to
//   CreateFromArray), an alpha that is 0 in every pixel, or 255 in every
//   pixel, is taken as "no alpha" and the image is opaque; any other alpha is
//   kept as it stands. PNG and GIF say whether they carry alpha; that holds.
// - BMP: 1, 4, 8-bit palettised, 16, 24, 32-bit, BI_RGB and BI_BITFIELDS,
//   bottom-up and top-down, header sizes 12, 40, 52, 56, 108 and 124. 16-bit
//   BI_RGB is 5-5-5 without alpha. No RLE.
// - TGA: types 1, 2, 3 and their RLE forms 9, 10, 11 (colour-mapped with
//   8-bit indexes, true colour of 15, 16, 24, 32 bits, grey of 8 bits), any
//   origin. RLE packets may cross rows; packets past the last pixel are cut.
// - GIF: the first image only, interlaced or not, placed on the logical
//   screen and clipped to it. With a transparent index (graphic control
//   extension before the image) HasAlpha() is true, that index and the
//   screen outside the image are alpha 0; without one, the screen outside
//   the image has the global background colour. GetBpp() is 8.
// - PNG: every colour type and depth, expanded to 8-bit BGRA (16-bit samples
//   scaled down, no gamma correction). HasAlpha() when the file has an alpha
//   channel or a tRNS chunk. GetBpp(): 32 with alpha, 24 colour, 8 grey or
//   palette.
// - JPEG: grey (GetBpp 8), YCbCr/RGB (24), CMYK/YCCK converted to RGB (24,
//   Adobe's inverted form recognised). Never alpha.
// - Palette indexes with no palette entry read as opaque black.
// - Damaged files. A file whose header is cut short or makes no sense
//   decodes to nothing (0 x 0). A file whose pixel data ends early or is
//   corrupt keeps its full size with the pixels it could decode (every row
//   read before the damage, the last one too); the missing pixels are black
//   (alpha 0 where the image carries alpha; GIF leaves the screen's
//   background or transparency there; JPEG fills them as libjpeg's recovery
//   does, usually grey). A file that ends before its first pixel decodes to
//   nothing. An LZW code not yet defined ends a GIF's data there.
// - Size limits. Each side at most kMaxSide pixels and the pixel buffer at
//   most kMaxBytes; larger images, and images whose buffer cannot be
//   allocated, decode to nothing. Sizes are checked before any multiplication
//   that could overflow a 32-bit size_t.
// - Work limits: no file costs much more than a picture of the largest size,
//   each bound checked before the work it bounds.
//   JPEG: at most kMaxJpegScans scans, covering at most kMaxJpegScanBlocks
//   8 x 8 blocks in all (a scan with no data still walks its blocks); one
//   decode's memory, pixels and libjpeg's buffers together, at most
//   kMaxJpegDecodeBytes (512 MB). A file past any of them decodes to
//   nothing. So a progressive 8192 x 8192 photo with its colour sampled
//   2 x 2 (256 + 192 MB) decodes; one sampled 2 x 1 (256 + 256 MB) or with
//   full-size colour (256 + 384 MB, CMYK 256 + 512 MB) does not. Baseline
//   files of one scan need no such buffers.
//   GIF: decoding stops once nothing more of the frame can land on the
//   screen, and an LZW string that lands nowhere is passed over without
//   being spelled, so a frame far larger than its screen costs about the
//   screen's pixels, not the frame's.
//   PNG: only IHDR, PLTE, tRNS and IDAT are read; text, profiles and every
//   other chunk are skipped unread.
//   BMP and TGA: the work follows the pixels and the file's bytes.
// - Files (KImage(Reader &, ...)). A file larger than MaxFileBytes of its
//   format, the largest a picture within the size limits can be, is refused
//   unread. JPEG and PNG are decoded as they are read, so the file is never
//   held and nothing after the picture's data is read; a header past the
//   size limits ends the read there. BMP, TGA and GIF are read whole, but
//   only after their header: a picture past the size limits is refused
//   from it, and of a larger file only the bytes a picture of the declared
//   size can use are read.
// - Save: BMP 24-bit (32-bit when HasAlpha), bottom-up; JPEG quality 90;
//   PNG RGB (RGBA when HasAlpha); TGA 32-bit uncompressed, bottom-left origin
//   (alpha 255 when the image has none). A failed write removes the file.
#ifndef KIMAGE_H
#define KIMAGE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <windows.h> // only for HDC in Draw

#include "KBlitGeometry.h"

enum KImageFormat {
    K_IMAGE_NONE = 0,
    K_IMAGE_BMP = 1,
    K_IMAGE_GIF = 2,
    K_IMAGE_JPG = 3,
    K_IMAGE_PNG = 4,
    K_IMAGE_TGA = 7
};

// The kit's 4-byte pixel, in memory order.
struct KImageColor {
    uint8_t blue, green, red, alpha;
};

class KImage {
public:
    static const int kMaxSide = KBlitGeometry::kMaxPictureSide;
    static const size_t kMaxBytes = KBlitGeometry::kMaxPictureBytes;
    // A JPEG of more scans than this, or whose scans together cover more 8 x 8
    // blocks than this, decodes to nothing. A progressive 8192 x 8192 photo
    // has about 10 scans over some 8 million blocks; each scan costs a walk
    // over its blocks even when it holds no data.
    static const int kMaxJpegScans = 256;
    static const uint64_t kMaxJpegScanBlocks = 32u << 20;
    // One JPEG decode's memory: the pixels and libjpeg's own buffers.
    static const size_t kMaxJpegDecodeBytes = 2 * kMaxBytes;

    // Where a picture file is read from, front to back.
    class Reader {
    public:
        // Up to count bytes into buffer; fewer only at the file's end, where
        // it gives 0 (as it does when the file can be read no further).
        virtual size_t Read(void *buffer, size_t count) = 0;

    protected:
        ~Reader() = default;
    };

    // Empty image (format 0), 0 x 0.
    KImage();
    // Decodes exactly that format; keeps no reference to data. An image that
    // decoded nothing is 0 x 0.
    KImage(const void *data, size_t size, int format);
    // Decodes a file of fileSize bytes of exactly that format from reader
    // (see "Files" above). An image that decoded nothing is 0 x 0.
    KImage(Reader &reader, uint64_t fileSize, int format);
    ~KImage();

    // The largest file of that format a picture within the size limits can
    // be (0 for a format the kit does not decode):
    // - BMP: 32-bit pixels, 4 bytes each, plus 1 MiB for the headers, colour
    //   masks, palette and a profile (257 MiB);
    // - TGA: run-length coded 32-bit pixels, each a packet of its own, 5
    //   bytes a pixel, plus 1 MiB for the header, name and colour map
    //   (321 MiB);
    // - GIF: 12-bit codes, sub-block lengths and clear codes take less than
    //   2 bytes a pixel, plus 1 MiB for tables and extensions (129 MiB);
    // - PNG: 16-bit RGBA stored without compression, 8 bytes a pixel, plus
    //   8 MiB for row filters, block and chunk framing and other chunks
    //   (520 MiB);
    // - JPEG: four full-size components whose every coefficient takes the
    //   longest Huffman code and magnitude, 1665 bits an 8 x 8 block (about
    //   13 bytes a pixel), plus 1 MiB of markers (about 834 MiB).
    static uint64_t MaxFileBytes(int format);

    int GetWidth() const;
    int GetHeight() const;
    // Bits per pixel of the decoded source (1, 4, 8, 16, 24, 32), 0 when empty.
    int GetBpp() const;
    bool HasAlpha() const;

    // x from the left, y from the bottom row. Outside the image: {0, 0, 0, 0}.
    // Alpha is 255 unless withAlpha and HasAlpha().
    KImageColor GetPixelColor(int x, int y, bool withAlpha = true) const;

    // Fills the image from an array of 24 or 32-bit pixels (blue, green, red
    // [, alpha]); bytesPerRow may include padding; bottomUp says the first row
    // is the bottom one. False (and an empty image) on bad arguments or when
    // the buffer cannot be had.
    bool CreateFromArray(const uint8_t *bgra, int width, int height, int bpp, int bytesPerRow,
                         bool bottomUp);

    // BMP 1, JPEG 3, PNG 4, TGA 7 to a path in the ANSI code page; any other
    // format, an empty image or a failed write: false and no file.
    bool Save(const char *path, int format) const;

    // Whole image at (0, 0) at its own size, no clip rectangle.
    bool Draw(HDC dc) const;

    // width * height BGRA pixels, rows from the bottom; null when empty.
    const uint8_t *GetBits() const;
    // The width BGRA pixels of one row, y from the bottom; null outside the
    // image. Alpha bytes are 255 unless HasAlpha().
    const uint8_t *GetRow(int yFromBottom) const;

    // The decoder a file's name asks for. Only the name's last part counts
    // (after the last '\' or '/'), so the folders a picture sits in never
    // change its decoder. In it ".tga", ".jpg", ".bmp", ".png" and, when
    // withGif, ".gif" are looked for anywhere, in that order, and the last one
    // found decides ("a.png.jpg" is a PNG). Case counts. K_IMAGE_NONE when
    // none is found or name is null.
    static int FormatForFileName(const char *name, bool withGif);

    // Where libpng's memory comes from while a PNG is read: malloc and free
    // unless replaced (tests count with it); null restores them.
    static void SetPngMemory(void *(*allocate)(size_t bytes), void (*release)(void *block));

private:
    KImage(const KImage &) = delete;
    KImage &operator=(const KImage &) = delete;

    void Clear();
    // Pixel memory for width x height; zeroed unless the decoder writes
    // every pixel itself (and fills what it never reaches).
    bool Allocate(int width, int height, bool zeroed = true);
    // Opaque black in the rows from the bottom up to, not including, row end.
    void FillOpaqueBlack(int end);
    uint8_t *Row(int yFromBottom) const;
    void FinishAlpha(bool mayHaveAlpha);
    static uint32_t Le16(const uint8_t *p);
    static uint32_t Le32(const uint8_t *p);
    static void Put16(uint8_t *p, uint32_t v);
    static void Put32(uint8_t *p, uint32_t v);

    bool DecodeBmp(const uint8_t *data, size_t size);
    bool DecodeTga(const uint8_t *data, size_t size);
    bool DecodeGif(const uint8_t *data, size_t size);
    // Given a reader, JPEG and PNG read from it instead of data.
    bool DecodeJpeg(const uint8_t *data, size_t size, Reader *reader = nullptr);
    bool DecodePng(const uint8_t *data, size_t size, Reader *reader = nullptr);
    // BMP, TGA, GIF: the header first, then what a picture of its size can use.
    bool DecodeWhole(Reader &reader, uint64_t fileSize, int format);
    // Of a file whose first bytes are head, the most bytes the decoder can
    // use; 0 when the header declares a picture past the size limits.
    static uint64_t UsableFileBytes(const uint8_t *head, size_t headSize, uint64_t fileSize,
                                    int format);

    bool SaveBmp(FILE *file) const;
    bool SaveTga(FILE *file) const;
    bool SaveJpeg(FILE *file) const;
    bool SavePng(FILE *file) const;

    int width_;
    int height_;
    int bpp_;
    bool hasAlpha_;
    uint8_t *bits_;
};

#endif
