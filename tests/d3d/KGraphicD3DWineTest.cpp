// Direct3D pictures drawn for real under Wine (DirectDraw 7 / Direct3D 7 on
// wined3d) in an 800 x 600 window, read back from the locked back buffer:
// where blits land with the default and with zero pixel offsets, the zoom
// that keeps its top-left corner, 1 x 1 textures, the 16-bit formats, keyed
// surfaces with their fast copies and clipping, screen grabs at the screen's
// own size, pixel arrays, copies from the back buffer and the restore.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "D3DTestPictures.h"
#include "KGraphicD3D.h"
#include "KRenderWindowD3D.h"

using d3dtest::Gradient;
using d3dtest::Pixels;
using d3dtest::Probe;
using d3dtest::Rgba;

namespace {

// Signed channels, so that At can return -1 for a position outside the frame and Near can subtract
// two colours without wrapping.
struct Colour {
    int r, g, b;
};

// Shifts the masked bits down to bit 0 and scales them by the mask's own maximum, rounding down.
// With mask 0x7C00 the shift is 10 and the maximum 31, so a stored 25 gives 25 * 255 / 31 = 205.
// This lets 16-bit and 32-bit surfaces be compared on one 0 to 255 scale.
int Channel(uint32_t pixel, DWORD mask) {
    // A format without this channel has a zero mask, and the search for its lowest set bit below
    // would not end.
    if (!mask)
        return 0;
    int shift = 0;
    while (!(mask >> shift & 1))
        ++shift;
    const uint32_t max = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

// A copy of a locked surface, rows from the top, as 8-bit channels.
class Frame {
public:
    // Copies the whole surface out under one lock, so later checks need no lock and still see this
    // picture after the surface is drawn on again. Returns false and leaves the frame as it was
    // when the surface is null or cannot be locked.
    bool Read(IDirectDrawSurface7 *surface) {
        DDSURFACEDESC2 desc;
        memset(&desc, 0, sizeof desc);
        // DirectDraw checks the structure's size, so it must be set before Lock.
        desc.dwSize = sizeof desc;
        if (!surface ||
            FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) {
            return false;
        }
        width = static_cast<int>(desc.dwWidth);
        height = static_cast<int>(desc.dwHeight);
        const DDPIXELFORMAT &f = desc.ddpfPixelFormat;
        const int bytes = static_cast<int>(f.dwRGBBitCount / 8);
        pixels.assign(static_cast<size_t>(width) * height, Colour{0, 0, 0});
        // Pixels count as opaque unless the format carries alpha, which overwrites this in the
        // loop.
        alpha.assign(pixels.size(), 255);
        for (int y = 0; y < height; ++y) {
            // Rows are stepped by the pitch, which may be larger than width * bytes because of
            // padding at the end of a row.
            const uint8_t *row = static_cast<const uint8_t *>(desc.lpSurface) +
                                 static_cast<ptrdiff_t>(y) * desc.lPitch;
            for (int x = 0; x < width; ++x) {
                // Pixels are put together byte by byte, lowest byte first, so one loop reads 2, 3
                // and 4 byte formats: bytes 0x34, 0x12 give 0x1234.
                uint32_t value = 0;
                for (int i = 0; i < bytes; ++i)
                    value |= static_cast<uint32_t>(row[x * bytes + i]) << (8 * i);
                const size_t at = static_cast<size_t>(y) * width + x;
                pixels[at] = {Channel(value, f.dwRBitMask), Channel(value, f.dwGBitMask),
                              Channel(value, f.dwBBitMask)};
                // The alpha mask has a meaning just when the format sets this flag.
                if (f.dwFlags & DDPF_ALPHAPIXELS)
                    alpha[at] = Channel(value, f.dwRGBAlphaBitMask);
            }
        }
        // The lock must end before the surface is drawn to or copied from again.
        surface->Unlock(nullptr);
        return true;
    }
    // Outside the frame each channel is -1, a value Channel does not return, so an exact
    // comparison tells a missing pixel from a black one.
    Colour At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return {-1, -1, -1};
        return pixels[static_cast<size_t>(y) * width + x];
    }
    // There is no range check here, unlike At: the position must lie inside the frame.
    int AlphaAt(int x, int y) const { return alpha[static_cast<size_t>(y) * width + x]; }
    // Bounds of every pixel that is not black (right and bottom exclusive).
    RECT Lit() const {
        // Starts inside out, so the first lit pixel sets all four sides. An all-black 800 x 600
        // frame keeps (800, 600)-(0, 0), which is how a test recognises that nothing was drawn.
        RECT box = {width, height, 0, 0};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Colour c = At(x, y);
                if (c.r || c.g || c.b) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    // One past the pixel: a single lit pixel at (10, 20) gives (10, 20)-(11, 21),
                    // so right minus left is the width.
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
            }
        }
        return box;
    }

    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;
    std::vector<int> alpha;
};

