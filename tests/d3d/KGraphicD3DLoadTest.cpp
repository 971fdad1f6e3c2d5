// Direct3D picture loading against the recording fakes, with real picture
// files decoded by the imaging kit: the texture descriptions and texels of
// the 32- and 16-bit uploads, the decoder table, masks, the transparent
// colour, keyed surfaces, the fast copies and every way a load can fail.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FakeDeviceTest.h"

using d3dtest::Gradient;
using d3dtest::Pixels;
using d3dtest::Probe;
using d3dtest::Rgba;
using picfake::FakeSurface;

namespace {

// The alpha comes as its own argument because the expected value may stem from the picture, a mask
// or the transparent colour; c.a is not read here. The byte order matches the masks checked below,
// alpha on top: 10, 20, 30 with alpha 0 gives 0x000A141E.
uint32_t Argb(const Rgba &c, uint32_t a) {
    return (a << 24) | (static_cast<uint32_t>(c.r) << 16) | (static_cast<uint32_t>(c.g) << 8) | c.b;
}

// Keeps the high four bits of each channel by cutting, not rounding, so comparisons are exact. 10,
// 20, 30 with alpha 255 becomes 15, 0, 1, 1, which is 0xF011.
uint16_t Argb4444(const Rgba &c, uint32_t a) {
    return static_cast<uint16_t>(((a >> 4) << 12) | ((c.r >> 4) << 8) | ((c.g >> 4) << 4) |
                                 (c.b >> 4));
}

// Five bits a channel, cut like the four-bit ones. The top bit stays 0 and c.a is dropped, so a
// translucent pixel in this format is expected to lose its alpha: 10, 20, 30 gives 1, 2, 3, which
// is 0x0443.
uint16_t Rgb555(const Rgba &c) {
    return static_cast<uint16_t>(((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
}

enum Format { kARGB8888, kARGB4444, kRGB555 };

// Sorts a surface request by depth first and by the alpha flag second. Whatever is not 32 bits
// deep counts as one of the two 16-bit formats, so a test that cares about the depth has to check
// dwRGBBitCount as well.
Format FormatOf(const DDSURFACEDESC2 &desc) {
    const DDPIXELFORMAT &pf = desc.ddpfPixelFormat;
    if (pf.dwRGBBitCount == 32)
        return kARGB8888;
    return (pf.dwFlags & DDPF_ALPHAPIXELS) ? kARGB4444 : kRGB555;
}

// Adds files with freely chosen bytes to the fixture, for names that do not match their content
// and for content that is no picture.
class PictureLoadTest : public FakeDeviceTest {
protected:
    // Puts the bytes on disk as they are and returns the path even when the file could not be
    // opened. That case is reported with EXPECT, since googletest's ASSERT macros return without a
    // value and so do not compile in a function returning a string.
    std::string WriteRaw(const std::string &name, const std::vector<uint8_t> &bytes) {
        const std::string path = folder.Path(name);
        FILE *file = fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        if (file) {
            // An empty vector may have a null data pointer, so the write is skipped; the file
            // still exists afterwards with length 0.
            if (!bytes.empty())
                fwrite(bytes.data(), 1, bytes.size(), file);
            fclose(file);
        }
        return path;
    }
};

// The texture is square, its side the smallest power of two that holds the longer edge: 640 needs
// 1024, and the height follows although 480 alone would fit in 512. The picture's own size stays
// 640 x 480 beside it, so drawing code has to keep the two sizes apart.
TEST_F(PictureLoadTest, TrueColourJpegGivesAnOpaqueArgb8888TextureOfThePowerOfTwoSide) {
    Probe picture;
    const std::string file = Write("photo.jpg", K_IMAGE_JPG, Gradient(640, 480, false), false);
    ASSERT_TRUE(picture.LoadPicture(file.c_str(), true, true));

    ASSERT_EQ(directDraw.requests.size(), 1u);
    const DDSURFACEDESC2 &desc = directDraw.requests[0];
    EXPECT_EQ(desc.dwSize, sizeof(DDSURFACEDESC2)); // 124 on the shipped 32-bit build
    EXPECT_EQ(desc.dwFlags, static_cast<DWORD>(DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH |
                                               DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE));
    EXPECT_EQ(desc.dwWidth, 1024u);
    EXPECT_EQ(desc.dwHeight, 1024u);
    EXPECT_EQ(desc.lPitch, 0);
    EXPECT_EQ(desc.dwTextureStage, 0u);
    EXPECT_EQ(desc.ddsCaps.dwCaps, static_cast<DWORD>(DDSCAPS_TEXTURE));
    EXPECT_EQ(desc.ddsCaps.dwCaps2, static_cast<DWORD>(DDSCAPS2_TEXTUREMANAGE));
    const DDPIXELFORMAT &pf = desc.ddpfPixelFormat;
    EXPECT_EQ(pf.dwSize, 32u);
    EXPECT_EQ(pf.dwFlags, static_cast<DWORD>(DDPF_RGB | DDPF_ALPHAPIXELS));
    EXPECT_EQ(pf.dwRGBBitCount, 32u);
    EXPECT_EQ(pf.dwRGBAlphaBitMask, 0xFF000000u);
    EXPECT_EQ(pf.dwRBitMask, 0x00FF0000u);
    EXPECT_EQ(pf.dwGBitMask, 0x0000FF00u);
    EXPECT_EQ(pf.dwBBitMask, 0x000000FFu);

    EXPECT_EQ(picture.GetWidth(), 640.0f);
    EXPECT_EQ(picture.GetHeight(), 480.0f);
    EXPECT_EQ(picture.textureWidth, 1024.0f);
    EXPECT_STREQ(picture.fileName, file.c_str());
    FakeSurface *texture = FakeOf(picture);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->lockFlags, static_cast<DWORD>(DDLOCK_WAIT));
    // A null rectangle locks the whole surface, so the texels are addressed from the texture's top
    // left corner.
    EXPECT_EQ(texture->lockRect, nullptr);
    EXPECT_EQ(texture->unlocks, 1);
    EXPECT_FALSE(texture->locked);
    // Counting gives one result for the 307,200 texels instead of a message for each one that
    // fails. A JPEG carries no alpha, so 255 has to come from the loader. The colours are left to
    // the BMP test, as JPEG compression changes them.
    int opaque = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            opaque += (texture->Texel32(x, y) >> 24) == 255;
    EXPECT_EQ(opaque, 640 * 480);
    // The first texel right of the picture, the first one below it and the far corner: the upload
    // writes the picture's rectangle and leaves the rest of the texture as it was created.
    EXPECT_TRUE(texture->Unwritten(640, 0));
    EXPECT_TRUE(texture->Unwritten(0, 480));
    EXPECT_TRUE(texture->Unwritten(1023, 1023));
    // The count is asserted first, so calls is not empty when back() is read. PreLoad also has to
    // be the last device call, made with the surface that was just filled.
    ASSERT_EQ(device.Count("PreLoad"), 1);
    EXPECT_EQ(device.calls.back().pointer, picture.surface);
}

// BMP files usually store their bottom row first, so a loader that copies rows in file order would
// show the picture upside down. BMP is also lossless, which allows exact comparison. The alpha
// flag is false here and the texels are still expected with alpha 255.
TEST_F(PictureLoadTest, TopRowLandsInSurfaceRowZeroWithExactColours) {
    Probe picture;
    const Pixels pixels = Gradient(5, 3, false);
    ASSERT_TRUE(
        picture.LoadPicture(Write("g.bmp", K_IMAGE_BMP, pixels, false).c_str(), true, false));
    FakeSurface *texture = FakeOf(picture);
    EXPECT_EQ(picture.textureWidth, 8.0f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(texture->Texel32(x, y), Argb(pixels.At(x, y), 255)) << x << "," << y;
    EXPECT_TRUE(texture->Unwritten(5, 0));
    EXPECT_TRUE(texture->Unwritten(0, 3));
}

TEST_F(PictureLoadTest, TextureSideIsThePowerOfTwoDownToOne) {
    struct Case {
        int w, h, side;
    };
    // The sizes sit at the edges of the rule: 256 is a power of two and stays, 257 is one too many
    // and doubles to 512, 3 x 17 takes its 32 from the height, and 1 x 1 needs no more than 1.
    const Case cases[] = {{1, 1, 1}, {5, 3, 8}, {256, 100, 256}, {257, 10, 512}, {3, 17, 32}};
    for (const Case &c : cases) {
        Probe picture;
        ASSERT_TRUE(picture.LoadPicture(
            Write("s.bmp", K_IMAGE_BMP, Gradient(c.w, c.h, false), false).c_str(), true, true));
        // The requests pile up over the rounds, so the last one belongs to the current case.
        EXPECT_EQ(directDraw.requests.back().dwWidth, static_cast<DWORD>(c.side)) << c.w;
        EXPECT_EQ(directDraw.requests.back().dwHeight, static_cast<DWORD>(c.side)) << c.w;
        EXPECT_EQ(picture.GetWidth(), static_cast<float>(c.w));
        EXPECT_EQ(picture.GetHeight(), static_cast<float>(c.h));
    }
}

// The same PNG bytes are stored under different names, so the result shows which decoder the name
// picked and not what the content is. A name that matches no row fails before a surface is
// requested.
TEST_F(PictureLoadTest, DecoderIsChosenByCaseSensitiveSubstringLastRowWinning) {
    const Pixels pixels = Gradient(6, 4, false);
    const std::vector<uint8_t> png = [&] {
        const std::string path = Write("x.png", K_IMAGE_PNG, pixels, false);
        return d3dtest::ReadBytes(path);
    }();
    struct Case {
        const char *name;
        bool loads;
    };
    // photo.JPG fails because the match is case-sensitive, and c.png.dat loads because the match
    // may stand anywhere in the name, not just at its end. a.png.jpg matches two rows; its PNG
    // bytes come out 6 wide because the PNG row is the one used.
    const Case cases[] = {
        {"photo.JPG", false},   {"anim.gif", false},
        {"noextension", false}, {"a.png.jpg", true}, // PNG, the later row, decides
        {"b.png", true},        {"c.png.dat", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteRaw(c.name, png);
        Probe picture;
        // Emptied in each round, so that the check for no requests speaks of this name and not of
        // earlier loads.
        directDraw.requests.clear();
        EXPECT_EQ(picture.LoadPicture(path.c_str(), true, true), c.loads);
        if (c.loads) {
            EXPECT_EQ(picture.GetWidth(), 6.0f);
            EXPECT_STREQ(picture.fileName, path.c_str());
        } else {
            EXPECT_STREQ(picture.fileName, "");
            EXPECT_TRUE(directDraw.requests.empty());
            EXPECT_EQ(picture.GetWidth(), 0.0f);
            EXPECT_EQ(picture.surface, nullptr);
        }
        // The memory loads choose the same way.
        Probe fromMemory;
        EXPECT_EQ(fromMemory.LoadPictureFromMemory(c.name, png.data(), static_cast<int>(png.size()),
                                                   true, true),
                  c.loads);
    }
}

// From a file, alpha is kept when either the picture or the flag asks for it; from memory, it
// takes both. The same opaque picture with the flag set therefore becomes 4444 from its file and
// 555 from its bytes.
TEST_F(PictureLoadTest, SixteenBitFormatFollowsTheFlagsAndTheLoadKind) {
    const Pixels opaque = Gradient(4, 4, false);
    const Pixels translucent = Gradient(4, 4, true);
    const std::string opaqueFile = Write("o.bmp", K_IMAGE_BMP, opaque, false);
    const std::string alphaFile = Write("a.png", K_IMAGE_PNG, translucent, true);
    const std::vector<uint8_t> opaqueBytes = d3dtest::ReadBytes(opaqueFile);
    const std::vector<uint8_t> alphaBytes = d3dtest::ReadBytes(alphaFile);
    struct Case {
        const char *what;
        bool alphaPicture;
        bool fromMemory;
        bool hasAlpha;
        Format format;
    };
    const Case cases[] = {
        {"opaque file, no alpha", false, false, false, kRGB555},
        {"opaque file, alpha", false, false, true, kARGB4444},
        {"opaque memory, alpha", false, true, true, kRGB555},
        {"alpha file, no alpha", true, false, false, kARGB4444},
        {"alpha memory, no alpha", true, true, false, kRGB555},
        {"alpha memory, alpha", true, true, true, kARGB4444},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Probe picture;
        const std::string &file = c.alphaPicture ? alphaFile : opaqueFile;
        const std::vector<uint8_t> &bytes = c.alphaPicture ? alphaBytes : opaqueBytes;
        const Pixels &pixels = c.alphaPicture ? translucent : opaque;
        const bool loaded =
            c.fromMemory
                ? picture.LoadPictureFromMemory(file.c_str(), bytes.data(),
                                                static_cast<int>(bytes.size()), false, c.hasAlpha)
                : picture.LoadPicture(file.c_str(), false, c.hasAlpha);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(FormatOf(directDraw.requests.back()), c.format);
        EXPECT_EQ(directDraw.requests.back().ddpfPixelFormat.dwRGBBitCount, 16u);
        EXPECT_EQ(picture.trueColour, false);
        // hasAlpha repeats the caller's flag and does not tell the texture's format: for the alpha
        // file loaded without the flag it is false while the texture is 4444.
        EXPECT_EQ(picture.hasAlpha, c.hasAlpha);
        FakeSurface *texture = FakeOf(picture);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const Rgba &p = pixels.At(x, y);
                // The opaque picture counts as alpha 255, which is 15 in four bits. For the alpha
                // picture loaded from memory without the flag, the 555 value leaves its alpha out
                // and the colour is stored as it stands, not blended.
                const uint16_t expected =
                    c.format == kRGB555 ? Rgb555(p) : Argb4444(p, c.alphaPicture ? p.a : 255);
                EXPECT_EQ(texture->Texel16(x, y), expected) << x << "," << y;
            }
        }
    }
}

// At 32 bits the flag has no say: it is false here and the pixel's own alpha still reaches the
// texel. At 16 bits the flag does take part in choosing the format.
TEST_F(PictureLoadTest, TrueColourTakesAlphaFromThePictureWhateverTheFlag) {
    const Pixels pixels = Gradient(4, 2, true);
    Probe picture;
    ASSERT_TRUE(
        picture.LoadPicture(Write("a.png", K_IMAGE_PNG, pixels, true).c_str(), true, false));
    EXPECT_EQ(FakeOf(picture)->Texel32(3, 1), Argb(pixels.At(3, 1), pixels.At(3, 1).a));
}

TEST_F(PictureLoadTest, TransparentColourGivesItsPixelsAlphaZero) {
    Pixels pixels = Gradient(4, 4, false);
    // Two pixels in different rows and columns get the transparent colour, so a load that treats
    // just the first match, or mixes up x and y, is noticed.
    pixels.At(1, 2) = Rgba{10, 20, 30, 255};
    pixels.At(3, 0) = Rgba{10, 20, 30, 255};
    const std::string file = Write("k.bmp", K_IMAGE_BMP, pixels, false);
    Probe picture;
    picture.SetTransparentColor(true, 10, 20, 30);
    ASSERT_TRUE(picture.LoadPicture(file.c_str(), true, true));
    FakeSurface *texture = FakeOf(picture);
    // The alpha is zeroed but the colour bits stay: 10, 20, 30 is 0A, 14, 1E.
    EXPECT_EQ(texture->Texel32(1, 2), 0x000A141Eu);
    EXPECT_EQ(texture->Texel32(3, 0), 0x000A141Eu);
    EXPECT_EQ(texture->Texel32(0, 0) >> 24, 255u);

    // The transparent colour was set once and still holds for a second load into the same object.
    // In 4444 the alpha sits in the top four bits, hence the shift by 12: 0 for the transparent
    // colour, 15 for other pixels.
    ASSERT_TRUE(picture.LoadPicture(file.c_str(), false, true));
    EXPECT_EQ(FakeOf(picture)->Texel16(1, 2) >> 12, 0);
    EXPECT_EQ(FakeOf(picture)->Texel16(0, 0) >> 12, 15);
}

TEST_F(PictureLoadTest, MaskGivesAlphaFromItsBlueAndTheTransparentColourStillWins) {
    Pixels pixels = Gradient(4, 4, false);
    pixels.At(2, 2) = Rgba{1, 2, 3, 255};
    Pixels mask(4, 4);
    // Red and green are constant and blue differs from pixel to pixel, so reading the wrong
    // channel or the wrong position gives a wrong alpha. The values run from 0 to 3 * 60 + 3 = 183
    // and fit in a byte.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            mask.At(x, y) = Rgba{200, 100, static_cast<uint8_t>(x * 60 + y), 255};
    const std::string file = Write("p.bmp", K_IMAGE_BMP, pixels, false);
    const std::string maskFile = Write("m.bmp", K_IMAGE_BMP, mask, false);

    Probe picture;
    picture.SetTransparentColor(true, 1, 2, 3);
    ASSERT_TRUE(picture.LoadPictureWithMask(file.c_str(), maskFile.c_str(), true));
    EXPECT_TRUE(picture.hasMask);
    EXPECT_STREQ(picture.maskFileName, maskFile.c_str());
    FakeSurface *texture = FakeOf(picture);
    // The mask's blue at (3, 1) is 3 * 60 + 1 = 181 and at (0, 3) it is 3. At (2, 2) it would be
    // 122, but that pixel has the transparent colour and ends at 0.
    EXPECT_EQ(texture->Texel32(3, 1), Argb(pixels.At(3, 1), 181));
    EXPECT_EQ(texture->Texel32(0, 3), Argb(pixels.At(0, 3), 3));
    EXPECT_EQ(texture->Texel32(2, 2) >> 24, 0u);

    // 16 bits with a mask always carry alpha.
    ASSERT_TRUE(picture.LoadPictureWithMask(file.c_str(), maskFile.c_str(), false));
    EXPECT_EQ(FormatOf(directDraw.requests.back()), kARGB4444);
    // Four bits keep 181 >> 4 = 11 of the mask's alpha.
    EXPECT_EQ(FakeOf(picture)->Texel16(3, 1) >> 12, 181 >> 4);
}

TEST_F(PictureLoadTest, MaskNamesThatGiveNoMask) {
    const Pixels pixels = Gradient(4, 4, false);
    const std::string file = Write("p.bmp", K_IMAGE_BMP, pixels, false);
    Probe picture;
    ASSERT_TRUE(picture.LoadPictureWithMask(file.c_str(), "", true));
    EXPECT_FALSE(picture.hasMask);
    EXPECT_STREQ(picture.maskFileName, "");
    EXPECT_EQ(FakeOf(picture)->Texel32(1, 1) >> 24, 255u);

    // A mask that cannot be read: loaded without one, but remembered.
    const std::string missing = folder.Path("missing.bmp");
    ASSERT_TRUE(picture.LoadPictureWithMask(file.c_str(), missing.c_str(), true));
    // hasMask says that a mask name is held, not that a mask was applied: it is true here although
    // the texels are opaque. Code that needs to know whether the alpha came from a mask cannot
    // rely on it.
    EXPECT_TRUE(picture.hasMask);
    EXPECT_STREQ(picture.maskFileName, missing.c_str());
    EXPECT_EQ(FakeOf(picture)->Texel32(1, 1) >> 24, 255u);

    // A later plain load forgets the mask.
    ASSERT_TRUE(picture.LoadPicture(file.c_str(), true, true));
    EXPECT_FALSE(picture.hasMask);
}

// Two pictures are used because the two kinds of load treat the surface they already hold
// differently when there is no device: a keyed load keeps it, a texture load releases it before
// failing.
TEST_F(PictureLoadTest, LoadsFailCleanlyBeforeAnyDeviceExists) {
    const std::string file = Write("p.bmp", K_IMAGE_BMP, Gradient(4, 4, false), false);
    const std::vector<uint8_t> bytes = d3dtest::ReadBytes(file);
    Probe picture;
    ASSERT_TRUE(picture.LoadPicture(file.c_str(), true, true));
    // Taken before the load that releases it. The fake belongs to directDraw's list and outlives
    // its release, so its release count can still be read afterwards.
    FakeSurface *loaded = FakeOf(picture);
    Probe keyed;
    ASSERT_TRUE(keyed.LoadPicture(file.c_str(), true, true));

    KGraphicD3D::SetDevice(nullptr, nullptr, nullptr, 0, 0, 0);
    // The keyed loads leave the surface they had.
    EXPECT_FALSE(keyed.LoadKeyedPicture(file.c_str(), 0, 0));
    EXPECT_STREQ(keyed.fileName, "");
    EXPECT_NE(keyed.surface, nullptr);
    EXPECT_FALSE(keyed.LoadKeyedPictureFromMemory("p.bmp", bytes.data(),
                                                  static_cast<int>(bytes.size()), 0, 0));
    EXPECT_NE(keyed.surface, nullptr);
    // The texture loads have freed theirs first.
    EXPECT_FALSE(picture.LoadPicture(file.c_str(), true, true));
    EXPECT_STREQ(picture.fileName, "");
    EXPECT_EQ(picture.surface, nullptr);
    EXPECT_EQ(loaded->releases, 1);
    EXPECT_FALSE(picture.LoadPictureFromMemory("p.bmp", bytes.data(),
                                               static_cast<int>(bytes.size()), false, false));
    EXPECT_FALSE(picture.LoadPictureWithMask(file.c_str(), file.c_str(), true));
    EXPECT_STREQ(picture.fileName, "");
    // A later restore has nothing to reload.
    KGraphicD3D::SetDevice(&directDraw, &device, backBuffer.get(), 800, 600, 32);
    EXPECT_FALSE(picture.RestoreSurface());
}

TEST_F(PictureLoadTest, RefusedSurfaceFailsTheLoadKeepsTheSizeAndIsRetriedOnRestore) {
    const std::string file = Write("big.bmp", K_IMAGE_BMP, Gradient(300, 200, false), false);
    // 300 x 200 needs a side of 512, so this rule refuses the texture though the picture itself is
    // readable. The loader makes no second attempt with a smaller texture.
    directDraw.createRule = [](const DDSURFACEDESC2 &desc) {
        return desc.dwWidth > 256 ? DDERR_OUTOFVIDEOMEMORY : DD_OK;
    };
    Probe picture;
    EXPECT_FALSE(picture.LoadPicture(file.c_str(), true, true));
    EXPECT_EQ(picture.surface, nullptr);
    // The sizes and the name are set although no surface was made. The name is what a later
    // restore reloads from, so clearing it on this path would leave the picture empty for good.
    EXPECT_EQ(picture.GetWidth(), 300.0f);
    EXPECT_EQ(picture.GetHeight(), 200.0f);
    EXPECT_EQ(picture.textureWidth, 512.0f);
    EXPECT_STREQ(picture.fileName, file.c_str());
    // Drawing the empty picture does nothing.
    picture.BlitAlphaRotoZoom(0, 0, 300, 200, 0, 0, 0, 1, 1, false, false, 0, 0);
    EXPECT_EQ(device.Count("DrawPrimitive"), 0);

    // With the refusal gone, RestoreAll has to reach this picture too, although it holds no
    // surface.
    directDraw.createRule = nullptr;
    KGraphicD3D::RestoreAll();
    EXPECT_NE(picture.surface, nullptr);
}

TEST_F(PictureLoadTest, FailedLockWritesNothingAndLeavesNoSurface) {
    const std::string file = Write("p.bmp", K_IMAGE_BMP, Gradient(4, 4, false), false);
    // The first case fails in Lock itself, so there is nothing to unlock. In the second, Lock
    // reports success but hands out no memory, and the surface is then locked and owes one Unlock.
    struct Case {
        const char *name;
        HRESULT lockResult;
        bool lockWithoutMemory;
        int unlocks;
    };
    const Case cases[] = {
        {"refused", DDERR_SURFACEBUSY, false, 0},
        // A lock that succeeded is given back before the surface goes.
        {"no memory", DD_OK, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Dropping the earlier fakes makes the size check below count this round alone. The
        // previous round's picture has been destroyed by then, so no picture still points at them.
        directDraw.surfaces.clear();
        device.Forget();
        directDraw.onCreate = [&](FakeSurface &s) {
            s.lockResult = c.lockResult;
            s.lockWithoutMemory = c.lockWithoutMemory;
        };
        Probe picture;
        EXPECT_FALSE(picture.LoadPicture(file.c_str(), true, true));
        ASSERT_EQ(directDraw.surfaces.size(), 1u);
        FakeSurface *refused = directDraw.surfaces[0].get();
        EXPECT_TRUE(refused->NothingWritten());
        EXPECT_EQ(refused->unlocks, c.unlocks);
        // The order matters as well as the counts: Unlock comes before the final Release. A
        // reference count of 0 shows that the failed load leaves no surface behind.
        EXPECT_EQ(refused->releasesWhileLocked, 0);
        EXPECT_EQ(refused->references, 0);
        EXPECT_EQ(picture.surface, nullptr);
        EXPECT_STREQ(picture.fileName, file.c_str());
        EXPECT_EQ(device.Count("PreLoad"), 0);
    }
}

TEST_F(PictureLoadTest, UnreadableFilesFailAndUndecodableOnesLoadAsReported) {
    Probe picture;
    EXPECT_FALSE(picture.LoadPicture(folder.Path("absent.bmp").c_str(), true, true));
    EXPECT_STREQ(picture.fileName, "");
    EXPECT_FALSE(picture.LoadPicture(WriteRaw("empty.bmp", {}).c_str(), true, true));
    EXPECT_STREQ(picture.fileName, "");

    // The kit decodes nothing from this: a 0 x 0 picture with a 1 x 1 texture.
    const std::string garbage = WriteRaw("garbage.bmp", {'n', 'o', 't', ' ', 'a', ' ', 'b', 'm'});
    // The load reports success for bytes that are no picture, so a true result does not prove
    // there is something to draw; a caller has to look at the size. The texture's side is 1, the
    // lowest power of two.
    EXPECT_TRUE(picture.LoadPicture(garbage.c_str(), true, true));
    EXPECT_EQ(picture.GetWidth(), 0.0f);
    EXPECT_EQ(picture.GetHeight(), 0.0f);
    EXPECT_EQ(picture.textureWidth, 1.0f);
    EXPECT_NE(picture.surface, nullptr);
}

TEST_F(PictureLoadTest, MemoryLoadsRejectBadBuffersAndReloadByTheirName) {
    const Pixels pixels = Gradient(4, 4, false);
    const std::string file = Write("m.bmp", K_IMAGE_BMP, pixels, false);
    const std::vector<uint8_t> bytes = d3dtest::ReadBytes(file);
    Probe picture;
    // A null buffer and a negative length are turned away before a surface is requested, for
    // texture and keyed loads alike.
    EXPECT_FALSE(picture.LoadPictureFromMemory("m.bmp", nullptr, 10, true, true));
    EXPECT_STREQ(picture.fileName, "");
    EXPECT_FALSE(picture.LoadPictureFromMemory("m.bmp", bytes.data(), -1, true, true));
    EXPECT_FALSE(picture.LoadKeyedPictureFromMemory("m.bmp", nullptr, 10, 0, 0));
    EXPECT_TRUE(directDraw.requests.empty());

    // Named after a file that exists: a restore reads that file.
    ASSERT_TRUE(picture.LoadPictureFromMemory(file.c_str(), bytes.data(),
                                              static_cast<int>(bytes.size()), true, true));
    // The object reloads through the name it was given and not through the caller's buffer, so
    // pictures loaded from memory come back after a restore just when that name can be read as a
    // file.
    EXPECT_TRUE(picture.RestoreSurface());
    EXPECT_NE(picture.surface, nullptr);

    // Named after no file: the restore leaves it empty, its name cleared.
    ASSERT_TRUE(picture.LoadPictureFromMemory("only-in-memory.bmp", bytes.data(),
                                              static_cast<int>(bytes.size()), true, true));
    EXPECT_STREQ(picture.fileName, "only-in-memory.bmp");
    EXPECT_FALSE(picture.RestoreSurface());
    EXPECT_EQ(picture.surface, nullptr);
    EXPECT_STREQ(picture.fileName, "");
}

// Fills every new surface with a pattern: 32-bit (y << 16 | x), 16-bit
// (y << 8 | x), so the key read can be traced to its pixel.
void Pattern(FakeSurface &s) {
    // Runs when the surface is created, before the picture is drawn into it, and the expected keys
    // below are these values. The 16-bit form stays unambiguous up to 256 x 256, since x and y
    // have eight bits each.
    for (DWORD y = 0; y < s.desc.dwHeight; ++y) {
        for (DWORD x = 0; x < s.desc.dwWidth; ++x) {
            if (s.bytesPerPixel == 4)
                s.SetPixel32(static_cast<int>(x), static_cast<int>(y), y << 16 | x);
            else
                s.SetPixel16(static_cast<int>(x), static_cast<int>(y),
                             static_cast<uint16_t>(y << 8 | x));
        }
    }
}

TEST_F(PictureLoadTest, KeyedLoadTriesThePlacementsInOrderWithTheDisplayFormat) {
    const std::string file = Write("k.bmp", K_IMAGE_BMP, Gradient(30, 20, false), false);
    // Refuses everything but system memory, so the third placement is the first to succeed and all
    // three requests are recorded in their order.
    directDraw.createRule = [](const DDSURFACEDESC2 &desc) {
        return (desc.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY) ? DD_OK : DDERR_OUTOFVIDEOMEMORY;
    };
    Probe picture;
    ASSERT_TRUE(picture.LoadKeyedPicture(file.c_str(), -1, -1));
    ASSERT_EQ(directDraw.requests.size(), 3u);
    const DWORD expected[3] = {DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY,
                               DDSCAPS_OFFSCREENPLAIN | DDSCAPS_NONLOCALVIDMEM,
                               DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY};
    for (int i = 0; i < 3; ++i) {
        const DDSURFACEDESC2 &desc = directDraw.requests[static_cast<size_t>(i)];
        EXPECT_EQ(desc.ddsCaps.dwCaps, expected[i]) << i;
        // There is no DDSD_PIXELFORMAT among the flags, which is how DirectDraw is told to use the
        // display's format. The size is the picture's own, 30 x 20, not a power of two as for
        // textures.
        EXPECT_EQ(desc.dwFlags, static_cast<DWORD>(DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH)) << i;
        EXPECT_EQ(desc.dwWidth, 30u);
        EXPECT_EQ(desc.dwHeight, 20u);
    }
    EXPECT_TRUE(picture.isKeyed);
    EXPECT_EQ(picture.textureWidth, 30.0f);
    EXPECT_EQ(picture.textureHeight, 20.0f);
    EXPECT_EQ(picture.GetWidth(), 30.0f);
    EXPECT_EQ(picture.GetHeight(), 20.0f);
    EXPECT_EQ(picture.keyX, -1);
    // The picture is drawn through one device context, which is given back. With the key at -1, -1
    // there is no pixel to read, so the surface is not locked at all.
    EXPECT_EQ(FakeOf(picture)->getDCs, 1);
    EXPECT_EQ(FakeOf(picture)->releaseDCs, 1);
    EXPECT_FALSE(FakeOf(picture)->hasColorKey);
    EXPECT_EQ(FakeOf(picture)->locks, 0);

    // With every placement refused, the keyed load drops its name as well as its surface, unlike a
    // refused texture, which keeps the name for a later try.
    directDraw.createRule = [](const DDSURFACEDESC2 &) { return DDERR_OUTOFMEMORY; };
    EXPECT_FALSE(picture.LoadKeyedPicture(file.c_str(), 0, 0));
    EXPECT_STREQ(picture.fileName, "");
    EXPECT_EQ(picture.surface, nullptr);
}

TEST_F(PictureLoadTest, KeyComesFromThePixelAtTheKeyPositionAtTheSurfaceDepth) {
    const std::string file = Write("k.bmp", K_IMAGE_BMP, Gradient(30, 20, false), false);
    struct Case {
        int bits;
        int keyX, keyY;
        bool keyed;
        DWORD key;
    };
    // The bounds are the picture's: 29, 19 is its last pixel and gives 19 << 16 | 29 = 0x0013001D,
    // while x = 30 and y = 20 are the first ones outside. At 16 bits, 3, 2 gives 2 << 8 | 3 =
    // 0x0203.
    const Case cases[] = {
        {32, 3, 2, true, 0x00020003},
        {32, 29, 19, true, 0x0013001D},
        {16, 3, 2, true, 0x0203},
        // No real screen depth: the surface's own.
        {-1, 3, 2, true, 0x00020003},
        // A key outside the picture: no key.
        {32, 30, 0, false, 0},
        {32, 0, 20, false, 0},
        {32, -1, 5, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bits << " bits, key " << c.keyX << "," << c.keyY);
        KGraphicD3D::SetDevice(&directDraw, &device, backBuffer.get(), 800, 600, c.bits);
        directDraw.onCreate = [&](FakeSurface &s) {
            // The request names no pixel format, so the fake is replaced by one of the screen's
            // depth. Pattern has to come after this, because the replacement brings its own pixels
            // and the pattern depends on the bytes per pixel.
            if (c.bits == 16) {
                s = FakeSurface(Describe(static_cast<int>(s.desc.dwWidth),
                                         static_cast<int>(s.desc.dwHeight), 16));
            }
            Pattern(s);
        };
        Probe picture;
        // The load succeeds in the rows without a key too; the picture is then just copied whole.
        EXPECT_TRUE(picture.LoadKeyedPicture(file.c_str(), c.keyX, c.keyY));
        FakeSurface *surface = FakeOf(picture);
        EXPECT_EQ(surface->hasColorKey, c.keyed);
        if (c.keyed) {
            EXPECT_EQ(surface->colorKeyFlags, static_cast<DWORD>(DDCKEY_SRCBLT));
            // The key is a range in DirectDraw; equal ends make it a single colour.
            EXPECT_EQ(surface->colorKey.dwColorSpaceLowValue, c.key);
            EXPECT_EQ(surface->colorKey.dwColorSpaceHighValue, c.key);
        }
        EXPECT_EQ(surface->locks, surface->unlocks);
        // The position is kept even when it gave no key, so a restore can repeat the load with the
        // same arguments.
        EXPECT_EQ(picture.keyX, c.keyX);
        EXPECT_EQ(picture.keyY, c.keyY);
    }
}

TEST_F(PictureLoadTest, KeyLeavesOutTheBitsOutsideTheColourMasks) {
    const std::string file = Write("k.bmp", K_IMAGE_BMP, Gradient(8, 8, false), false);
    // A 32-bit XRGB surface whose unused byte is set, as GDI leaves it.
    directDraw.onCreate = [](FakeSurface &s) {
        Pattern(s);
        // Set after Pattern, which would otherwise overwrite it. The pixel reads 0xFF00FF12, and
        // the colour masks cut it down to the key 0x0000FF12.
        s.SetPixel32(2, 1, 0xFF00FF12u);
    };
    Probe picture;
    EXPECT_TRUE(picture.LoadKeyedPicture(file.c_str(), 2, 1));
    EXPECT_EQ(FakeOf(picture)->colorKey.dwColorSpaceLowValue, 0x0000FF12u);
    EXPECT_EQ(FakeOf(picture)->colorKey.dwColorSpaceHighValue, 0x0000FF12u);
}

// A failed lock costs a keyed picture its key but not the load, because its pixels arrive through
// a device context. A texture's texels are written through the lock, so there the same failure
// ends the load.
TEST_F(PictureLoadTest, KeyedLoadWithALockThatGivesNoMemorySetsNoKey) {
    const std::string file = Write("k.bmp", K_IMAGE_BMP, Gradient(8, 8, false), false);
    struct Case {
        const char *name;
        HRESULT lockResult;
        bool lockWithoutMemory;
        int unlocks;
    };
    const Case cases[] = {
        {"refused", DDERR_SURFACEBUSY, false, 0},
        // A lock that succeeded is given back, memory or not.
        {"no memory", DD_OK, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        directDraw.onCreate = [&](FakeSurface &s) {
            s.lockResult = c.lockResult;
            s.lockWithoutMemory = c.lockWithoutMemory;
        };
        Probe picture;
        EXPECT_TRUE(picture.LoadKeyedPicture(file.c_str(), 0, 0));
        ASSERT_NE(picture.surface, nullptr);
        EXPECT_FALSE(FakeOf(picture)->hasColorKey);
        EXPECT_EQ(FakeOf(picture)->locks, 1);
        EXPECT_EQ(FakeOf(picture)->unlocks, c.unlocks);
    }
}

// Without a device context the surface would stay undrawn, so the load fails and releases it. This
// differs from a failed lock, after which the picture is still usable.
TEST_F(PictureLoadTest, KeyedLoadFailsWhenThePictureCannotBeDrawnIntoItsSurface) {
    const std::string file = Write("k.bmp", K_IMAGE_BMP, Gradient(8, 8, false), false);
    struct Case {
        const char *name;
        HRESULT dcResult;
        bool dcWithoutHandle;
        int releaseDCs;
    };
    const Case cases[] = {
        {"GetDC refused", DDERR_SURFACEBUSY, false, 0},
        // What GetDC gave is given back, even no context.
        {"GetDC gives no context", DD_OK, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        directDraw.onCreate = [&](FakeSurface &s) {
            s.dcResult = c.dcResult;
            s.dcWithoutHandle = c.dcWithoutHandle;
        };
        Probe picture;
        EXPECT_FALSE(picture.LoadKeyedPicture(file.c_str(), 0, 0));
        EXPECT_EQ(picture.surface, nullptr);
        // The picture has already let go of the surface, so the fake is fetched from directDraw to
        // see how it was treated.
        FakeSurface *made = directDraw.Last();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getDCs, 1);
        EXPECT_EQ(made->releaseDCs, c.releaseDCs);
        // The context has to be given back before the surface is released.
        EXPECT_EQ(made->releasesWhileInDC, 0);
        EXPECT_EQ(made->references, 0);
        // No key is read from a surface nothing was drawn into.
        EXPECT_EQ(made->locks, 0);
        EXPECT_FALSE(made->hasColorKey);
        // The name stays, so a later restore tries again.
        EXPECT_EQ(picture.fileName, file);
    }
}

TEST_F(PictureLoadTest, WithMaskAfterAKeyedLoadIsATextureAgain) {
    const std::string file = Write("k.bmp", K_IMAGE_BMP, Gradient(8, 8, false), false);
    Probe picture;
    ASSERT_TRUE(picture.LoadKeyedPicture(file.c_str(), 1, 1));
    ASSERT_TRUE(picture.LoadPictureWithMask(file.c_str(), file.c_str(), false));
    EXPECT_FALSE(picture.isKeyed);
    // Cleared so that the list holds the reload alone; RestoreSurface goes through the same load
    // methods, and the recorded text shows which one it chose and with what arguments.
    picture.loads.clear();
    EXPECT_TRUE(picture.RestoreSurface());
    ASSERT_EQ(picture.loads.size(), 1u);
    EXPECT_EQ(picture.loads[0], "LoadPictureWithMask(" + file + ", " + file + ", 1)");

    // And a keyed picture is restored keyed, with its key position.
    ASSERT_TRUE(picture.LoadKeyedPicture(file.c_str(), 2, 3));
    picture.loads.clear();
    EXPECT_TRUE(picture.RestoreSurface());
    ASSERT_EQ(picture.loads.size(), 1u);
    EXPECT_EQ(picture.loads[0], "LoadKeyedPicture(" + file + ", 2, 3)");
}

// BltFast does no clipping of its own, so the rectangle has to be cut to the 800 x 600 screen
// before the call.
TEST_F(PictureLoadTest, FastCopiesAreCutAtTheScreenEdges) {
    const std::string file = Write("k.bmp", K_IMAGE_BMP, Gradient(100, 50, false), false);
    Probe picture;
    ASSERT_TRUE(picture.LoadKeyedPicture(file.c_str(), 0, 0));
    struct Case {
        float sx1, sy1, sx2, sy2;
        int dx, dy;
        bool keyed;
        DWORD x, y;
        RECT rect;
    };
    // At 750, 580 there is room for 50 x 20 pixels, so the source ends at 50, 20. At -10, -5 the
    // copy starts at 0, 0 and the source at 10, 5. Fractional source edges are cut down to whole
    // pixels: 0.9, 1.5, 40.7, 30.2 become 0, 1, 40, 30.
    const Case cases[] = {
        {0, 0, 100, 50, 750, 580, false, 750, 580, {0, 0, 50, 20}},
        {0, 0, 100, 50, 10, 20, true, 10, 20, {0, 0, 100, 50}},
        {0.9f, 1.5f, 40.7f, 30.2f, 5, 6, false, 5, 6, {0, 1, 40, 30}},
        // Off the left and top edges the part beyond the edge is left out.
        {0, 0, 100, 50, -10, -5, false, 0, 0, {10, 5, 100, 50}},
    };
    for (const Case &c : cases) {
        // Emptied so that entry 0 is this case's copy.
        backBuffer->fastCopies.clear();
        if (c.keyed)
            picture.BlitFastKeyed(c.sx1, c.sy1, c.sx2, c.sy2, static_cast<int16_t>(c.dx),
                                  static_cast<int16_t>(c.dy));
        else
            picture.BlitFast(c.sx1, c.sy1, c.sx2, c.sy2, static_cast<int16_t>(c.dx),
                             static_cast<int16_t>(c.dy));
        ASSERT_EQ(backBuffer->fastCopies.size(), 1u);
        const FakeSurface::FastCopy &copy = backBuffer->fastCopies[0];
        EXPECT_EQ(copy.x, c.x);
        EXPECT_EQ(copy.y, c.y);
        EXPECT_EQ(copy.source, picture.surface);
        EXPECT_EQ(copy.rect.left, c.rect.left);
        EXPECT_EQ(copy.rect.top, c.rect.top);
        EXPECT_EQ(copy.rect.right, c.rect.right);
        EXPECT_EQ(copy.rect.bottom, c.rect.bottom);
        EXPECT_EQ(copy.flags,
                  static_cast<DWORD>(c.keyed ? DDBLTFAST_SRCCOLORKEY : DDBLTFAST_NOCOLORKEY));
    }
}

TEST_F(PictureLoadTest, LostFastCopySourceIsReloadedAndNotCopied) {
    const std::string file = Write("k.bmp", K_IMAGE_BMP, Gradient(10, 10, false), false);
    Probe picture;
    ASSERT_TRUE(picture.LoadKeyedPicture(file.c_str(), 0, 0));
    FakeSurface *old = FakeOf(picture);
    // The loss is noticed during the copy. The picture is reloaded with its key setting, but this
    // call copies nothing; the picture appears with the next call.
    old->lost = true;
    picture.BlitFast(0, 0, 10, 10, 0, 0);
    EXPECT_TRUE(backBuffer->fastCopies.empty());
    EXPECT_EQ(old->releases, 1);
    // The old fake still exists after its release, so its address cannot have been reused and a
    // different pointer does mean a new surface.
    EXPECT_NE(picture.surface, old);
    EXPECT_TRUE(picture.isKeyed);

    KGraphicD3D::SetDevice(&directDraw, &device, nullptr, 800, 600, 32);
    picture.BlitFast(0, 0, 10, 10, 0, 0); // no back buffer: nothing
    EXPECT_TRUE(backBuffer->fastCopies.empty());
}

} // namespace
