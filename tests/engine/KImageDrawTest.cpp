// Drawing a kit image into a GDI memory device context holding a DIB
// section, read back from the DIB's bits and with GetPixel.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "KImage.h"
#include "KImageTestFiles.h"

using namespace kimagetest;

namespace {

// The target is larger than the 5 by 3 picture, leaving a border to check, and smaller than the 20
// by 12 one, which forces clipping.
const int kDibWidth = 9;
const int kDibHeight = 7;

// A memory DC with a top-down DIB section of the given depth selected.
class MemoryDc {
public:
    // If the DIB section cannot be created, dib_ stays null and nothing is selected or filled.
    // Tests must check ok() before calling At, which reads through bits_.
    explicit MemoryDc(int bitCount) : bitCount_(bitCount) {
        dc_ = CreateCompatibleDC(nullptr);
        BITMAPINFO info;
        memset(&info, 0, sizeof(info));
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = kDibWidth;
        // A negative height makes the DIB top-down, so row 0 starts at bits_ and At needs no flip.
        info.bmiHeader.biHeight = -kDibHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = static_cast<WORD>(bitCount);
        info.bmiHeader.biCompression = BI_RGB; // 16 bits: 5-5-5
        dib_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        if (dib_) {
            old_ = SelectObject(dc_, dib_);
            // DIB rows are padded to 4 bytes: 9 pixels of 16 bits take 18 bytes and get a stride
            // of 20, while 32 bits give 36.
            stride_ = ((kDibWidth * bitCount + 31) / 32) * 4;
            // A known fill lets the tests tell pixels that were drawn from those left alone.
            memset(bits_, 0x42, static_cast<size_t>(stride_) * kDibHeight);
        }
    }
    // GDI does not delete a bitmap properly while it is selected into a DC, so the old object goes
    // back first, then the DIB is deleted, then the DC.
    ~MemoryDc() {
        if (dib_) {
            SelectObject(dc_, old_);
            DeleteObject(dib_);
        }
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    bool ok() const { return dc_ && dib_; }

    // Red, green, blue of the DIB pixel, y from the top.
    KImageColor At(int x, int y) const {
        // GDI may batch drawing calls; without the flush the memory could be read before the
        // drawing has reached it.
        GdiFlush();
        const uint8_t *row = static_cast<const uint8_t *>(bits_) + y * stride_;
        if (bitCount_ == 32)
            return Rgba(row[x * 4 + 2], row[x * 4 + 1], row[x * 4], 255);
        uint32_t v = row[x * 2] | (row[x * 2 + 1] << 8);
        // Repeating the top bits in the low ones spreads 0..31 over 0..255: 31 gives 248 | 7 = 255
        // and 16 gives 128 | 4 = 132.
        auto expand = [](uint32_t c) { return static_cast<int>((c << 3) | (c >> 2)); };
        return Rgba(expand((v >> 10) & 31), expand((v >> 5) & 31), expand(v & 31), 255);
    }

private:
    int bitCount_;
    HDC dc_ = nullptr;
    HBITMAP dib_ = nullptr;
    HGDIOBJ old_ = nullptr;
    // Memory that belongs to dib_: it goes away with DeleteObject and must not be freed
    // separately.
    void *bits_ = nullptr;
    int stride_ = 0;
};

// Alpha is left out, since At reports a fixed 255 for whatever the DIB holds.
bool Near(const KImageColor &a, const KImageColor &b, int tolerance) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

class KImageDrawTest : public ::testing::TestWithParam<int> {};

TEST_P(KImageDrawTest, DrawsTheWholeImageAtTheOrigin) {
    int bitCount = GetParam();
    // At 5 bits a channel may lose its low three bits, so 7 can become 0; 8 allows for that.
    int tolerance = bitCount == 32 ? 0 : 8;
    MemoryDc target(bitCount);
    ASSERT_TRUE(target.ok());
    // Taken before drawing, from a corner the picture does not reach, so it holds the fill as this
    // depth shows it.
    KImageColor untouched = target.At(kDibWidth - 1, kDibHeight - 1);

    // An odd-width 24-bit file: rows padded in the file, not in the kit.
    Picture p = Gradient(5, 3, false);
    BmpOptions o;
    KImage image = Decode(BmpFile(p, o), K_IMAGE_BMP);
    ASSERT_EQ(5, image.GetWidth());
    ASSERT_TRUE(image.Draw(target.dc()));

    // The loop covers the whole target, so a draw that spills past 5 by 3 fails as well as a wrong
    // pixel.
    for (int y = 0; y < kDibHeight; ++y) {
        for (int x = 0; x < kDibWidth; ++x) {
            KImageColor want = (x < 5 && y < 3) ? p.At(x, y) : untouched;
            EXPECT_TRUE(Near(want, target.At(x, y), tolerance))
                << "(" << x << ", " << y << "): " << target.At(x, y) << ", expected " << want;
        }
    }
    // GDI's own reading of the memory DC agrees: the picture's top row is row 0.
    COLORREF c = GetPixel(target.dc(), 4, 0);
    EXPECT_TRUE(Near(p.At(4, 0), Rgba(GetRValue(c), GetGValue(c), GetBValue(c)), tolerance));
}

INSTANTIATE_TEST_SUITE_P(Depths, KImageDrawTest, ::testing::Values(32, 16),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "bits" + std::to_string(info.param);
                         });

TEST(KImageDraw, ImageLargerThanTheTargetIsClippedByGdi) {
    MemoryDc target(32);
    ASSERT_TRUE(target.ok());
    Picture p = Gradient(20, 12, false);
    KImage image = Decode(BmpFile(p, BmpOptions()), K_IMAGE_BMP);
    ASSERT_TRUE(image.Draw(target.dc()));
    // The last visible pixel must be the same pixel of the source. Scaling to fit would put
    // another one here, and aligning the bottom edges would start the target at source row 5.
    EXPECT_EQ(p.At(8, 6), target.At(8, 6));
    EXPECT_EQ(p.At(0, 0), target.At(0, 0));
}

TEST(KImageDraw, NothingToDraw) {
    MemoryDc target(32);
    ASSERT_TRUE(target.ok());
    KImage empty;
    EXPECT_FALSE(empty.Draw(target.dc()));
    EXPECT_EQ(Rgba(0x42, 0x42, 0x42), target.At(0, 0));

    Bytes a(16, 9);
    KImage image;
    ASSERT_TRUE(image.CreateFromArray(a.data(), 2, 2, 32, 8, true));
    // The image itself is valid here, 2 by 2 pixels of 4 bytes, so the refusal comes from the null
    // DC.
    EXPECT_FALSE(image.Draw(nullptr));
}

} // namespace