::testing::AssertionResult Near(Colour actual, Colour expected, int tolerance) {
    // The tolerance is inclusive and applies to each channel by itself: with 2, a red of 90
    // accepts 88 to 92. It absorbs rounding in blending and in the reduced colour formats; plain
    // copies are compared with 0.
    if (abs(actual.r - expected.r) > tolerance || abs(actual.g - expected.g) > tolerance ||
        abs(actual.b - expected.b) > tolerance) {
        return ::testing::AssertionFailure()
               << "(" << actual.r << ", " << actual.g << ", " << actual.b << ") instead of ("
               << expected.r << ", " << expected.g << ", " << expected.b << ")";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult IsBox(const RECT &box, LONG left, LONG top, LONG right, LONG bottom) {
    if (box.left != left || box.top != top || box.right != right || box.bottom != bottom) {
        return ::testing::AssertionFailure()
               << "lit (" << box.left << ", " << box.top << ")-(" << box.right << ", " << box.bottom
               << ") instead of (" << left << ", " << top << ")-(" << right << ", " << bottom
               << ")";
    }
    return ::testing::AssertionSuccess();
}

// Drops the alpha, so this gives the expected result for opaque drawing; blended expectations are
// worked out in the tests.
Colour Of(const Rgba &c) {
    return {c.r, c.g, c.b};
}

// Takes the free address space in blocks of 128 MiB, then gives two back,
// so that small allocations still succeed and no large one does.
class AddressSpaceTaken {
public:
    // Reserves address space without committing memory, until no free run of 128 MiB is left. This
    // is meant for a 32-bit process; the test using it skips 64-bit builds before it gets here.
    AddressSpaceTaken() {
        const size_t block = 128u << 20;
        while (void *p = VirtualAlloc(nullptr, block, MEM_RESERVE, PAGE_NOACCESS))
            blocks_.push_back(p);
        // The two returned blocks total 256 MiB. Even if they touch each other and the smaller
        // gaps beside them, the free run stays under 640 MiB, short of the 1 GiB the test must
        // deny.
        for (int i = 0; i < 2 && !blocks_.empty(); ++i) {
            VirtualFree(blocks_.back(), 0, MEM_RELEASE);
            blocks_.pop_back();
        }
    }
    ~AddressSpaceTaken() { Release(); }
    // May be called early and again by the destructor: the list is emptied, so no block is freed
    // twice.
    void Release() {
        for (void *p : blocks_)
            VirtualFree(p, 0, MEM_RELEASE);
        blocks_.clear();
    }

private:
    std::vector<void *> blocks_;
};

// All tests share one window, since making a device for each would be slow and is not what they
// check. The texel offsets and the back buffer are therefore shared state too, and SetUp resets
// both before each test.
class PictureWineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        window = new KRenderWindowD3D(false);
        // On failure the pointer goes back to null, so SetUp fails each test with a message
        // instead of using a window that was not made.
        if (!window->Create(800, 600, -1, true, "Direct3D picture tests")) {
            delete window;
            window = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete window;
        window = nullptr;
        // The offsets are static and outlive the window, so they are put back for other suites in
        // the same process.
        KGraphicD3D::SetTexelOffsets(0, 0, -0.5f, -0.5f);
    }
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the bodies may use the
        // window and device unchecked.
        ASSERT_NE(window, nullptr) << "no Direct3D window";
        ASSERT_NE(KGraphicD3D::device, nullptr);
        KGraphicD3D::SetTexelOffsets(0, 0, -0.5f, -0.5f);
        Clear();
    }
    // The checks on lit bounds depend on a black start: a leftover pixel from an earlier draw
    // would widen the box.
    void Clear() {
        window->SetClearColor(0, 0, 0, 1);
        window->SetView(0, 0, 0, 1, true);
    }
    // EXPECT is used because ASSERT needs a function returning void. After a failed read the frame
    // is 0 x 0, so At gives -1 everywhere.
    Frame Read() {
        Frame frame;
        EXPECT_TRUE(frame.Read(KGraphicD3D::backBuffer));
        return frame;
    }
    std::string Write(const std::string &name, int format, const Pixels &pixels, bool withAlpha) {
        const std::string path = folder.Path(name);
        EXPECT_TRUE(d3dtest::WritePicture(path, format, pixels, withAlpha)) << path;
        return path;
    }
    // A 4 x 4 picture of distinct, bright colours.
    static Pixels Bright() {
        // Red grows by column and green by row, so a shifted or mirrored copy shows up. Pixel (3,
        // 3) is (240, 240, 100), and blue does not fall below that 100, so each pixel counts as
        // lit and Lit finds the exact rectangle.
        Pixels p(4, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                p.At(x, y) =
                    Rgba{static_cast<uint8_t>(60 + x * 60), static_cast<uint8_t>(60 + y * 60),
                         static_cast<uint8_t>(250 - x * 20 - y * 30), 255};
        return p;
    }

    // Static because GoogleTest makes a new fixture object for each test, while the window has to
    // last for the whole suite.
    static KRenderWindowD3D *window;
    d3dtest::TempFolder folder;
};

KRenderWindowD3D *PictureWineTest::window = nullptr;

TEST_F(PictureWineTest, BlitLandsOnItsPixelsWithDefaultOffsetsAndARowHigherWithoutThem) {
    const Pixels pixels = Bright();
    Probe picture;
    ASSERT_TRUE(
        picture.LoadPicture(Write("b.bmp", K_IMAGE_BMP, pixels, false).c_str(), true, true));

    picture.Blit(0, 0, 4, 4, 10, 20, false, false);
    Frame frame = Read();
    EXPECT_TRUE(IsBox(frame.Lit(), 10, 20, 14, 24));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_TRUE(Near(frame.At(10 + x, 20 + y), Of(pixels.At(x, y)), 1)) << x << "," << y;

    Clear();
    KGraphicD3D::SetTexelOffsets(0, 0, 0, 0);
    picture.Blit(0, 0, 4, 4, 10, 20, false, false);
    // The columns stay at 10 to 14; the rows move from 20 to 24 up to 19 to 23.
    EXPECT_TRUE(IsBox(Read().Lit(), 10, 19, 14, 23));

    // Mirrored left to right within the same rectangle.
    Clear();
    // The default offsets must return before the mirrored draw, or its rows would be one too high
    // as well.
    KGraphicD3D::SetTexelOffsets(0, 0, -0.5f, -0.5f);
    picture.Blit(0, 0, 4, 4, 10, 20, true, false);
    frame = Read();
    // Column 10 now shows source column 3, red 240 instead of 60, while the row is unchanged.
    EXPECT_TRUE(Near(frame.At(10, 20), Of(pixels.At(3, 0)), 1));
    EXPECT_TRUE(Near(frame.At(13, 23), Of(pixels.At(0, 3)), 1));
}

TEST_F(PictureWineTest, AlphaRotoZoomAtRestMatchesBlitAlphaAndBlendsByItsAlpha) {
    const Pixels pixels = Bright();
    Probe picture;
    ASSERT_TRUE(
        picture.LoadPicture(Write("b.bmp", K_IMAGE_BMP, pixels, false).c_str(), true, true));
    picture.BlitAlphaRotoZoom(0, 0, 4, 4, 100, 50, 0, 1, 1, false, false, 0, 0);
    Frame frame = Read();
    EXPECT_TRUE(IsBox(frame.Lit(), 100, 50, 104, 54));
    EXPECT_TRUE(Near(frame.At(101, 52), Of(pixels.At(1, 2)), 1));

    Clear();
    picture.BlitAlphaRotoZoom(0, 0, 4, 4, 100, 50, 0, 1, 0.5f, false, false, 0, 0);
    frame = Read();
    const Rgba &c = pixels.At(2, 1);
    // Pixel (2, 1) is (180, 120, 180); at half alpha over black it becomes (90, 60, 90).
    EXPECT_TRUE(Near(frame.At(102, 51), Colour{c.r / 2, c.g / 2, c.b / 2}, 2));

    // Modulated: tinted by the colour, faded by its alpha times the draw's.
    Clear();
    picture.SetColor(1, 0, 0, 0.5f);
    // The draw's own alpha is 1 again, so the halving comes from the picture's colour alone: 180 *
    // 0.5 * 1 = 90 in red, and nothing in green and blue.
    picture.BlitAlphaRotoZoom(0, 0, 4, 4, 100, 50, 0, 1, 1, false, false, 0, 0);
    frame = Read();
    EXPECT_TRUE(Near(frame.At(102, 51), Colour{c.r / 2, 0, 0}, 2));
}

TEST_F(PictureWineTest, RotoZoomKeepsTheZoomedRectanglesTopLeftCorner) {
    Probe picture;
    ASSERT_TRUE(
        picture.LoadPicture(Write("b.bmp", K_IMAGE_BMP, Bright(), false).c_str(), true, true));
    KGraphicD3D::SetTexelOffsets(0, 0, 0, 0);
    picture.BlitRotoZoom(0, 0, 4, 4, 10, 20, 0, 2, false, false);
    EXPECT_TRUE(IsBox(Read().Lit(), 10, 19, 18, 27)); // Blit's corner, 8 x 8
    // With the default offsets those are zoomed too: half a pixel more each way.
    Clear();
    KGraphicD3D::SetTexelOffsets(0, 0, -0.5f, -0.5f);
    picture.BlitRotoZoom(0, 0, 4, 4, 10, 20, 0, 2, false, false);
    // Still 8 x 8, four pixels at zoom 2, but one column further left and one row lower than the
    // box without offsets.
    EXPECT_TRUE(IsBox(Read().Lit(), 9, 20, 17, 28));
}

TEST_F(PictureWineTest, OneByOnePictureHasAOneTexelTexture) {
    Pixels one(1, 1, Rgba{200, 40, 90, 255});
    Probe picture;
    ASSERT_TRUE(picture.LoadPicture(Write("one.bmp", K_IMAGE_BMP, one, false).c_str(), true, true));
    EXPECT_EQ(picture.textureWidth, 1.0f);
    picture.BlitStretch(0, 0, 1, 1, 50, 50, 60, 55, 1, 0, false, false, 0, 0);
    const Frame frame = Read();
    // Sampled in the middle of the stretched 10 x 5 rectangle, away from its edges.
    EXPECT_TRUE(Near(frame.At(55, 53), Colour{200, 40, 90}, 1));
}

TEST_F(PictureWineTest, SixteenBitTexturesDrawTheirQuantisedColoursAndAlpha) {
    Pixels pixels(4, 4, Rgba{200, 100, 50, 128});
    const std::string opaque = Write("o.bmp", K_IMAGE_BMP, pixels, false);
    const std::string translucent = Write("t.png", K_IMAGE_PNG, pixels, true);
    Probe rgb555;
    // The last flag picks the layout here: without it five bits a channel, with it four bits and
    // an alpha channel.
    ASSERT_TRUE(rgb555.LoadPicture(opaque.c_str(), false, false));
    Probe argb4444;
    ASSERT_TRUE(argb4444.LoadPicture(translucent.c_str(), false, true));
    rgb555.Blit(0, 0, 4, 4, 10, 10, false, false);
    argb4444.BlitAlpha(0, 0, 4, 4, 20, 10, false, false);
    const Frame frame = Read();
    // 5 bits a channel: 200 -> 25/31, 100 -> 12/31, 50 -> 6/31.
    EXPECT_TRUE(Near(frame.At(11, 11), Colour{25 * 255 / 31, 12 * 255 / 31, 6 * 255 / 31}, 2));
    // 4 bits: 200 -> 12/15, alpha 128 -> 8/15 over black.
    const int a = 8 * 255 / 15;
    // A 4-bit step is 255 / 15 = 17 and a is 136, so red is 12 * 17 * 136 / 255 = 108, green 54
    // and blue 27.
    EXPECT_TRUE(
        Near(frame.At(21, 11), Colour{12 * 17 * a / 255, 6 * 17 * a / 255, 3 * 17 * a / 255}, 3));
}

TEST_F(PictureWineTest, KeyedPictureCopiesWithAndWithoutItsKeyAndIsCutAtTheEdges) {
    Pixels pixels(100, 50, Rgba{255, 0, 255, 255});
    for (int y = 10; y < 40; ++y)
        for (int x = 20; x < 80; ++x)
            pixels.At(x, y) = Rgba{30, 200, 60, 255};
    const std::string file = Write("k.bmp", K_IMAGE_BMP, pixels, false);
    Probe picture;
    // The key colour is taken at (0, 0), which lies in the magenta border around the green block.
    ASSERT_TRUE(picture.LoadKeyedPicture(file.c_str(), 0, 0));
    EXPECT_TRUE(picture.isKeyed);

    picture.BlitFast(0, 0, 100, 50, 10, 10);
    picture.BlitFastKeyed(0, 0, 100, 50, 200, 10);
    // Runs 50 pixels past the right edge and 30 past the bottom, so it must be cut, not refused.
    picture.BlitFast(0, 0, 100, 50, 750, 580);
    Frame frame = Read();
    EXPECT_TRUE(Near(frame.At(10, 10), Colour{255, 0, 255}, 0)); // the key colour drawn
    EXPECT_TRUE(Near(frame.At(40, 30), Colour{30, 200, 60}, 0));
    EXPECT_TRUE(Near(frame.At(200, 10), Colour{0, 0, 0}, 0)); // left out
    EXPECT_TRUE(Near(frame.At(240, 30), Colour{30, 200, 60}, 0));
    // (0, 0, 100, 50) at (750, 580) copies (0, 0)-(50, 20): to the screen's corner.
    EXPECT_TRUE(Near(frame.At(751, 581), Colour{255, 0, 255}, 0));
    // The screen's last pixel is source pixel (49, 19), inside the green block at (20, 10)-(80,
    // 40); a copy that was scaled to fit would show the border here.
    EXPECT_TRUE(Near(frame.At(799, 599), Colour{30, 200, 60}, 0));
    EXPECT_TRUE(Near(frame.At(749, 590), Colour{0, 0, 0}, 0));

    // Without a key position every pixel is copied by the keyed copy too.
    Clear();
    ASSERT_TRUE(picture.LoadKeyedPicture(file.c_str(), -1, -1));
    picture.BlitFastKeyed(0, 0, 100, 50, 200, 10);
    EXPECT_TRUE(Near(Read().At(200, 10), Colour{255, 0, 255}, 0));
}

TEST_F(PictureWineTest, GrabTakesTheWholeBackBufferAtItsOwnSizeOpaque) {
    Probe source;
    ASSERT_TRUE(
        source.LoadPicture(Write("b.bmp", K_IMAGE_BMP, Bright(), false).c_str(), true, true));
    source.Blit(0, 0, 4, 4, 10, 20, false, false);
    // Lights the last pixel of the screen, so a grab that stops a row or column short is noticed.
    source.Blit(0, 0, 4, 4, 796, 596, false, false);
    const Frame screen = Read();

    Probe grab;
    ASSERT_TRUE(grab.GrabScreen(nullptr));
    EXPECT_EQ(grab.GetWidth(), 800.0f);
    EXPECT_EQ(grab.GetHeight(), 600.0f);
    // The texture is not rounded up to a power of two such as 1024.
    EXPECT_EQ(grab.textureWidth, 800.0f);
    Frame texture;
    ASSERT_TRUE(texture.Read(grab.surface));
    ASSERT_EQ(texture.width, 800);
    for (const POINT p : {POINT{10, 20}, POINT{13, 23}, POINT{799, 599}, POINT{400, 300}}) {
        EXPECT_TRUE(Near(texture.At(p.x, p.y), screen.At(p.x, p.y), 0)) << p.x << "," << p.y;
        EXPECT_EQ(texture.AlphaAt(p.x, p.y), 255);
    }

    // Drawn back in a fresh frame, it shows the same picture.
    Clear();
    grab.Blit(0, 0, 800, 600, 0, 0, false, false);
    const Frame again = Read();
    EXPECT_TRUE(Near(again.At(12, 21), screen.At(12, 21), 0));
    EXPECT_TRUE(IsBox(again.Lit(), 10, 20, 800, 600));
}

TEST_F(PictureWineTest, PixelArrayDrawsItsColoursAndAlpha) {
    // Red lowest in memory: red, green, blue, half-transparent white.
    uint32_t pixels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x80FFFFFFu};
    Probe picture;
    ASSERT_TRUE(picture.MakeFromPixels(pixels, 2, 2, true));
    // The picture is 2 pixels wide in a texture of 4, so the draw below must take just the part of
    // the texture that holds it.
    EXPECT_EQ(picture.textureWidth, 4.0f);
    picture.BlitAlpha(0, 0, 2, 2, 30, 40, false, false);
    const Frame frame = Read();
    EXPECT_TRUE(Near(frame.At(30, 40), Colour{255, 0, 0}, 0));
    EXPECT_TRUE(Near(frame.At(31, 40), Colour{0, 255, 0}, 0));
    EXPECT_TRUE(Near(frame.At(30, 41), Colour{0, 0, 255}, 0));
    // Alpha 0x80 is 128 of 255, so white over black gives 128.
    EXPECT_TRUE(Near(frame.At(31, 41), Colour{128, 128, 128}, 1));
}

