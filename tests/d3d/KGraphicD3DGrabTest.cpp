// Direct3D pictures from the screen and from pixel arrays, against the
// recording fakes: the grab's conversion of 32-, 16- and other-bit back
// buffers, its callback and scene handling, MakeFromPixels, the copies from
// the back buffer and FinishRendering, with every refusal on the way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeDeviceTest.h"

using d3dtest::Probe;
using picfake::FakeSurface;

namespace {

// The fixture adds a back buffer of chosen size and depth to the recording device. UseBackBuffer
// builds the fake, hands its raw pointer to KGraphicD3D through SetDevice and clears the device's
// call list, so a test sees only the calls its own grab makes. Tests that do not call it keep the
// base fixture's backBuffer.
class PictureGrabTest : public FakeDeviceTest {
protected:
    // A back buffer of that size and depth (16: 5-6-5, 555: 5-5-5, else the
    // bits), handed to the picture class.
    FakeSurface *UseBackBuffer(int w, int h, int bits) {
        // 555 is only a label for this helper. Such a surface has 16 bits like the 5-6-5 one, so
        // the colour masks are all that tells the two apart.
        DDSURFACEDESC2 desc = Describe(w, h, bits == 555 ? 16 : bits);
        if (bits == 555) {
            desc.ddpfPixelFormat.dwRBitMask = 0x7C00;
            desc.ddpfPixelFormat.dwGBitMask = 0x03E0;
            desc.ddpfPixelFormat.dwBBitMask = 0x001F;
        }
        if (bits == 24) {
            desc.ddpfPixelFormat.dwRGBBitCount = 24;
        }
        // The buffer of an earlier call is destroyed here, so a pointer returned by that call must
        // not be used again, and SetDevice has to follow before anything grabs.
        screen.reset(new FakeSurface(desc));
        KGraphicD3D::SetDevice(&directDraw, &device, screen.get(), w, h, bits == 555 ? 16 : bits);
        device.Forget();
        return screen.get();
    }
    // Owns the back buffer. KGraphicD3D is given only a raw pointer to it.
    std::unique_ptr<FakeSurface> screen;
};

TEST_F(PictureGrabTest, GrabCopiesTheBackBufferAtTheScreensOwnSizeOpaque) {
    FakeSurface *back = UseBackBuffer(800, 600, 32);
    // Red follows x, green y and blue their sum, so swapped channels or shifted rows show up. The
    // top byte is 0x12, so copied alpha would show too: pixel (300, 2) holds 0x122C022E and must
    // arrive as 0xFF2C022E.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            back->SetPixel32(
                x, y,
                0x12000000u |
                    static_cast<uint32_t>((x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x + y) & 0xFF)));
    Probe picture;
    ASSERT_TRUE(picture.GrabScreen(nullptr));

    ASSERT_EQ(directDraw.requests.size(), 1u);
    const DDSURFACEDESC2 &desc = directDraw.requests[0];
    EXPECT_EQ(desc.dwWidth, 800u);
    EXPECT_EQ(desc.dwHeight, 600u);
    // The flags are compared whole, so an extra flag fails as well as a missing one. A grab sets
    // the texture stage, which MakeFromPixels does not.
    EXPECT_EQ(desc.dwFlags, static_cast<DWORD>(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH |
                                               DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE));
    EXPECT_EQ(desc.dwTextureStage, 0u);
    EXPECT_EQ(desc.ddsCaps.dwCaps, static_cast<DWORD>(DDSCAPS_TEXTURE));
    EXPECT_EQ(desc.ddsCaps.dwCaps2, static_cast<DWORD>(DDSCAPS2_TEXTUREMANAGE));
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 32u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBAlphaBitMask, 0xFF000000u);
    EXPECT_EQ(picture.GetWidth(), 800.0f);
    EXPECT_EQ(picture.GetHeight(), 600.0f);
    // The texture keeps the exact screen size; it is not rounded up to a power of two as in the
    // other ways of making a picture.
    EXPECT_EQ(picture.textureWidth, 800.0f);
    EXPECT_EQ(picture.textureHeight, 600.0f);

    FakeSurface *texture = FakeOf(picture);
    // Differences are counted and checked once, since an expectation for each of the 480,000
    // texels could flood the log.
    int mismatches = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            mismatches +=
                texture->Texel32(x, y) != (0xFF000000u | (back->Texel32(x, y) & 0xFFFFFF));
    EXPECT_EQ(mismatches, 0);
    // The scene is ended before it is begun again, in that order and once each, so the caller can
    // go on drawing after the grab.
    EXPECT_EQ(device.Names(), (std::vector<std::string>{"EndScene", "BeginScene"}));
    EXPECT_FALSE(texture->locked);
    EXPECT_FALSE(back->locked);
    // One lock serves the whole picture, not one for each row.
    EXPECT_EQ(back->locks, 1);
    EXPECT_EQ(back->lockFlags, static_cast<DWORD>(DDLOCK_WAIT));
}

