// KImage: PNG through libpng. Decodes every colour type and depth to 8-bit
// BGRA (palette and tRNS expanded, 16-bit samples scaled, no gamma
// correction); encodes RGB, or RGBA for images with alpha. libpng's default
// error handler prints; ours jumps back silently, and reads past the end of
// the buffer are errors, so a damaged file only fails its decode. Reading
// keeps to the kit's caps: sides of kMaxSide, chunks and every block libpng
// allocates of kMaxBytes; chunks the picture does not need are skipped.
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

#include "KImage.h"
// png.h declares setjmp through <setjmp.h> itself.
#include <png.h>

namespace {

struct PngSource {
    const uint8_t *data;
    size_t size;
    size_t pos;
    KImage::Reader *reader; // read from instead of data when set
    // Rows whose pixels are in the image (every pass's rows counted); read
    // after a jump out of libpng.
    volatile int rowsRead;
};

void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, png_size_t count) {
    PngSource *source = static_cast<PngSource *>(png_get_io_ptr(png));
    if (source->reader) {
        while (count > 0) {
            const size_t got = source->reader->Read(out, count);
            if (got == 0)
                png_error(png, "truncated");
            out += got;
            count -= got;
        }
        return;
    }
    if (count > source->size - source->pos)
        png_error(png, "truncated");
    memcpy(out, source->data + source->pos, count);
    source->pos += count;
}

// libpng runs a read transform on a row once the row's data is whole, and
// copies the row into the image right after it. What can fail after that
// (the CRC of the last IDAT, the end of a file cut there) is read before the
// row call returns, so the count of rows read is kept here, not after it.
void CountRow(png_structp png, png_row_infop, png_bytep) {
    PngSource *source = static_cast<PngSource *>(png_get_user_transform_ptr(png));
    source->rowsRead = source->rowsRead + 1;
}

void PngWrite(png_structp png, png_bytep data, png_size_t count) {
    FILE *file = static_cast<FILE *>(png_get_io_ptr(png));
    if (fwrite(data, 1, count, file) != count)
        png_error(png, "write failed");
}

void PngFlush(png_structp) {}

void *(*g_pngAllocate)(size_t) = malloc;
void (*g_pngRelease)(void *) = free;

// libpng sizes a chunk's buffer from the length the file claims and, past its
// limit, only warns (a benign error): no block larger than the kit's own pixel
// buffer is handed out, so such a file fails instead.
png_voidp PngMalloc(png_structp, png_alloc_size_t bytes) {
    if (bytes > KImage::kMaxBytes)
        return nullptr;
    return g_pngAllocate(bytes);
}

void PngFree(png_structp, png_voidp block) {
    g_pngRelease(block);
}

} // namespace

// Locals that change after setjmp and are read after the jump are volatile.
bool KImage::DecodePng(const uint8_t *d, size_t size, Reader *reader) {
    uint8_t signature[8];
    if (reader) {
        size_t got = 0, n = 0;
        while (got < 8 && (n = reader->Read(signature + got, 8 - got)) != 0)
            got += n;
        if (got < 8 || png_sig_cmp(signature, 0, 8) != 0)
            return false;
    } else if (size < 8 || png_sig_cmp(d, 0, 8) != 0) {
        return false;
    }
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning,
                                               nullptr, PngMalloc, PngFree);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source = {d, size, 0, reader, 0};
    png_bytep *volatile rows = nullptr;
    volatile bool alpha = false;
    volatile bool zeroed = true;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        delete[] rows;
        int rowsRead = source.rowsRead;
        if (rowsRead == 0 || !bits_)
            return false;
        if (!zeroed) // the rows never reached, counted from the bottom
            memset(bits_, 0, static_cast<size_t>(height_ - rowsRead) * width_ * 4u);
        // Rows never reached stay black: transparent with alpha, else opaque.
        if (alpha) {
            hasAlpha_ = true;
        } else {
            FinishAlpha(false);
        }
        return true;
    }
    png_set_read_fn(png, &source, PngRead);
    if (reader)
        png_set_sig_bytes(png, 8); // read and checked above
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(png, kMaxBytes);
    // Only IHDR, PLTE, tRNS and IDAT make the picture. Every other chunk is
    // passed over unread: compressed text or a profile of a few kilobytes
    // would otherwise inflate to hundreds of megabytes, and be kept.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);

    png_uint_32 width, height;
    int depth, colorType;
    int interlace;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    // Rows are written whole, top to bottom, in one pass unless interlaced;
    // an interlaced pass fills its own pixels into what earlier passes left.
    zeroed = interlace != PNG_INTERLACE_NONE;
    if (width == 0 || height == 0 || width > static_cast<png_uint_32>(kMaxSide) ||
        height > static_cast<png_uint_32>(kMaxSide) ||
        !Allocate(static_cast<int>(width), static_cast<int>(height), zeroed)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    bool tRNS = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || tRNS;
    bool oneSample = !(colorType & PNG_COLOR_MASK_COLOR) || colorType == PNG_COLOR_TYPE_PALETTE;
    bpp_ = alpha ? 32 : oneSample ? 8 : 24;
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (tRNS)
        png_set_tRNS_to_alpha(png);
    if (depth == 16)
        png_set_scale_16(png);
    if (!(colorType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    if (!alpha)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    int passes = png_set_interlace_handling(png);
    png_set_read_user_transform_fn(png, CountRow);
    png_set_user_transform_info(png, &source, 0, 0); // depth and channels unchanged
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width_) * 4u) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    rows = new (std::nothrow) png_bytep[static_cast<size_t>(height_)];
    if (!rows) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    for (int y = 0; y < height_; ++y)
        rows[y] = Row(height_ - 1 - y);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height_; ++y)
            png_read_row(png, rows[y], nullptr);
    }
    // The chunks after the image are not read: damage there loses nothing.
    png_destroy_read_struct(&png, &info, nullptr);
    delete[] rows;
    hasAlpha_ = alpha;
    return true;
}

void KImage::SetPngMemory(void *(*allocate)(size_t), void (*release)(void *)) {
    g_pngAllocate = allocate ? allocate : malloc;
    g_pngRelease = release ? release : free;
}

bool KImage::SavePng(FILE *file) const {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, file, PngWrite, PngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width_), static_cast<png_uint_32>(height_), 8,
                 hasAlpha_ ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    if (!hasAlpha_)
        png_set_filler(png, 0, PNG_FILLER_AFTER); // drops the fourth byte
    for (int y = height_ - 1; y >= 0; --y)
        png_write_row(png, Row(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
