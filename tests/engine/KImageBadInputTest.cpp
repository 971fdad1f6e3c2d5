// Damaged and hostile files of every format: each decodes to a known result
// (nothing, or the size its header gives with what could be read) and never
// ends the process, overruns a buffer or overflows a size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "KImage.h"
#include "KImageTestFiles.h"

using namespace kimagetest;

namespace {

// Takes its argument by value, so the file passed in stays whole and one base file can serve many
// cases. A size above the current one would pad with zeros instead of cutting, so callers keep it
// below the file's length.
Bytes Cut(Bytes b, size_t size) {
    b.resize(size);
    return b;
}

// Works on its own copy, so patches nest: Patch16(Patch16(tga, 12, w), 14, h) changes both sides
// of a TGA and leaves tga as it was.
Bytes Patch16(Bytes b, size_t at, uint32_t v) {
    Put16(b, at, v);
    return b;
}

Bytes Patch32(Bytes b, size_t at, uint32_t v) {
    Put32(b, at, v);
    return b;
}

// PNG stores lengths, sizes and CRCs with the high byte first, unlike the BMP, TGA and GIF fields
// that Put16 and Put32 patch. 0x01020304 becomes the bytes 1, 2, 3, 4. It overwrites in place, so
// b must already hold at + 4 bytes.
void PutBig32(Bytes &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// ---------------------------------------------------------------- BMP

BmpOptions BmpOpt(int bitCount) {
    BmpOptions o;
    o.bitCount = bitCount;
    return o;
}

// The static local matters: Cases() stores checks that hold a reference to this picture and run
// long after Cases() has returned.
const Picture &BmpPicture() {
    static const Picture p = Gradient(8, 6, false);
    return p;
}

Bytes Bmp24() {
    return BmpFile(BmpPicture(), BmpOpt(24));
}

// Changes only the width and height fields and keeps the pixel data of the 8 x 6 picture, so a
// large size claims far more data than the file has. A negative side is stored as its two's
// complement. 65536 x 65536 is 2^32 pixels, which wraps to 0 in 32-bit arithmetic, and 8192 x 8193
// has both sides under 16384, so it has to fail on its total size.
Bytes BmpSized(int32_t width, int32_t height) {
    return Patch32(Patch32(Bmp24(), 18, static_cast<uint32_t>(width)), 22,
                   static_cast<uint32_t>(height));
}

// An 8-bit file with a two-entry palette whose first pixel uses index 200.
Bytes BmpIndexOutOfRange() {
    std::vector<KImageColor> pal = {Rgba(255, 0, 0), Rgba(0, 255, 0)};
    Bytes b = BmpFile(FromPalette(4, 2, pal), BmpOpt(8), pal);
    // Bytes 10 to 13 of a BMP header hold the offset of the pixels. The two low bytes are enough
    // for a file this small.
    uint32_t off = b[10] | (b[11] << 8);
    b[off] = 200; // bottom row, first pixel
    return b;
}

// ---------------------------------------------------------------- TGA

TgaOptions TgaOpt(int type, int depth) {
    TgaOptions o;
    o.type = type;
    o.depth = depth;
    return o;
}

Bytes Tga24() {
    return TgaFile(BmpPicture(), TgaOpt(2, 24));
}

// 4 x 2 RLE file: one run packet of 128 pixels, far more than the image.
Bytes TgaRunPastEnd() {
    Bytes b = Cut(TgaFile(Picture(4, 2), TgaOpt(10, 24)), 18 + 3);
    // 0xFF is a run packet: the high bit is set and the count is 0x7F + 1 = 128, while the image
    // has 8 pixels. The colour bytes are stored blue, green, red, so 10, 20, 30 is expected back
    // as Rgba(30, 20, 10).
    b.insert(b.end(), {0xFF, 10, 20, 30});
    b.insert(b.end(), {0x7F, 1, 2, 3}); // a raw packet of 128 with one pixel of data
    return b;
}

// The cut at 18 + 3 drops the packets TgaFile wrote and keeps what stands before them, so the
// packet added here is the whole of the image data. Its first pixel is complete and its second has
// two bytes of three.
Bytes TgaRawPacketCut() {
    Bytes b = Cut(TgaFile(Picture(4, 2), TgaOpt(10, 24)), 18 + 3);
    b.insert(b.end(), {0x7F, 10, 20, 30, 40, 50}); // 128 raw pixels announced, 1.67 given
    return b;
}

Bytes TgaMappedOutOfRange() {
    std::vector<KImageColor> pal = {Rgba(1, 2, 3), Rgba(4, 5, 6), Rgba(7, 8, 9), Rgba(9, 9, 9)};
    TgaOptions o = TgaOpt(1, 8);
    // The map's four entries answer to indexes 10 to 13, so an index can be wrong on either side:
    // 250 lies above the range and 3 below it. Using 3 without the offset check would reach in
    // front of the map.
    o.mapFirst = 10;
    Bytes b = TgaFile(FromPalette(4, 2, pal), o, pal);
    // The pixels follow the 18-byte header, three more bytes and the map of four 3-byte entries,
    // at offset 33.
    size_t pixels = 18 + 3 + 4 * 3;
    b[pixels] = 250;   // beyond the map
    b[pixels + 1] = 3; // below the first entry
    return b;
}

// ---------------------------------------------------------------- GIF

std::vector<KImageColor> GifPalette() {
    return {Rgba(10, 20, 30), Rgba(200, 100, 50), Rgba(0, 0, 255), Rgba(255, 255, 0)};
}

Bytes Gif() {
    // The first index is 0 and the run goes 0, 1, 2, 0, 1, 3. The check of the cut file relies on
    // that first 0.
    std::vector<uint8_t> idx;
    for (int i = 0; i < 24 * 20; ++i)
        idx.push_back(static_cast<uint8_t>((i * 7 / 5) % 4));
    return GifFile(idx, 24, 20, GifPalette(), GifOptions());
}

// Offset of the image descriptor in Gif(): header, table, the application
// extension of GifFile.
const size_t kGifImage = 13 + 12 + 19;

Bytes GifCodes(const std::vector<int> &codes, int minCodeSize = 2,
               std::vector<KImageColor> palette = GifPalette()) {
    // Each code is written minCodeSize + 1 bits wide, 3 by default, and the width never grows.
    // Lists therefore hold codes below 8: 0 to 3 are colours, 4 is clear, 5 is end, and 6 and 7
    // are the first two strings the decoder defines.
    std::vector<int> bits(codes.size(), minCodeSize + 1);
    return GifWithCodes(4, 2, palette, minCodeSize, codes, bits);
}

// ---------------------------------------------------------------- JPEG

Bytes Jpeg() {
    // Red rises with x, green with y and blue stays at 100, so the expected colour of a pixel can
    // be worked out: at x = 40 red is 200. The largest values, 47 * 5 = 235 and 63 * 4 = 252,
    // still fit a byte.
    Bytes samples;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 48; ++x)
            samples.insert(samples.end(),
                           {static_cast<uint8_t>(x * 5), static_cast<uint8_t>(y * 4), 100});
    return JpegFile(48, 64, 3, JCS_RGB, samples, false, 90);
}

// Returns the offset of the marker's 0xFF byte. The search starts after the two SOI bytes, so 0
// can stand for not found.
size_t JpegMarker(const Bytes &b, uint8_t marker) {
    for (size_t i = 2; i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == marker)
            return i;
    return 0;
}

// From the 0xFF of the frame header, two marker bytes, two length bytes and one precision byte
// come first, so the height is at 5 and the width at 7, high byte first. Both are 16-bit fields.
// 65500 is the largest side libjpeg accepts by itself, so that case has to be turned down by the
// kit's own limit.
Bytes JpegSized(uint32_t width, uint32_t height) {
    Bytes b = Jpeg();
    size_t sof = JpegMarker(b, 0xC0);
    b[sof + 5] = static_cast<uint8_t>(height >> 8);
    b[sof + 6] = static_cast<uint8_t>(height);
    b[sof + 7] = static_cast<uint8_t>(width >> 8);
    b[sof + 8] = static_cast<uint8_t>(width);
    return b;
}

// Damage starts 40 bytes after the scan marker and stops 10 bytes before the end, so the headers
// and the end marker stay intact. The size is still readable, which is why the case expects 48 x
// 64 and leaves the pixels unchecked.
Bytes JpegScanCorrupt() {
    Bytes b = Jpeg();
    size_t sos = JpegMarker(b, 0xDA);
    for (size_t i = sos + 40; i < b.size() - 10; i += 37)
        b[i] = static_cast<uint8_t>(i * 13);
    return b;
}

Bytes Garbage(size_t n) {
    Bytes b;
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    uint32_t seed = 99;
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        b.push_back(static_cast<uint8_t>(seed >> 24));
    }
    // The SOI marker gets the data past a signature check, so the noise behind it is what has to
    // be refused. n must be at least 2.
    b[0] = 0xFF;
    b[1] = 0xD8;
    return b;
}