// The callback is a plain function with no argument for user data, so its record has to be global.
// It outlives a test, and each test clears it before grabbing.
std::vector<int> g_callbackRows;

// Notes a row only at its first column, which gives one entry per row, and changes red alone so
// that green and blue still show the converted values.
void SaturateRed(int x, int y, int *red, int *, int *) {
    if (x == 0)
        g_callbackRows.push_back(y);
    *red = 255;
}

TEST_F(PictureGrabTest, CallbackRunsFromTheTopRowDownAndChangesEveryDepthAlike) {
    struct Case {
        int bits;
        uint32_t white; // the back buffer's full-white pixel
        uint32_t texel; // what a white pixel becomes, before the callback
    };
    // Narrow channels are shifted up and their low bits stay zero: five bits give 31 * 8 = 248 and
    // six give 63 * 4 = 252. White from a 16-bit screen therefore falls short of 255.
    const Case cases[] = {
        {32, 0x00FFFFFF, 0xFFFFFFFF},
        {16, 0xFFFF, 0xFFF8FCF8},  // 5-6-5: 248, 252, 248
        {555, 0x7FFF, 0xFFF8F8F8}, // 5-5-5: 248, 248, 248
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bits);
        FakeSurface *back = UseBackBuffer(8, 4, c.bits);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x) {
                if (c.bits == 32)
                    back->SetPixel32(x, y, x == 0 ? c.white : 0);
                else
                    back->SetPixel16(x, y, static_cast<uint16_t>(x == 0 ? c.white : 0));
            }
        }
        // The grab without a callback comes first and fixes the converted values that the callback
        // then starts from.
        Probe plain;
        ASSERT_TRUE(plain.GrabScreenQuick());
        EXPECT_EQ(FakeOf(plain)->Texel32(0, 2), c.texel);
        EXPECT_EQ(FakeOf(plain)->Texel32(5, 2), 0xFF000000u);

        g_callbackRows.clear();
        Probe red;
        ASSERT_TRUE(red.GrabScreen(SaturateRed));
        // The exact list proves order and count together: a walk from the bottom would give 3, 2,
        // 1, 0, and a second pass would repeat rows.
        EXPECT_EQ(g_callbackRows, (std::vector<int>{0, 1, 2, 3}));
        // Only the red byte differs from the plain grab. For 5-6-5, 0xFFF8FCF8 becomes 0xFFFFFCF8.
        EXPECT_EQ(FakeOf(red)->Texel32(0, 3), c.texel | 0x00FF0000u);
        EXPECT_EQ(FakeOf(red)->Texel32(7, 3), 0xFFFF0000u);
    }
}

// At 24 bits the grab still succeeds, but the texture is opaque black, 0xFF000000. The callback
// works on that black and turns it into 0xFFFF0000.
TEST_F(PictureGrabTest, OtherDepthsCopyNothingButStillCallBack) {
    UseBackBuffer(4, 2, 24);
    g_callbackRows.clear();
    Probe picture;
    ASSERT_TRUE(picture.GrabScreen(SaturateRed));
    EXPECT_EQ(g_callbackRows, (std::vector<int>{0, 1}));
    EXPECT_EQ(FakeOf(picture)->Texel32(3, 1), 0xFFFF0000u);
    Probe plain;
    ASSERT_TRUE(plain.GrabScreen(nullptr));
    EXPECT_EQ(FakeOf(plain)->Texel32(3, 1), 0xFF000000u);
}