TEST_F(PictureWineTest, CopyFromScreen256TakesTheTopLeftSquare) {
    Probe source;
    ASSERT_TRUE(
        source.LoadPicture(Write("b.bmp", K_IMAGE_BMP, Bright(), false).c_str(), true, true));
    source.Blit(0, 0, 4, 4, 0, 0, false, false);
    // Covers 252 to 255 both ways, ending exactly on the square's last pixel.
    source.Blit(0, 0, 4, 4, 252, 252, false, false);
    source.Blit(0, 0, 4, 4, 256, 100, false, false); // outside the square
    const Frame screen = Read();

    // Starts opaque black, so lit pixels in the texture can come from the copy alone.
    std::vector<uint32_t> blank(256 * 256, 0xFF000000u);
    Probe copy;
    ASSERT_TRUE(copy.MakeFromPixels(blank.data(), 256, 256, true));
    ASSERT_TRUE(copy.CopyFromScreen256());
    Frame texture;
    ASSERT_TRUE(texture.Read(copy.surface));
    EXPECT_TRUE(Near(texture.At(0, 0), screen.At(0, 0), 0));
    EXPECT_TRUE(Near(texture.At(255, 255), screen.At(255, 255), 0));
    EXPECT_TRUE(IsBox(texture.Lit(), 0, 0, 256, 256));
}