// ---------------------------------------------------------------- PNG

Bytes Png(int width = 8, int height = 64) {
    PngLayout s;
    s.width = width;
    s.height = height;
    s.colorType = PNG_COLOR_TYPE_RGB;
    uint32_t seed = 1;
    for (int y = 0; y < height; ++y) {
        Bytes row;
        for (int i = 0; i < width * 3; ++i) {
            seed = seed * 1664525u + 1013904223u; // noise: the image data stays large
            row.push_back(static_cast<uint8_t>(seed >> 24));
        }
        s.rows.push_back(row);
    }
    return PngFile(s);
}

// chunk is the offset of the chunk's length field. The CRC covers the type and the data but not
// the length, and follows the data. For IHDR at 8 with length 13 it covers 17 bytes from 12 and is
// written at 29. Without this step libpng would report the CRC, and the patched field would never
// be tested.
void FixCrc(Bytes &b, size_t chunk) {
    uint32_t length = (b[chunk] << 24) | (b[chunk + 1] << 16) | (b[chunk + 2] << 8) | b[chunk + 3];
    uint32_t crc = crc32(0, &b[chunk + 4], length + 4);
    PutBig32(b, chunk + 8 + length, crc);
}

// The IHDR chunk starts at 8: length, "IHDR", width, height, depth, type.
Bytes PngIhdr(uint32_t width, uint32_t height, int depth = 8, int colorType = 2) {
    Bytes b = Png();
    PutBig32(b, 16, width);
    PutBig32(b, 20, height);
    b[24] = static_cast<uint8_t>(depth);
    b[25] = static_cast<uint8_t>(colorType);
    // Comes after the last patch, since the CRC covers all the fields changed above.
    FixCrc(b, 8);
    return b;
}