// Each case refuses one step of the grab, and all must end alike: false returned, no surface held,
// nothing left locked and the scene begun again.
TEST_F(PictureGrabTest, GrabThatFailsBeginsTheSceneAgainAndLeavesNoSurface) {
    struct Case {
        const char *what;
        bool refuseSurface;
        bool refuseTextureLock;
        bool refuseScreenLock;
    };
    const Case cases[] = {
        {"surface refused", true, false, false},
        {"texture lock refused", false, true, false},
        {"back buffer lock refused", false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeSurface *back = UseBackBuffer(8, 4, 32);
        // The picture holds a surface already; the grab gives it up first.
        Probe picture;
        uint32_t pixels[1] = {0};
        // Made before the refusals are set up, since this surface has to succeed.
        ASSERT_TRUE(picture.MakeFromPixels(pixels, 1, 1, true));
        back->lockResult = c.refuseScreenLock ? DDERR_SURFACEBUSY : DD_OK;
        directDraw.createRule = [&](const DDSURFACEDESC2 &) {
            return c.refuseSurface ? DDERR_OUTOFMEMORY : DD_OK;
        };
        // The texture does not exist until the grab creates it, so its lock can only be refused
        // from this hook. The back buffer exists already and is set directly.
        directDraw.onCreate = [&](FakeSurface &s) {
            if (c.refuseTextureLock)
                s.lockResult = DDERR_SURFACEBUSY;
        };
        // The fake DirectDraw keeps the surfaces it made, so the reference count can still be read
        // after the last release.
        FakeSurface *old = FakeOf(picture);
        device.Forget();
        EXPECT_FALSE(picture.GrabScreen(nullptr));
        EXPECT_EQ(picture.surface, nullptr);
        EXPECT_EQ(old->references, 0);
        EXPECT_EQ(device.Names(), (std::vector<std::string>{"EndScene", "BeginScene"}));
        if (!c.refuseSurface) {
            FakeSurface *made = directDraw.Last();
            EXPECT_TRUE(made->NothingWritten());
            EXPECT_EQ(made->references, 0);
            EXPECT_FALSE(made->locked);
        }
        EXPECT_FALSE(back->locked);
        // A rule left in place would also refuse the surface that the next case makes as its
        // starting point.
        directDraw.createRule = nullptr;
        directDraw.onCreate = nullptr;
    }
}

TEST_F(PictureGrabTest, MakeFromPixelsSwapsRedAndBlueIntoAPowerOfTwoOfAtLeastFour) {
    struct Case {
        int w, h, side;
    };
    // The side is the smallest power of two that holds both dimensions, but at least 4: 3 by 9
    // needs 16 for its height, while 1 by 1 is raised to 4.
    const Case cases[] = {{256, 64, 256}, {1, 1, 4}, {5, 2, 8}, {4, 4, 4}, {3, 9, 16}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
        std::vector<uint32_t> pixels(static_cast<size_t>(c.w) * c.h);
        // The low byte of the index goes into bits 16 to 23. The last pixel of 3 by 9 has index
        // 26, so 0x801A2211 must become 0x8011221A.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = 0x80000000u | static_cast<uint32_t>(i & 0xFF) << 16 | 0x2200u | 0x11u;
        Probe picture;
        // The 1 by 1 case tests this: its only texel becomes 0x80112200, exactly the transparent
        // colour, and must keep alpha 0x80.
        picture.SetTransparentColor(true, 0x11, 0x22, 0x00); // no pass here
        ASSERT_TRUE(picture.MakeFromPixels(pixels.data(), c.w, c.h, false));
        const DDSURFACEDESC2 &desc = directDraw.requests.back();
        EXPECT_EQ(desc.dwWidth, static_cast<DWORD>(c.side));
        EXPECT_EQ(desc.dwHeight, static_cast<DWORD>(c.side));
        EXPECT_EQ(desc.dwFlags, static_cast<DWORD>(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT |
                                                   DDSD_PITCH | DDSD_PIXELFORMAT));
        EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 32u); // trueColour false too
        EXPECT_EQ(picture.GetWidth(), static_cast<float>(c.w));
        EXPECT_EQ(picture.GetHeight(), static_cast<float>(c.h));
        EXPECT_EQ(picture.textureWidth, static_cast<float>(c.side));
        FakeSurface *texture = FakeOf(picture);
        // The last pixel shows a wrong row step, because the array's rows are c.w long and the
        // texture's usually longer.
        const int lastX = c.w - 1, lastY = c.h - 1;
        const uint32_t v = pixels[static_cast<size_t>(lastY) * c.w + lastX];
        EXPECT_EQ(texture->Texel32(lastX, lastY), 0x80112200u | ((v >> 16) & 0xFF));
        // Asked only when the texture is wider than the picture; otherwise column c.w would lie
        // outside it.
        if (c.side > c.w) {
            EXPECT_TRUE(texture->Unwritten(c.w, 0));
        }
        if (c.side > c.h) {
            EXPECT_TRUE(texture->Unwritten(0, c.h));
        }
        EXPECT_EQ(texture->unlocks, 1);
    }
    // No scene work.
    EXPECT_EQ(device.Count("BeginScene") + device.Count("EndScene"), 0);
}