TEST_F(PictureWineTest, RestoreAllMakesFilePicturesAgainAndMarksOwnerMadeOnes) {
    const Pixels pixels = Bright();
    Probe file;
    ASSERT_TRUE(file.LoadPicture(Write("b.bmp", K_IMAGE_BMP, pixels, false).c_str(), true, true));
    Probe owned;
    uint32_t white = 0xFFFFFFFFu;
    ASSERT_TRUE(owned.MakeFromPixels(&white, 1, 1, true));
    // State 1 goes in and RestoreAll turns it into 2 while dropping the surface: its pixels have
    // no file to be read from again, so the owner has to supply them.
    owned.restoreState = 1;

    KGraphicD3D::RestoreAll();
    EXPECT_NE(file.surface, nullptr);
    EXPECT_EQ(owned.surface, nullptr);
    EXPECT_EQ(owned.restoreState, 2);

    file.Blit(0, 0, 4, 4, 10, 20, false, false);
    owned.Blit(0, 0, 1, 1, 100, 100, false, false);
    const Frame frame = Read();
    // The owner-made picture adds nothing at (100, 100): drawing without a surface leaves the box
    // at the file picture's 4 x 4 pixels.
    EXPECT_TRUE(IsBox(frame.Lit(), 10, 20, 14, 24));
    EXPECT_TRUE(Near(frame.At(12, 21), Of(pixels.At(2, 1)), 1));
}