// Returns the offset of the first IDAT chunk's length field, four bytes before its name, which is
// the position FixCrc expects. 0 means there is none, as no chunk starts inside the signature.
size_t PngIdat(const Bytes &b) {
    for (size_t i = 8; i + 8 < b.size(); ++i)
        if (memcmp(&b[i + 4], "IDAT", 4) == 0)
            return i;
    return 0;
}

Bytes PngZlibCorrupt() {
    Bytes b = Png();
    size_t idat = PngIdat(b);
    // The chunk's data starts 8 bytes in, after length and type, and opens with the two-byte zlib
    // header. With the CRC mended below, the failure comes from inflating, before a single row is
    // decoded.
    b[idat + 8] = 0x00; // compression method 0 is not deflate
    b[idat + 9] = 0x00;
    FixCrc(b, idat);
    return b;
}

// libpng reads image data in pieces of 8 KB: the file must be larger than
// that for a cut to leave whole rows.
Bytes PngLarge() {
    return Png(64, 256);
}

Bytes PngIdatCut() {
    Bytes b = PngLarge();
    // Cuts halfway between the first IDAT chunk and the end of the file. The picture is 64 * 3 *
    // 256 = 49,152 bytes of noise that hardly compresses, so about 24 KB remain: several pieces of
    // 8 KB, hence many whole rows, but not all of them.
    return Cut(b, PngIdat(b) + (b.size() - PngIdat(b)) / 2);
}

// ---------------------------------------------------------------- table

struct BadCase {
    const char *name;
    int format;
    Bytes data;
    int width; // expected result
    int height;
    // Looks at pixels once the size has matched; nullptr when the size is all there is to check.
    std::function<void(const KImage &)> check;
};

// What the checks expect wherever the file gives no usable colour: pixels the data never reaches
// and indexes outside a palette or map.
const KImageColor kOpaqueBlack = {0, 0, 0, 255};

