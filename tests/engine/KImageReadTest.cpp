// The kit's decode from a reader: the same picture as from memory, and no
// more of the file read than the picture needs, counted by the reader.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <algorithm>
#include <cstring>

#include "KImage.h"
#include "KImageTestFiles.h"

using namespace kimagetest;

namespace {

// A file of length bytes: the picture's bytes, then zeros. Counts what it
// gives.
class PaddedReader : public KImage::Reader {
public:
    PaddedReader(const Bytes &picture, uint64_t length) : picture_(picture), length_(length) {}
    size_t Read(void *buffer, size_t count) override {
        const uint64_t left = length_ - given_;
        if (count > left)
            count = static_cast<size_t>(left);
        uint8_t *out = static_cast<uint8_t *>(buffer);
        for (size_t i = 0; i < count; ++i)
            out[i] = given_ + i < picture_.size() ? picture_[given_ + i] : 0;
        given_ += count;
        return count;
    }
    uint64_t given() const { return given_; }

private:
    const Bytes &picture_;
    uint64_t length_;
    uint64_t given_ = 0;
};

Picture Flat(int w, int h) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.At(x, y) = Rgba(x * 255 / w, y * 255 / h, 100);
    return p;
}

Bytes Samples(const Picture &p) {
    Bytes samples;
    for (const KImageColor &c : p.pixels)
        samples.insert(samples.end(), {c.red, c.green, c.blue});
    return samples;
}

struct ReadCase {
    const char *name;
    int format;
    Bytes file;
};

std::vector<ReadCase> ReadCases() {
    const Picture p = Flat(40, 30);
    PngLayout png;
    png.width = p.width;
    png.height = p.height;
    png.colorType = 2;
    for (int y = 0; y < p.height; ++y) {
        Bytes row;
        for (int x = 0; x < p.width; ++x)
            row.insert(row.end(), {p.At(x, y).red, p.At(x, y).green, p.At(x, y).blue});
        png.rows.push_back(row);
    }
    TgaOptions rle;
    rle.type = 10;
    JpegCoding progressive;
    progressive.progressive = true;
    const Bytes samples = Samples(p);
    return {
        {"bmp", K_IMAGE_BMP, BmpFile(p, BmpOptions())},
        {"tga", K_IMAGE_TGA, TgaFile(p, TgaOptions())},
        {"tga_rle", K_IMAGE_TGA, TgaFile(p, rle)},
        {"gif", K_IMAGE_GIF,
         GifFile(Bytes(static_cast<size_t>(p.width) * p.height, 1), p.width, p.height,
                 {Rgba(0, 0, 0), Rgba(200, 100, 50)}, GifOptions())},
        {"png", K_IMAGE_PNG, PngFile(png)},
        {"jpeg", K_IMAGE_JPG, JpegFile(p.width, p.height, 3, JCS_RGB, samples, false, 95)},
        {"jpeg_progressive", K_IMAGE_JPG,
         JpegFromRows(p.width, p.height, 3, JCS_RGB, progressive,
                      [&](int y, uint8_t *row) {
                          memcpy(row, &samples[static_cast<size_t>(y) * p.width * 3],
                                 static_cast<size_t>(p.width) * 3);
                      })},
    };
}

class KImageReadTest : public ::testing::TestWithParam<ReadCase> {};

// Padded with 64 MiB of zeros, the file decodes as from memory and is read
// no further than the picture's own bytes and the decoder's last buffer.
TEST_P(KImageReadTest, DecodesAsFromMemoryAndStopsAtThePicture) {
    const ReadCase &c = GetParam();
    const KImage fromMemory(c.file.data(), c.file.size(), c.format);
    ASSERT_EQ(40, fromMemory.GetWidth());
    const uint64_t length = c.file.size() + (64u << 20);
    PaddedReader reader(c.file, length);
    const KImage read(reader, length, c.format);
    ASSERT_EQ(fromMemory.GetWidth(), read.GetWidth());
    ASSERT_EQ(fromMemory.GetHeight(), read.GetHeight());
    EXPECT_EQ(0, memcmp(fromMemory.GetBits(), read.GetBits(), 40 * 30 * 4));
    EXPECT_EQ(fromMemory.HasAlpha(), read.HasAlpha());
    EXPECT_EQ(fromMemory.GetBpp(), read.GetBpp());
    // BMP and TGA read what the header's size needs; GIF 1 MiB for its
    // extensions and 2 bytes a screen pixel; JPEG and PNG one buffer past
    // the picture.
    const uint64_t most =
        c.format == K_IMAGE_GIF ? (1u << 20) + 2 * 40 * 30 : c.file.size() + 16384;
    EXPECT_LE(reader.given(), most);
}