TEST_F(PictureGrabTest, MakeFromPixelsRefusesBadArraysAndFailedSurfaces) {
    uint32_t pixels[4] = {1, 2, 3, 4};
    Probe picture;
    // A null array, a zero width and a negative height are each refused before a surface is
    // requested, and the size stays 0.
    EXPECT_FALSE(picture.MakeFromPixels(nullptr, 2, 2, true));
    EXPECT_FALSE(picture.MakeFromPixels(pixels, 0, 2, true));
    EXPECT_FALSE(picture.MakeFromPixels(pixels, 2, -1, true));
    EXPECT_TRUE(directDraw.requests.empty());
    EXPECT_EQ(picture.GetWidth(), 0.0f);

    directDraw.createRule = [](const DDSURFACEDESC2 &) { return DDERR_OUTOFMEMORY; };
    EXPECT_FALSE(picture.MakeFromPixels(pixels, 2, 2, true));
    EXPECT_EQ(picture.surface, nullptr);
    directDraw.createRule = nullptr;

    directDraw.onCreate = [](FakeSurface &s) { s.lockResult = DDERR_SURFACEBUSY; };
    EXPECT_FALSE(picture.MakeFromPixels(pixels, 2, 2, true));
    EXPECT_EQ(picture.surface, nullptr);
    EXPECT_TRUE(directDraw.Last()->NothingWritten());
    EXPECT_EQ(directDraw.Last()->references, 0);
    directDraw.onCreate = nullptr;

    // Made again, the old surface goes.
    ASSERT_TRUE(picture.MakeFromPixels(pixels, 2, 2, true));
    FakeSurface *first = FakeOf(picture);
    ASSERT_TRUE(picture.MakeFromPixels(pixels, 2, 2, true));
    EXPECT_EQ(first->references, 0);

    // The array is not kept: changing it and updating changes nothing.
    device.Forget();
    pixels[0] = 0xFFFFFFFF;
    picture.UpdateFromPixels();
    // The first element was 1, so its lowest byte moved to bits 16 to 23, and its alpha of 0 was
    // kept.
    EXPECT_EQ(FakeOf(picture)->Texel32(0, 0), 1u << 16);
    EXPECT_TRUE(device.calls.empty());
}

TEST_F(PictureGrabTest, CopyFromScreenBlitsTheSameRectangleInsideAClosedScene) {
    Probe picture;
    uint32_t pixels[4] = {};
    ASSERT_TRUE(picture.MakeFromPixels(pixels, 2, 2, true));
    FakeSurface *texture = FakeOf(picture);
    device.Forget();
    EXPECT_TRUE(picture.CopyFromScreen(10, 20, 30, 40));
    EXPECT_EQ(texture->blts, 1);
    EXPECT_EQ(texture->bltSource, backBuffer.get());
    EXPECT_EQ(texture->bltFlags, static_cast<DWORD>(DDBLT_WAIT));
    // The arguments are position and size, but a RECT holds edges: 10 + 30 = 40 and 20 + 40 = 60.
    const RECT expected = {10, 20, 40, 60};
    EXPECT_EQ(memcmp(&texture->bltDestination, &expected, sizeof expected), 0);
    EXPECT_EQ(memcmp(&texture->bltSourceRect, &expected, sizeof expected), 0);
    EXPECT_EQ(device.Names(), (std::vector<std::string>{"EndScene", "BeginScene"}));

    // The rectangle is passed on as 256 by 256 although the picture is only 2 by 2; it is not cut
    // to the picture.
    EXPECT_TRUE(picture.CopyFromScreen256());
    const RECT square = {0, 0, 256, 256};
    EXPECT_EQ(memcmp(&texture->bltDestination, &square, sizeof square), 0);

    texture->bltResult = DDERR_INVALIDRECT;
    device.Forget();
    EXPECT_FALSE(picture.CopyFromScreen(0, 0, 8, 8));
    // A failed copy must begin the scene again too.
    EXPECT_EQ(device.Names(), (std::vector<std::string>{"EndScene", "BeginScene"}));

    // Rectangles whose far edge would overflow, and pictures without a
    // surface, copy nothing and leave the scene alone.
    device.Forget();
    // 0x7FFFFFF0 + 0x100 exceeds the largest 32-bit signed value, 0x7FFFFFFF. The check has to
    // come before EndScene, as no device call is recorded.
    EXPECT_FALSE(picture.CopyFromScreen(0x7FFFFFF0, 0, 0x100, 1));
    Probe empty;
    EXPECT_FALSE(empty.CopyFromScreen256());
    EXPECT_TRUE(device.calls.empty());
}

// The picture has no surface, so FinishRendering needs only the back buffer. A refused lock must
// not be followed by an unlock.
TEST_F(PictureGrabTest, FinishRenderingLocksAndUnlocksTheBackBuffer) {
    Probe picture;
    picture.FinishRendering();
    EXPECT_EQ(backBuffer->locks, 1);
    EXPECT_EQ(backBuffer->unlocks, 1);
    EXPECT_EQ(backBuffer->lockFlags, static_cast<DWORD>(DDLOCK_WAIT));
    backBuffer->lockResult = DDERR_SURFACELOST;
    picture.FinishRendering();
    EXPECT_EQ(backBuffer->unlocks, 1); // nothing to unlock
}

} // namespace
