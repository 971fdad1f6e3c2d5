// KImage: JPEG through libjpeg-turbo. Decodes grey, YCbCr/RGB and CMYK/YCCK
// files to BGRA; encodes at quality 90 with libjpeg's default settings.
// libjpeg's error manager ends the process on a fatal error; ours jumps back
// here instead and prints nothing, so a damaged file only fails its decode.
#include <csetjmp>
#include <cstring>
#include <new>

#include "KImage.h"
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
// After jpeglib.h: the warning a source gives at a file's end.
#include <jerror.h>

namespace {

struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void JpegErrorExit(j_common_ptr info) {
    longjmp(reinterpret_cast<JpegError *>(info->err)->jump, 1);
}

void JpegOutputMessage(j_common_ptr) {}

// Each scan of a multi-scan file is a walk over every block of the
// components it names, data or none, all inside jpeg_start_decompress.
// libjpeg calls the monitor between steps of that walk; the kit counts the
// scans and their blocks there and, past either limit, ends the decode
// through the error manager before the next scan is walked.
struct JpegScanLimit {
    jpeg_progress_mgr manager;
    int scan;
    uint64_t blocks;
    bool refused;
};

void CountScans(j_common_ptr info) {
    if (!info->is_decompressor)
        return;
    j_decompress_ptr decompress = reinterpret_cast<j_decompress_ptr>(info);
    JpegScanLimit *limit = reinterpret_cast<JpegScanLimit *>(info->progress);
    if (decompress->input_scan_number == limit->scan)
        return;
    limit->scan = decompress->input_scan_number;
    for (int i = 0; i < decompress->comps_in_scan; ++i) {
        const jpeg_component_info *c = decompress->cur_comp_info[i];
        limit->blocks += static_cast<uint64_t>(c->width_in_blocks) * c->height_in_blocks;
    }
    if (limit->scan > KImage::kMaxJpegScans || limit->blocks > KImage::kMaxJpegScanBlocks) {
        limit->refused = true;
        info->err->error_exit(info);
    }
}

// A file read as libjpeg asks for it, a buffer at a time. At the file's end
// it does as libjpeg's own sources do: a warning and an end marker, so a cut
// file keeps the rows it has.
struct JpegReaderSource {
    jpeg_source_mgr manager;
    KImage::Reader *reader;
    JOCTET buffer[16384];
};

void StartReading(j_decompress_ptr) {}

boolean FillFromReader(j_decompress_ptr info) {
    JpegReaderSource *source = reinterpret_cast<JpegReaderSource *>(info->src);
    size_t got = source->reader->Read(source->buffer, sizeof source->buffer);
    if (got == 0) {
        WARNMS(info, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        got = 2;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = got;
    return TRUE;
}

void SkipFromReader(j_decompress_ptr info, long count) {
    jpeg_source_mgr *source = info->src;
    if (count <= 0)
        return;
    while (static_cast<size_t>(count) > source->bytes_in_buffer) {
        count -= static_cast<long>(source->bytes_in_buffer);
        FillFromReader(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}

void StopReading(j_decompress_ptr) {}

void InstallReader(j_decompress_ptr info, JpegReaderSource *source, KImage::Reader *reader) {
    source->reader = reader;
    source->manager.init_source = StartReading;
    source->manager.fill_input_buffer = FillFromReader;
    source->manager.skip_input_data = SkipFromReader;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = StopReading;
    source->manager.bytes_in_buffer = 0;
    source->manager.next_input_byte = nullptr;
    info->src = &source->manager;
}

void InstallErrorManager(JpegError *error) {
    jpeg_std_error(&error->manager);
    error->manager.error_exit = JpegErrorExit;
    error->manager.output_message = JpegOutputMessage;
}

// libjpeg-turbo writes every pixel it outputs, alpha 255 included (BGRA
// output, or the CMYK conversion below), so the pixel memory starts
// unwritten and only rows the decode never reached are filled.

// CMYK row (as libjpeg gives it) to BGRA. Adobe's writers store the inks
// inverted, so there the values already are 255 - ink.
void CmykToBgra(const uint8_t *cmyk, uint8_t *bgra, int width, bool inverted) {
    for (int x = 0; x < width; ++x, cmyk += 4, bgra += 4) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        bgra[0] = static_cast<uint8_t>(y * k / 255);
        bgra[1] = static_cast<uint8_t>(m * k / 255);
        bgra[2] = static_cast<uint8_t>(c * k / 255);
        bgra[3] = 255;
    }
}

} // namespace

// Locals that change after setjmp and are read after the jump are volatile.
bool KImage::DecodeJpeg(const uint8_t *d, size_t size, Reader *reader) {
    if (size > static_cast<unsigned long>(-1))
        return false; // jpeg_mem_src takes an unsigned long
    jpeg_decompress_struct info;
    JpegError error;
    info.err = &error.manager;
    InstallErrorManager(&error);
    JpegScanLimit scanLimit;
    memset(&scanLimit, 0, sizeof scanLimit);
    scanLimit.manager.progress_monitor = CountScans;
    uint8_t *volatile cmykRow = nullptr;
    volatile int rowsDone = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        delete[] cmykRow;
        if (scanLimit.refused || rowsDone == 0 || !bits_)
            return false;
        FillOpaqueBlack(height_ - rowsDone); // the rows never reached
        return true;
    }
    jpeg_create_decompress(&info);
    info.progress = &scanLimit.manager;
    JpegReaderSource readerSource;
    if (reader)
        InstallReader(&info, &readerSource, reader);
    else
        jpeg_mem_src(&info, d, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);

    bool cmyk = false;
    int bpp = 24;
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        bpp = 8;
        info.out_color_space = JCS_EXT_BGRA;
        break;
    case JCS_YCbCr:
    case JCS_RGB:
        info.out_color_space = JCS_EXT_BGRA;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        info.out_color_space = JCS_CMYK;
        cmyk = true;
        break;
    default:
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxSide ||
        info.image_height > kMaxSide ||
        !Allocate(static_cast<int>(info.image_width), static_cast<int>(info.image_height), false)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // libjpeg's own memory, the whole-picture coefficient buffers of a
    // multi-scan file above all, comes on top of the pixels: the two together
    // keep to kMaxJpegDecodeBytes. Past it, libjpeg has no backing store and
    // fails in jpeg_start_decompress before the buffers are had.
    info.mem->max_memory_to_use = static_cast<long>(
        kMaxJpegDecodeBytes - static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4u);
    bpp_ = bpp;
    jpeg_start_decompress(&info);
    if (info.output_width != static_cast<JDIMENSION>(width_) ||
        info.output_height != static_cast<JDIMENSION>(height_) || info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (cmyk) {
        cmykRow = new (std::nothrow) uint8_t[static_cast<size_t>(width_) * 4u];
        if (!cmykRow) {
            jpeg_destroy_decompress(&info);
            return false;
        }
    }
    while (info.output_scanline < info.output_height) {
        uint8_t *dst = Row(height_ - 1 - static_cast<int>(info.output_scanline));
        JSAMPROW row = cmyk ? cmykRow : dst;
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            break;
        if (cmyk)
            CmykToBgra(cmykRow, dst, width_, info.saw_Adobe_marker != 0);
        rowsDone = rowsDone + 1;
    }
    FillOpaqueBlack(height_ - rowsDone);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    delete[] cmykRow;
    return rowsDone > 0;
}

bool KImage::SaveJpeg(FILE *file) const {
    jpeg_compress_struct info;
    JpegError error;
    info.err = &error.manager;
    InstallErrorManager(&error);
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width_);
    info.image_height = static_cast<JDIMENSION>(height_);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRA; // the fourth byte is ignored
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = Row(height_ - 1 - static_cast<int>(info.next_scanline));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info); // reports a failed write through the error manager
    jpeg_destroy_compress(&info);
    return true;
}