// Builds one good file per format and derives the damaged ones from copies. The lambdas called on
// the spot may capture the local files by reference, because they run while the table is being
// built. The stored checks run later and must not refer to a local object.
std::vector<BadCase> Cases() {
    Bytes bmp = Bmp24(), tga = Tga24(), gif = Gif(), jpg = Jpeg(), png = Png();
    // The BMP cases patch these header offsets: 10 pixel offset, 14 size of the info header, 28
    // bits per pixel, 30 compression, 46 colours used.
    uint32_t bmpPixels = bmp[10] | (bmp[11] << 8);
    // Bound to the static picture, so the checks that capture it stay valid after this function
    // returns.
    const Picture &ref = BmpPicture();
    return {
        // Any format: nothing to decode, or the wrong decoder.
        {"bmp_empty", K_IMAGE_BMP, {}, 0, 0, nullptr},
        {"gif_empty", K_IMAGE_GIF, {}, 0, 0, nullptr},
        {"jpg_empty", K_IMAGE_JPG, {}, 0, 0, nullptr},
        {"png_empty", K_IMAGE_PNG, {}, 0, 0, nullptr},
        {"tga_empty", K_IMAGE_TGA, {}, 0, 0, nullptr},
        {"format_0", 0, bmp, 0, 0, nullptr},
        {"format_5", 5, bmp, 0, 0, nullptr},
        {"format_minus_1", -1, bmp, 0, 0, nullptr},
        {"png_as_bmp", K_IMAGE_BMP, png, 0, 0, nullptr},
        {"bmp_as_png", K_IMAGE_PNG, bmp, 0, 0, nullptr},
        {"bmp_as_jpg", K_IMAGE_JPG, bmp, 0, 0, nullptr},
        {"jpg_as_gif", K_IMAGE_GIF, jpg, 0, 0, nullptr},
        {"gif_as_tga", K_IMAGE_TGA, gif, 0, 0, nullptr},

        // BMP
        {"bmp_header_cut", K_IMAGE_BMP, Cut(bmp, 30), 0, 0, nullptr},
        {"bmp_no_pixels", K_IMAGE_BMP, Cut(bmp, bmpPixels), 0, 0, nullptr},
        {"bmp_pixels_cut", K_IMAGE_BMP, Cut(bmp, bmpPixels + 24 * 3 + 5), 8, 6,
         [&ref](const KImage &i) {
             // A Picture counts rows from the top and KImage from the bottom, so row y of the
             // image is row 5 - y of the picture. The cut leaves three rows of 24 bytes and 5
             // bytes of the fourth: one pixel and two thirds of the next.
             EXPECT_EQ(ref.At(0, 5), i.GetPixelColor(0, 0)); // first row in the file
             EXPECT_EQ(ref.At(0, 2), i.GetPixelColor(0, 3)); // fourth row: one whole pixel
             EXPECT_EQ(kOpaqueBlack, i.GetPixelColor(1, 3));
             EXPECT_EQ(kOpaqueBlack, i.GetPixelColor(7, 5));
         }},
        {"bmp_65535_square", K_IMAGE_BMP, BmpSized(65535, 65535), 0, 0, nullptr},
        {"bmp_width_zero", K_IMAGE_BMP, BmpSized(0, 6), 0, 0, nullptr},
        {"bmp_height_zero", K_IMAGE_BMP, BmpSized(8, 0), 0, 0, nullptr},
        {"bmp_width_negative", K_IMAGE_BMP, BmpSized(-8, 6), 0, 0, nullptr},
        {"bmp_height_most_negative", K_IMAGE_BMP, BmpSized(8, INT32_MIN), 0, 0, nullptr},
        {"bmp_side_over_limit", K_IMAGE_BMP, BmpSized(16385, 1), 0, 0, nullptr},
        {"bmp_side_at_limit", K_IMAGE_BMP, BmpSized(16384, 1), 16384, 1, nullptr},
        {"bmp_buffer_over_limit", K_IMAGE_BMP, BmpSized(8192, 8193), 0, 0, nullptr},
        {"bmp_4g_pixels", K_IMAGE_BMP, BmpSized(65536, 65536), 0, 0, nullptr},
        {"bmp_bitcount_7", K_IMAGE_BMP, Patch16(bmp, 28, 7), 0, 0, nullptr},
        {"bmp_rle8", K_IMAGE_BMP, Patch32(Patch16(bmp, 28, 8), 30, 1), 0, 0, nullptr},
        {"bmp_bitfields_24bit", K_IMAGE_BMP, Patch32(bmp, 30, 3), 0, 0, nullptr},
        {"bmp_header_size_77", K_IMAGE_BMP, Patch32(bmp, 14, 77), 0, 0, nullptr},
        {"bmp_offset_past_end", K_IMAGE_BMP, Patch32(bmp, 10, 0xFFFFFFF0u), 0, 0, nullptr},
        {"bmp_index_out_of_range", K_IMAGE_BMP, BmpIndexOutOfRange(), 4, 2,
         [](const KImage &i) {
             EXPECT_EQ(kOpaqueBlack, i.GetPixelColor(0, 0));
             // The neighbour still has its palette colour: a bad index spoils its own pixel and
             // decoding goes on.
             EXPECT_EQ(Rgba(255, 0, 0), i.GetPixelColor(1, 0));
         }},
        {"bmp_colours_used_huge", K_IMAGE_BMP, Patch32(BmpIndexOutOfRange(), 46, 0xFFFFFFFFu), 4, 2,
         nullptr},
        {"bmp_bad_signature", K_IMAGE_BMP, Patch16(bmp, 0, 0x5858), 0, 0, nullptr},

        // TGA
        {"tga_header_cut", K_IMAGE_TGA, Cut(tga, 17), 0, 0, nullptr},
        {"tga_no_pixels", K_IMAGE_TGA, Cut(tga, 18 + 3), 0, 0, nullptr},
        {"tga_65535_square", K_IMAGE_TGA, Patch16(Patch16(tga, 12, 65535), 14, 65535), 0, 0,
         nullptr},
        {"tga_width_zero", K_IMAGE_TGA, Patch16(tga, 12, 0), 0, 0, nullptr},
        {"tga_height_zero", K_IMAGE_TGA, Patch16(tga, 14, 0), 0, 0, nullptr},
        {"tga_pixels_cut", K_IMAGE_TGA, Cut(tga, 18 + 3 + 24 * 2 + 4), 8, 6,
         [&ref](const KImage &i) {
             // Two rows of 24 bytes and 4 bytes of the third are left. Image row 1 is picture row
             // 4, the second row in the file.
             EXPECT_EQ(ref.At(7, 4), i.GetPixelColor(7, 1));
             EXPECT_EQ(ref.At(0, 3), i.GetPixelColor(0, 2)); // last whole pixel
             EXPECT_EQ(kOpaqueBlack, i.GetPixelColor(1, 2));
         }},
        {"tga_rle_run_past_end", K_IMAGE_TGA, TgaRunPastEnd(), 4, 2,
         [](const KImage &i) {
             EXPECT_EQ(Rgba(30, 20, 10), i.GetPixelColor(0, 0));
             // The last of the 8 pixels has the run's colour, so the run was clipped at the end of
             // the image and the raw packet behind it changed nothing.
             EXPECT_EQ(Rgba(30, 20, 10), i.GetPixelColor(3, 1));
         }},
        {"tga_rle_raw_packet_cut", K_IMAGE_TGA, TgaRawPacketCut(), 4, 2,
         [](const KImage &i) {
             EXPECT_EQ(Rgba(30, 20, 10), i.GetPixelColor(0, 0));
             // The two bytes left for this pixel are not used to make up part of a colour.
             EXPECT_EQ(kOpaqueBlack, i.GetPixelColor(1, 0));
         }},
        {"tga_mapped_index_out_of_range", K_IMAGE_TGA, TgaMappedOutOfRange(), 4, 2,
         [](const KImage &i) {
             EXPECT_EQ(kOpaqueBlack, i.GetPixelColor(0, 0));
             EXPECT_EQ(kOpaqueBlack, i.GetPixelColor(1, 0));
         }},
        {"tga_colour_map_cut", K_IMAGE_TGA, Cut(TgaMappedOutOfRange(), 18 + 3 + 5), 0, 0, nullptr},
        {"tga_type_5", K_IMAGE_TGA,
         [&tga] {
             Bytes b = tga;
             // Byte 2 is the image type, and TGA defines no type 5.
             b[2] = 5;
             return b;
         }(),
         0, 0, nullptr},
        {"tga_depth_12", K_IMAGE_TGA,
         [&tga] {
             Bytes b = tga;
             // Byte 16 is the number of bits per pixel.
             b[16] = 12;
             return b;
         }(),
         0, 0, nullptr},
        {"tga_mapped_without_map", K_IMAGE_TGA,
         [&tga] {
             Bytes b = tga;
             // Type 1 takes its colours from a map, and the depth is set to 8 so that it suits a
             // mapped image. The map fields keep the values of the true-colour file, so the absent
             // map is the reason to refuse.
             b[2] = 1;
             b[16] = 8;
             return b;
         }(),
         0, 0, nullptr},
        {"tga_map_entry_bits_9", K_IMAGE_TGA,
         [] {
             Bytes b = TgaMappedOutOfRange();
             // Byte 7 is the size of a map entry in bits; TGA uses 15, 16, 24 or 32.
             b[7] = 9;
             return b;
         }(),
         0, 0, nullptr},

        // GIF
        {"gif_header_cut", K_IMAGE_GIF, Cut(gif, 10), 0, 0, nullptr},
        {"gif_table_cut", K_IMAGE_GIF, Cut(gif, 20), 0, 0, nullptr},
        {"gif_bad_signature", K_IMAGE_GIF,
         [&gif] {
             Bytes b = gif;
             // Makes the version read GIF88a, while the only ones that exist are GIF87a and
             // GIF89a.
             b[4] = '8';
             return b;
         }(),
         0, 0, nullptr},
        {"gif_no_image", K_IMAGE_GIF,
         [&gif] {
             // Keeps the header, the colour table and the extension, then ends the file properly
             // with the trailer byte. The structure is valid but holds no picture.
             Bytes b = Cut(gif, kGifImage);
             b.push_back(0x3B);
             return b;
         }(),
         0, 0, nullptr},
        {"gif_extension_cut", K_IMAGE_GIF, Cut(gif, kGifImage - 10), 0, 0, nullptr},
        {"gif_descriptor_cut", K_IMAGE_GIF, Cut(gif, kGifImage + 5), 0, 0, nullptr},
        {"gif_screen_65535", K_IMAGE_GIF, Patch16(Patch16(gif, 6, 65535), 8, 65535), 0, 0, nullptr},
        {"gif_frame_65535_on_small_screen", K_IMAGE_GIF,
         Patch16(Patch16(gif, kGifImage + 5, 65535), kGifImage + 7, 65535), 24, 20, nullptr},
        {"gif_frame_zero", K_IMAGE_GIF, Patch16(gif, kGifImage + 5, 0), 0, 0, nullptr},
        {"gif_min_code_size_12", K_IMAGE_GIF,
         [&gif] {
             Bytes b = gif;
             // The image descriptor is 10 bytes and no local table follows it, so the next byte is
             // the minimum code size. With 12 the first code would be 13 bits wide, past the
             // 12-bit limit of GIF's LZW.
             b[kGifImage + 10] = 12;
             return b;
         }(),
         0, 0, nullptr},
        {"gif_min_code_size_0", K_IMAGE_GIF,
         [&gif] {
             Bytes b = gif;
             b[kGifImage + 10] = 0;
             return b;
         }(),
         0, 0, nullptr},
        {"gif_data_cut", K_IMAGE_GIF, Cut(gif, gif.size() / 2), 24, 20,
         [](const KImage &i) {
             EXPECT_EQ(GifPalette()[0], i.GetPixelColor(0, 19)); // first pixel of the frame
             EXPECT_EQ(GifPalette()[0], i.GetPixelColor(23, 0)); // never reached: background
         }},
        {"gif_code_out_of_range", K_IMAGE_GIF, GifCodes({4, 1, 7, 2, 2, 2}), 4, 2,
         [](const KImage &i) {
             // After clear and 1 the next code to be defined is 6, so 7 names nothing. One pixel
             // has been decoded by then, which is enough for the image to be kept. In the case
             // after this one the very first code is bad, no pixel exists and the result is empty.
             EXPECT_EQ(GifPalette()[1], i.GetPixelColor(0, 1));
             EXPECT_EQ(GifPalette()[0], i.GetPixelColor(1, 1)); // decoding stopped
         }},
        {"gif_first_code_not_a_byte", K_IMAGE_GIF, GifCodes({4, 6, 1, 1}), 0, 0, nullptr},
        {"gif_index_beyond_table", K_IMAGE_GIF,
         GifCodes({4, 3, 1, 5}, 2, {Rgba(1, 1, 1), Rgba(9, 9, 9)}), 4, 2,
         [](const KImage &i) {
             // The table has two colours, but a minimum code size of 2 allows indexes up to 3. The
             // first pixel uses 3 and turns black, the second uses 1 and has its colour.
             EXPECT_EQ(kOpaqueBlack, i.GetPixelColor(0, 1));
             EXPECT_EQ(Rgba(9, 9, 9), i.GetPixelColor(1, 1));
         }},
        {"gif_without_clear_code", K_IMAGE_GIF, GifCodes({1, 2, 6, 5}), 4, 2,
         [](const KImage &i) {
             // 1, 2, then code 6 = "1 2" just defined, so 1 2 1 2.
             EXPECT_EQ(GifPalette()[2], i.GetPixelColor(3, 1));
         }},
        {"gif_too_much_data", K_IMAGE_GIF, GifCodes({4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), 4, 2,
         nullptr},

        // JPEG
        {"jpg_soi_only", K_IMAGE_JPG, Cut(jpg, 2), 0, 0, nullptr},
        {"jpg_header_cut", K_IMAGE_JPG, Cut(jpg, 100), 0, 0, nullptr},
        {"jpg_garbage", K_IMAGE_JPG, Garbage(300), 0, 0, nullptr},
        {"jpg_scan_cut", K_IMAGE_JPG, Cut(jpg, (JpegMarker(jpg, 0xDA) + jpg.size()) / 2), 48, 64,
         [](const KImage &i) {
             // Row 63 is the top row, the first one in the file, so it lies well before the cut.
             // The source has red 40 * 5 = 200 and blue 100 there, and the margin of 12 allows for
             // lossy compression.
             KImageColor top = i.GetPixelColor(40, 63);
             EXPECT_NEAR(200, top.red, 12);
             EXPECT_NEAR(100, top.blue, 12);
         }},
        {"jpg_scan_corrupt", K_IMAGE_JPG, JpegScanCorrupt(), 48, 64, nullptr},
        {"jpg_65500_square", K_IMAGE_JPG, JpegSized(65500, 65500), 0, 0, nullptr},
        {"jpg_width_zero", K_IMAGE_JPG, JpegSized(0, 64), 0, 0, nullptr},
        {"jpg_side_over_limit", K_IMAGE_JPG, JpegSized(16385, 8), 0, 0, nullptr},

        // PNG
        {"png_signature_only", K_IMAGE_PNG, Cut(png, 8), 0, 0, nullptr},
        {"png_ihdr_cut", K_IMAGE_PNG, Cut(png, 20), 0, 0, nullptr},
        {"png_ihdr_crc_wrong", K_IMAGE_PNG,
         [&png] {
             Bytes b = png;
             // Offset 29 is the first byte of the IHDR chunk's CRC: 8 for the signature, 4 length,
             // 4 type and 13 data bytes come before it. XOR with a nonzero value always changes
             // it.
             b[29] ^= 0x55;
             return b;
         }(),
         0, 0, nullptr},
        {"png_65535_square", K_IMAGE_PNG, PngIhdr(65535, 65535), 0, 0, nullptr},
        {"png_width_zero", K_IMAGE_PNG, PngIhdr(0, 64), 0, 0, nullptr},
        {"png_side_over_limit", K_IMAGE_PNG, PngIhdr(16385, 1), 0, 0, nullptr},
        {"png_rgb_depth_4", K_IMAGE_PNG, PngIhdr(8, 64, 4, 2), 0, 0, nullptr},
        {"png_zlib_corrupt", K_IMAGE_PNG, PngZlibCorrupt(), 0, 0, nullptr},
        {"png_idat_cut", K_IMAGE_PNG, PngIdatCut(), 64, 256,
         [](const KImage &i) {
             // The whole file, decoded by the same code, supplies the expected colour, so the
             // check does not have to repeat the noise generator.
             KImage whole = Decode(PngLarge(), K_IMAGE_PNG);
             EXPECT_EQ(whole.GetPixelColor(5, 255), i.GetPixelColor(5, 255)); // top row
             EXPECT_EQ(kOpaqueBlack, i.GetPixelColor(5, 0));                  // never read
         }},
        {"png_no_iend", K_IMAGE_PNG, Cut(png, png.size() - 12), 8, 64, nullptr},
    };
}

class KImageBadInputTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(KImageBadInputTest, DecodesToAKnownResult) {
    const BadCase &c = GetParam();
    // An empty vector's data() may or may not be null, so the empty cases pass nullptr explicitly
    // to be the same everywhere.
    KImage image(c.data.empty() ? nullptr : c.data.data(), c.data.size(), c.format);
    EXPECT_EQ(c.width, image.GetWidth());
    EXPECT_EQ(c.height, image.GetHeight());
    // Width 0 marks a failed decode, which must leave nothing behind: no buffer, no depth, no
    // alpha flag.
    if (c.width == 0) {
        EXPECT_EQ(nullptr, image.GetBits());
        EXPECT_EQ(0, image.GetBpp());
        EXPECT_FALSE(image.HasAlpha());
    }
    // The EXPECTs above do not stop the test, so the size is compared again here. Otherwise a
    // check could ask for pixels outside an image that came out too small.
    if (c.check && image.GetWidth() == c.width && image.GetHeight() == c.height)
        c.check(image);
}

INSTANTIATE_TEST_SUITE_P(Files, KImageBadInputTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<BadCase> &info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- libpng's memory

// Every block libpng asks for while a test decodes, through the kit's hook.
size_t g_largestRequest = 0;
// Lets a test show that the hook was used at all. Without it, a hook that is never called would
// leave g_largestRequest at 0 and pass any upper limit.
size_t g_requests = 0;

// The request is recorded before malloc runs, so one that fails still counts. The memory comes
// from plain malloc because the fixture pairs this function with free.
void *CountingAllocate(size_t bytes) {
    g_largestRequest = bytes > g_largestRequest ? bytes : g_largestRequest;
    ++g_requests;
    return malloc(bytes);
}

// A chunk after IHDR, with its CRC: the data given, the length as claimed.
Bytes PngWithChunk(const char *type, const std::string &data, uint32_t claimedLength,
                   bool endAfterHeader) {
    Bytes png = Png();
    Bytes chunk(8);
    // The claimed length goes into the header whatever the size of data. For a file meant to
    // decode, the two must be equal.
    PutBig32(chunk, 0, claimedLength);
    memcpy(&chunk[4], type, 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // With endAfterHeader the file stops after the given data, with no CRC and no image behind it.
    if (endAfterHeader) {
        chunk.resize(8 + data.size());
    } else {
        Bytes crc(4);
        // The CRC runs over the type and then the data, the first result being the start value of
        // the second call.
        PutBig32(crc, 0,
                 crc32(crc32(0, &chunk[4], 4), (const Bytes::value_type *)data.data(),
                       static_cast<uInt>(data.size())));
        chunk.insert(chunk.end(), crc.begin(), crc.end());
    }
    // The signature is 8 bytes and the IHDR chunk 25: 4 length, 4 type, 13 data, 4 CRC. The new
    // chunk goes in front of the image data, where libpng meets it while reading the header and
    // where iCCP has to stand.
    const size_t afterIhdr = 8 + 25;
    Bytes b(png.begin(), png.begin() + afterIhdr);
    b.insert(b.end(), chunk.begin(), chunk.end());
    if (!endAfterHeader)
        b.insert(b.end(), png.begin() + afterIhdr, png.end());
    return b;
}

struct ChunkCase {
    const char *name;
    Bytes data;
    int width; // expected result
    // Upper limit in bytes for any single request libpng makes during the decode.
    size_t largestAllowed;
};

// Routes libpng's memory through the counter for one test. The counters are globals, so they are
// reset before each test or an earlier maximum would be carried over.
class KImagePngMemory : public ::testing::Test {
protected:
    void SetUp() override {
        g_largestRequest = 0;
        g_requests = 0;
        KImage::SetPngMemory(CountingAllocate, free);
    }
    // The hook is shared by all of KImage, so it is taken out again and later tests do not run
    // through the counter.
    void TearDown() override { KImage::SetPngMemory(nullptr, nullptr); }
};

class KImagePngMemoryTest : public KImagePngMemory,
                            public ::testing::WithParamInterface<ChunkCase> {};

// A chunk's length drives libpng's allocation for it: a claim past the kit's
// 256 MB cap fails the file before anything near that size is asked for.
TEST_P(KImagePngMemoryTest, ChunkLengthsCannotMakeLibpngAllocateMoreThanTheCaps) {
    const ChunkCase &c = GetParam();
    KImage image(c.data.data(), c.data.size(), K_IMAGE_PNG);
    EXPECT_EQ(c.width, image.GetWidth());
    EXPECT_GT(g_requests, 0u); // libpng's memory did come through the hook
    EXPECT_LE(g_largestRequest, c.largestAllowed);
}

// 1 MB: enough for the ordinary decode of the 8 x 64 picture, and far below the 64 MB and 2 GB
// that the chunks claim.
const size_t kSmall = 1 << 20;

// zlib's stream of start, then zero bytes up to count in all: about 1,000
// times smaller.
std::string DeflatedZeros(size_t count, const std::string &start = std::string()) {
    z_stream z;
    // Zeroed allocator fields make zlib use its own allocation functions; deflateInit reads them,
    // so they must be set before it.
    memset(&z, 0, sizeof z);
    deflateInit(&z, 9);
    std::string zeros(64 * 1024, '\0'), out, block(64 * 1024, '\0');
    std::string first = start;
    // start must not be longer than count, or this unsigned subtraction wraps.
    size_t left = count - start.size();
    int flush = Z_NO_FLUSH;
    if (!first.empty()) {
        z.next_in = reinterpret_cast<Bytef *>(&first[0]);
        z.avail_in = static_cast<uInt>(first.size());
    }
    do {
        // New input is supplied only when the last is used up. 64 MB goes through as 1,024 blocks
        // of the same 64 KB of zeros. Once the last block is handed over, flush stays at Z_FINISH,
        // as zlib requires until the stream is complete.
        if (z.avail_in == 0 && flush == Z_NO_FLUSH) {
            size_t n = left < zeros.size() ? left : zeros.size();
            z.next_in = reinterpret_cast<Bytef *>(&zeros[0]);
            z.avail_in = static_cast<uInt>(n);
            left -= n;
            flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        }
        z.next_out = reinterpret_cast<Bytef *>(&block[0]);
        z.avail_out = static_cast<uInt>(block.size());
        deflate(&z, flush);
        // Takes just the part of the block that deflate filled. The loop ends when Z_FINISH leaves
        // output space unused, which means that nothing is pending.
        out.append(block, 0, block.size() - z.avail_out);
    } while (!(flush == Z_FINISH && z.avail_out != 0));
    deflateEnd(&z);
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, KImagePngMemoryTest,
    ::testing::Values(
        // 44 bytes: signature, IHDR, and a tEXt header claiming 2 GB.
        ChunkCase{"text_claims_2_gb", PngWithChunk("tEXt", "abc", 2000000000u, true), 0, kSmall},
        ChunkCase{"text_claims_just_past_the_cap",
                  PngWithChunk("tEXt", "ab", 256u * 1024 * 1024 + 1, true), 0, kSmall},
        ChunkCase{"itxt_claims_2_gb", PngWithChunk("iTXt", "ab", 2000000000u, true), 0, kSmall},
        ChunkCase{"ztxt_claims_2_gb", PngWithChunk("zTXt", "ab", 2000000000u, true), 0, kSmall},
        ChunkCase{"iccp_claims_2_gb", PngWithChunk("iCCP", "ab", 2000000000u, true), 0, kSmall},
        ChunkCase{"unknown_claims_2_gb", PngWithChunk("zzZz", "ab", 2000000000u, true), 0, kSmall},
        // A real comment still decodes, and costs what it holds.
        ChunkCase{"text_comment",
                  PngWithChunk("tEXt", std::string("Comment\0hello", 13), 13, false), 8, kSmall}),
    [](const ::testing::TestParamInfo<ChunkCase> &info) { return std::string(info.param.name); });

// The header of a colour profile of that many bytes, for an RGB picture,
// as libpng checks it before it sizes the profile's buffer.
std::string ProfileHeader(uint32_t bytes) {
    // 128 header bytes and a 4-byte tag count, which stays 0.
    Bytes h(132, 0);
    PutBig32(h, 0, bytes);
    memcpy(&h[12], "mntrRGB XYZ ", 12); // device class, colour space, connection space
    memcpy(&h[36], "acsp", 4);
    // Signed fixed-point numbers with 16 fraction bits: 0xF6D6 / 65536 is 0.9642, 0x10000 is 1.0
    // and 0xD32D / 65536 is 0.8249.
    PutBig32(h, 68, 0xF6D6); // the D50 illuminant
    PutBig32(h, 72, 0x10000);
    PutBig32(h, 76, 0xD32D);
    return std::string(h.begin(), h.end()); // no tags
}

// Compressed text and a compressed colour profile of 64 MB each in a 64 KB
// chunk, and a dozen of them: chunks the picture does not need are not read
// at all, however much their contents would inflate to.
TEST_F(KImagePngMemory, CompressedChunksAreNeverInflated) {
    const std::string zeros = DeflatedZeros(64u << 20);
    // The lengths are passed explicitly because the literals contain zero bytes. Here they are a
    // 7-letter keyword, its terminator and compression method 0, 9 bytes in all.
    const std::string zTxt = std::string("Comment\0\0", 9) + zeros;
    // After the keyword and its terminator come the compression flag 1, method 0, an empty
    // language tag and an empty translated keyword: 12 bytes.
    const std::string iTxt = std::string("Comment\0\1\0\0\0", 12) + zeros;
    const std::string iCcp =
        std::string("Profile\0\0", 9) + DeflatedZeros(64u << 20, ProfileHeader(64u << 20));
    for (const auto &chunk : {std::make_pair("zTXt", zTxt), std::make_pair("iTXt", iTxt),
                              std::make_pair("iCCP", iCcp)}) {
        Bytes one = PngWithChunk(chunk.first, chunk.second,
                                 static_cast<uint32_t>(chunk.second.size()), false);
        // The same chunk eleven times more, just after the first.
        const size_t at = 8 + 25, length = 12 + chunk.second.size();
        // Puts together everything up to the end of IHDR, twelve copies of the chunk, and the rest
        // of the file. A chunk takes 12 bytes besides its data: length, type and CRC.
        Bytes many(one.begin(), one.begin() + at);
        for (int i = 0; i < 12; ++i)
            many.insert(many.end(), one.begin() + at, one.begin() + at + length);
        many.insert(many.end(), one.begin() + at + length, one.end());
        for (const Bytes *file : {&one, &many}) {
            // Reset for each file, since the value is a running maximum and one large request
            // would fail the files after it as well.
            g_largestRequest = 0;
            KImage image(file->data(), file->size(), K_IMAGE_PNG);
            // The picture must still decode, so refusing the whole file does not count as a pass.
            EXPECT_EQ(8, image.GetWidth()) << chunk.first;
            EXPECT_LE(g_largestRequest, kSmall) << chunk.first;
        }
    }
}

// The size is not zero, so a decoder that looked at the size alone would read through the null
// pointer. The result must be an empty image for each format number tried.
TEST(KImageBadInput, NullDataWithASize) {
    for (int format : {1, 2, 3, 4, 7}) {
        KImage image(nullptr, 1000, format);
        EXPECT_EQ(0, image.GetWidth()) << format;
    }
}

} // namespace