// The file cut anywhere decodes as the same bytes from memory do.
TEST_P(KImageReadTest, ACutFileDecodesAsFromMemory) {
    const ReadCase &c = GetParam();
    for (size_t keep : {size_t(10), c.file.size() / 2, c.file.size() - 1}) {
        const Bytes cut(c.file.begin(), c.file.begin() + keep);
        const KImage fromMemory(cut.data(), cut.size(), c.format);
        PaddedReader reader(cut, cut.size());
        const KImage read(reader, cut.size(), c.format);
        ASSERT_EQ(fromMemory.GetWidth(), read.GetWidth()) << keep;
        ASSERT_EQ(fromMemory.GetHeight(), read.GetHeight()) << keep;
        if (read.GetBits()) {
            EXPECT_EQ(0, memcmp(fromMemory.GetBits(), read.GetBits(),
                                static_cast<size_t>(read.GetWidth()) * read.GetHeight() * 4))
                << keep;
        }
    }
}

// Past the largest file its format allows, nothing is read.
TEST_P(KImageReadTest, AFileLargerThanAnyPictureIsNotRead) {
    const ReadCase &c = GetParam();
    const uint64_t length = KImage::MaxFileBytes(c.format) + 1;
    PaddedReader reader(c.file, length);
    const KImage read(reader, length, c.format);
    EXPECT_EQ(0, read.GetWidth());
    EXPECT_EQ(0u, reader.given());
}

INSTANTIATE_TEST_SUITE_P(Formats, KImageReadTest, ::testing::ValuesIn(ReadCases()),
                         [](const ::testing::TestParamInfo<ReadCase> &info) {
                             return std::string(info.param.name);
                         });

// Some writers leave the GIF's screen, or one side of it, empty: the frame's
// size then stands for it, from a file as from memory.
TEST(KImageRead, AGifScreenWithAnEmptySideDecodesAsFromMemory) {
    const Bytes gif =
        GifFile(Bytes(40 * 30, 1), 40, 30, {Rgba(0, 0, 0), Rgba(200, 100, 50)}, GifOptions());
    for (int emptied : {6, 8, -1}) { // the width, the height, both
        Bytes file = gif;
        for (int at : emptied < 0 ? std::vector<int>{6, 8} : std::vector<int>{emptied}) {
            file[at] = 0;
            file[at + 1] = 0;
        }
        const KImage fromMemory(file.data(), file.size(), K_IMAGE_GIF);
        ASSERT_EQ(40, fromMemory.GetWidth()) << emptied;
        PaddedReader reader(file, file.size());
        const KImage read(reader, file.size(), K_IMAGE_GIF);
        ASSERT_EQ(40, read.GetWidth()) << emptied;
        ASSERT_EQ(30, read.GetHeight()) << emptied;
        EXPECT_EQ(0, memcmp(fromMemory.GetBits(), read.GetBits(), 40 * 30 * 4)) << emptied;
    }
}

// The bounds the README states, in bytes.
TEST(KImageRead, LargestFiles) {
    EXPECT_EQ(257ull << 20, KImage::MaxFileBytes(K_IMAGE_BMP));
    EXPECT_EQ(321ull << 20, KImage::MaxFileBytes(K_IMAGE_TGA));
    EXPECT_EQ(129ull << 20, KImage::MaxFileBytes(K_IMAGE_GIF));
    EXPECT_EQ(520ull << 20, KImage::MaxFileBytes(K_IMAGE_PNG));
    EXPECT_EQ(872939520ull + (1 << 20), KImage::MaxFileBytes(K_IMAGE_JPG));
    EXPECT_EQ(0u, KImage::MaxFileBytes(K_IMAGE_NONE));
}

// A JPEG 20000 pixels wide, padded to a panorama's size: its header is
// read, and no more than a buffer of what follows.
TEST(KImageRead, APanoramaPastTheSideLimitIsRefusedFromItsHeader) {
    const Bytes samples(20000 * 3, 128);
    const Bytes file = JpegFile(20000, 1, 3, JCS_RGB, samples, false, 95);
    PaddedReader reader(file, 200u << 20);
    const KImage read(reader, 200u << 20, K_IMAGE_JPG);
    EXPECT_EQ(0, read.GetWidth());
    EXPECT_LE(reader.given(), 16384u);
}

} // namespace