TEST_F(PictureWineTest, TextureTooLargeForTheDeviceFailsTheLoadAndKeepsTheSize) {
#ifdef _WIN64
    GTEST_SKIP() << "a 64-bit process has room for a 16384 x 16384 texture";
#endif
    // Wider than any texture the process has room for (1 GiB); the kit
    // decodes up to 16384 pixels a side. The program may address 4 GiB, so
    // the room is taken first: no block of 1 GiB is left free.
    Pixels wide(16384, 1, Rgba{10, 20, 30, 255});
    // Written before the address space is taken, so that making the file does not run short of
    // room.
    const std::string file = Write("wide.bmp", K_IMAGE_BMP, wide, false);
    AddressSpaceTaken taken;
    Probe picture;
    const bool loaded = picture.LoadPicture(file.c_str(), true, true);
    // Given back right after the load, so the checks, messages and drawing that follow have room
    // again.
    taken.Release();
    if (loaded)
        GTEST_SKIP() << "this device takes 16384 x 16384 textures";
    EXPECT_EQ(picture.surface, nullptr);
    // The size comes from the decoded file and stays readable although no surface was made.
    EXPECT_EQ(picture.GetWidth(), 16384.0f);
    EXPECT_EQ(picture.GetHeight(), 1.0f);
    picture.Blit(0, 0, 16384, 1, 0, 0, false, false); // draws nothing, no crash
    EXPECT_TRUE(IsBox(Read().Lit(), 800, 600, 0, 0));
}

} // namespace
