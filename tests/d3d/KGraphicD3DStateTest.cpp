// The Direct3D picture's class state against the recording fakes: defaults,
// the registry of live pictures, blend factors, the device's initial states,
// the bound-texture cache, freeing, and the restore after lost surfaces.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FakeDeviceTest.h"

using d3dtest::Gradient;
using d3dtest::Probe;
using picfake::FakeCall;
using picfake::FakeSurface;

namespace {

// The fixture adds nothing to its base; the fake device, DirectDraw object and back buffer that
// the tests inspect are set up there.
class PictureStateTest : public FakeDeviceTest {};

// A second picture is built beside the first so that the registry check proves appending: the
// newest entry has to be at the back, with the older one still in front of it.
TEST_F(PictureStateTest, NewPictureIsEmptyWithDefaultsAndLastInRegistry) {
    Probe first;
    Probe picture;
    EXPECT_EQ(picture.GetWidth(), 0.0f);
    EXPECT_EQ(picture.GetHeight(), 0.0f);
    EXPECT_EQ(picture.surface, nullptr);
    EXPECT_EQ(picture.restoreState, 0);
    ASSERT_EQ(KGraphicD3D::instances.size(), 2u);
    EXPECT_EQ(KGraphicD3D::instances.back(), &picture);
    // These two factors are the pair that SetBlendMode(1) stores, so a new picture starts out as
    // if that mode had been chosen.
    EXPECT_EQ(picture.blendSource, D3DBLEND_SRCALPHA);
    EXPECT_EQ(picture.blendDestination, D3DBLEND_INVSRCALPHA);
    EXPECT_EQ(picture.addressValue, D3DTADDRESS_CLAMP);
    EXPECT_EQ(picture.filterValue, D3DTFG_POINT);
    EXPECT_FALSE(picture.wrapRepeat);
    EXPECT_FALSE(picture.linearFiltering);
    EXPECT_FALSE(picture.modulate);
    EXPECT_FALSE(picture.colorKeyEnabled);
    EXPECT_EQ(picture.modRed, 1.0f);
    EXPECT_EQ(picture.modAlpha, 1.0f);
    EXPECT_EQ(picture.drawAlpha, 1.0f);
    EXPECT_EQ(picture.scaleX, 1.0f);
    EXPECT_EQ(picture.scaleY, 1.0f);
    EXPECT_STREQ(picture.fileName, "");
    EXPECT_STREQ(picture.maskFileName, "");
    EXPECT_FALSE(picture.hasMask);
    EXPECT_FALSE(picture.isKeyed);
    EXPECT_FALSE(picture.trueColour);
    EXPECT_FALSE(picture.hasAlpha);
    // Construction makes no device or DirectDraw call.
    EXPECT_TRUE(device.calls.empty());
    EXPECT_TRUE(directDraw.requests.empty());
}

TEST_F(PictureStateTest, WorksWithoutAnyDevice) {
    // The device, DirectDraw object and back buffer are class-wide, so this takes them away from
    // each picture at once. SetDevice itself has to cope with a null device here, because it
    // normally sends the initial states to the device it is given.
    KGraphicD3D::SetDevice(nullptr, nullptr, nullptr, 0, 0, 0);
    Probe picture;
    picture.SetBlendMode(K_BLEND_ADDITIVE);
    // The raw factors replace the pair that the additive mode has just stored, which is why
    // blendSource is expected to be 2 below.
    picture.SetBlendFactors(2, 1);
    picture.SetScale(2.0f, 3.0f);
    picture.FreePicture();
    picture.SelectTexture();
    EXPECT_EQ(picture.GetWidth(), 0.0f);
    EXPECT_EQ(picture.blendSource, 2);
    EXPECT_EQ(picture.scaleY, 3.0f);
    // Nothing to draw with, nothing drawn, nothing crashes.
    picture.DrawPixel(1, 1, 1, 1, 1, 1);
    picture.DrawLine(0, 0, 5, 5, 1, 1, 1, 1);
    picture.DrawFilledRect(0, 0, 5, 5, 1, 1, 1, 1);
    // Calls that have to make a surface report the missing device through their result, while the
    // drawing calls above return nothing and simply do nothing.
    EXPECT_FALSE(picture.GrabScreen(nullptr));
    uint32_t pixel = 0xFFFFFFFF;
    EXPECT_FALSE(picture.MakeFromPixels(&pixel, 1, 1, true));
    EXPECT_EQ(picture.surface, nullptr);
    picture.FinishRendering();
}

// The registry holds plain pointers, so a destructor has to take its own entry out or RestoreAll
// would later walk into a dead picture. The order of the rest matters because RestoreAll rebuilds
// in registry order.
TEST_F(PictureStateTest, DestroyingOnePictureKeepsTheOthersInOrder) {
    Probe *a = new Probe;
    Probe *b = new Probe;
    Probe *c = new Probe;
    // Removing the middle entry moves c from index 2 to index 1 and leaves a at index 0.
    delete b;
    ASSERT_EQ(KGraphicD3D::instances.size(), 2u);
    EXPECT_EQ(KGraphicD3D::instances[0], a);
    EXPECT_EQ(KGraphicD3D::instances[1], c);
    delete a;
    delete c;
    EXPECT_TRUE(KGraphicD3D::instances.empty());
}

TEST_F(PictureStateTest, BlendModesSetTheirFactorsAndOtherValuesChangeNothing) {
    struct Case {
        int mode;
        int source;
        int destination;
    };
    // Each row is a mode number with the source and destination factors it must store. Mode 4, for
    // example, keeps the source alpha but adds to the full destination.
    const Case cases[] = {
        {0, D3DBLEND_SRCALPHA, D3DBLEND_DESTALPHA}, {1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {2, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA},    {3, D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA},
        {4, D3DBLEND_SRCALPHA, D3DBLEND_ONE},       {5, D3DBLEND_ONE, D3DBLEND_ZERO},
        {6, D3DBLEND_INVSRCALPHA, D3DBLEND_ONE},
    };
    Probe picture;
    for (const Case &c : cases) {
        picture.SetBlendMode(c.mode);
        EXPECT_EQ(picture.blendSource, c.source) << "mode " << c.mode;
        EXPECT_EQ(picture.blendDestination, c.destination) << "mode " << c.mode;
    }
    // Mode 0 is chosen as the starting point because its destination factor differs from the
    // constructor's default. An unknown mode that fell back to the defaults would therefore show
    // up as a changed destination.
    picture.SetBlendMode(0);
    for (int mode : {7, -1, 100}) {
        picture.SetBlendMode(mode);
        EXPECT_EQ(picture.blendSource, D3DBLEND_SRCALPHA) << "mode " << mode;
        EXPECT_EQ(picture.blendDestination, D3DBLEND_DESTALPHA) << "mode " << mode;
    }
    // Raw factors are stored as given, unchecked.
    picture.SetBlendFactors(99, -3);
    EXPECT_EQ(picture.blendSource, 99);
    EXPECT_EQ(picture.blendDestination, -3);
}

TEST_F(PictureStateTest, SetDeviceSetsTheInitialStatesInOrderAndStoresTheScreen) {
    // A second fake device receives the states, so its call list holds what this one SetDevice
    // call sent and nothing from the fixture's own set-up.
    picfake::FakeDevice other;
    // The cache is given a non-null value first; otherwise the null check further down would pass
    // even if SetDevice left the cache alone.
    KGraphicD3D::currentTexture = backBuffer.get();
    KGraphicD3D::SetDevice(&directDraw, &other, backBuffer.get(), 640, 480, 16);

    struct Expected {
        const char *name;
        DWORD a, b, c;
    };
    // The order of the rows is part of the check. A render state is recorded as state and value
    // with c left at 0, while a texture stage state is recorded as stage, state and value.
    const Expected expected[] = {
        {"SetRenderState", D3DRENDERSTATE_LIGHTING, FALSE, 0},
        {"SetRenderState", D3DRENDERSTATE_ZENABLE, D3DZB_FALSE, 0},
        {"SetRenderState", D3DRENDERSTATE_CULLMODE, D3DCULL_NONE, 0},
        {"SetRenderState", D3DRENDERSTATE_COLORVERTEX, TRUE, 0},
        {"SetTextureStageState", 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
        {"SetTextureStageState", 0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
        {"SetTextureStageState", 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
        {"SetRenderState", D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA, 0},
        {"SetRenderState", D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA, 0},
        {"SetTextureStageState", 0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP},
        {"SetTextureStageState", 0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP},
        {"SetTextureStageState", 0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP},
        {"SetTextureStageState", 0, D3DTSS_MAGFILTER, D3DTFG_POINT},
        {"SetTextureStageState", 0, D3DTSS_MINFILTER, D3DTFN_POINT},
        {"SetRenderState", D3DRENDERSTATE_TEXTUREPERSPECTIVE, FALSE, 0},
        {"SetRenderState", D3DRENDERSTATE_ALPHATESTENABLE, FALSE, 0},
        {"SetRenderState", D3DRENDERSTATE_DITHERENABLE, FALSE, 0},
        {"SetRenderState", D3DRENDERSTATE_CLIPPING, TRUE, 0},
        {"SetRenderState", D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_NONE, 0},
        {"SetRenderState", D3DRENDERSTATE_EDGEANTIALIAS, FALSE, 0},
    };
    // The count has to match before the loop starts, since the loop runs over the recorded calls
    // and uses the same index into the expected table. It also catches an extra call at the end.
    ASSERT_EQ(other.calls.size(), sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < other.calls.size(); ++i) {
        const FakeCall &call = other.calls[i];
        EXPECT_EQ(call.name, expected[i].name) << "call " << i;
        EXPECT_EQ(call.a, expected[i].a) << "call " << i;
        EXPECT_EQ(call.b, expected[i].b) << "call " << i;
        EXPECT_EQ(call.c, expected[i].c) << "call " << i;
    }
    EXPECT_EQ(KGraphicD3D::device, &other);
    EXPECT_EQ(KGraphicD3D::directDraw, &directDraw);
    EXPECT_EQ(KGraphicD3D::backBuffer, backBuffer.get());
    EXPECT_EQ(KGraphicD3D::currentTexture, nullptr);
    EXPECT_EQ(KGraphicD3D::screenWidth, 640);
    EXPECT_EQ(KGraphicD3D::screenHeight, 480);
    EXPECT_EQ(KGraphicD3D::screenBitsPerPixel, 16);
    // The device must not be used by the tear-down of this test.
    KGraphicD3D::SetDevice(&directDraw, &device, backBuffer.get(), 800, 600, 32);
}

// BindIfNeeded compares the picture's surface with the class-wide currentTexture and calls the
// device when they differ. Two binds in a row therefore cost one SetTexture.
TEST_F(PictureStateTest, BindingCallsSetTextureOnlyWhenTheCacheDiffers) {
    Probe picture;
    ASSERT_TRUE(picture.LoadPicture(
        Write("a.bmp", K_IMAGE_BMP, Gradient(8, 8, false), false).c_str(), true, true));
    // This drops the calls recorded while loading, so the counts below belong to the binds alone.
    // Loading does not bind the picture, which is why the first bind still reaches the device.
    device.Forget();
    EXPECT_TRUE(picture.BindIfNeeded());
    EXPECT_TRUE(picture.BindIfNeeded());
    EXPECT_EQ(device.Count("SetTexture"), 1);
    EXPECT_EQ(KGraphicD3D::currentTexture, picture.surface);

    // A new device forgets the binding.
    KGraphicD3D::SetDevice(&directDraw, &device, backBuffer.get(), 800, 600, 32);
    device.Forget();
    EXPECT_TRUE(picture.BindIfNeeded());
    EXPECT_EQ(device.Count("SetTexture"), 1);
}

TEST_F(PictureStateTest, RefusedBindingIsTriedAgainRatherThanCached) {
    Probe picture;
    ASSERT_TRUE(picture.LoadPicture(
        Write("a.bmp", K_IMAGE_BMP, Gradient(8, 8, false), false).c_str(), true, true));
    IDirectDrawSurface7 *before = backBuffer.get();
    // The cache starts on some other surface, so the test can tell an untouched cache from one
    // that was cleared or moved to the refused texture.
    KGraphicD3D::currentTexture = before;
    device.setTextureResult = DDERR_GENERIC;
    device.Forget();
    EXPECT_FALSE(picture.BindIfNeeded());
    EXPECT_EQ(KGraphicD3D::currentTexture, before);
    // The second attempt has to reach the device again. Had the first one stored the picture's
    // surface in the cache, this call would have returned true without any SetTexture, leaving the
    // wrong texture in use.
    EXPECT_FALSE(picture.BindIfNeeded());
    EXPECT_EQ(device.Count("SetTexture"), 2);
    device.setTextureResult = DD_OK;
    EXPECT_TRUE(picture.BindIfNeeded());
    EXPECT_EQ(KGraphicD3D::currentTexture, picture.surface);
}

TEST_F(PictureStateTest, EmptyPictureBindsNothing) {
    Probe picture;
    // An empty picture has a null surface, which would equal a null cache and could pass for
    // already bound. A non-null cache makes sure that the missing surface itself is what stops the
    // bind.
    KGraphicD3D::currentTexture = backBuffer.get();
    EXPECT_FALSE(picture.BindIfNeeded());
    EXPECT_EQ(device.Count("SetTexture"), 0);
    EXPECT_EQ(KGraphicD3D::currentTexture, backBuffer.get());
}

// The bind hands the old surface to the device, finds it lost and rebuilds the picture from its
// file. It still returns true, and the rebuilt surface is first used by the following bind.
TEST_F(PictureStateTest, BindingALostSurfaceRestoresItAndTheNextBindUsesTheNewOne) {
    Probe picture;
    const std::string file = Write("a.bmp", K_IMAGE_BMP, Gradient(8, 8, false), false);
    ASSERT_TRUE(picture.LoadPicture(file.c_str(), true, true));
    FakeSurface *old = FakeOf(picture);
    old->lost = true;
    device.Forget();
    EXPECT_TRUE(picture.BindIfNeeded());
    EXPECT_EQ(device.Count("SetTexture"), 1);
    EXPECT_EQ(device.texture, old); // this draw goes on with the old binding
    // The old fake can still be read after its release, so its address cannot have been reused and
    // the comparison with the new surface below means something.
    EXPECT_EQ(old->releases, 1);
    ASSERT_NE(picture.surface, nullptr);
    EXPECT_NE(picture.surface, old);
    // The restore clears the cache because the device still has the old surface set. With the
    // cache cleared, the next bind is certain to call SetTexture with the new one.
    EXPECT_EQ(KGraphicD3D::currentTexture, nullptr);
    EXPECT_TRUE(picture.BindIfNeeded());
    EXPECT_EQ(device.texture, picture.surface);
}

// Freeing detaches attached surfaces, releases the surface and clears the pointer, but the picture
// size and texture size stay readable afterwards.
TEST_F(PictureStateTest, FreePictureReleasesTheSurfaceAndKeepsTheSize) {
    Probe picture;
    ASSERT_TRUE(picture.LoadPicture(
        Write("a.bmp", K_IMAGE_BMP, Gradient(30, 20, false), false).c_str(), true, true));
    FakeSurface *fake = FakeOf(picture);
    picture.FreePicture();
    EXPECT_EQ(picture.surface, nullptr);
    EXPECT_EQ(fake->deleteAttached, 1);
    // Flags of 0 and a null surface ask DirectDraw to detach every attached surface instead of a
    // particular one.
    EXPECT_EQ(fake->deleteAttachedFlags, 0u);
    EXPECT_EQ(fake->deleteAttachedSurface, nullptr);
    EXPECT_EQ(fake->releases, 1);
    EXPECT_EQ(picture.GetWidth(), 30.0f);
    EXPECT_EQ(picture.GetHeight(), 20.0f);
    // The texture is wider than the picture: 30 pixels were rounded up to the next power of two,
    // 32.
    EXPECT_EQ(picture.textureWidth, 32.0f);
    // A second free finds the null pointer and must not release again, so the count stays at 1.
    picture.FreePicture();
    EXPECT_EQ(fake->releases, 1);
}

TEST_F(PictureStateTest, DestructorReleasesTheSurface) {
    // The pointer is declared outside the block so that the fake can be examined after the picture
    // has been destroyed.
    FakeSurface *fake;
    {
        Probe picture;
        ASSERT_TRUE(picture.LoadPicture(
            Write("a.bmp", K_IMAGE_BMP, Gradient(4, 4, false), false).c_str(), true, true));
        fake = FakeOf(picture);
    }
    EXPECT_EQ(fake->releases, 1);
    EXPECT_EQ(fake->references, 0);
}

// A picture made from pixels has no file to reload, so a restore can only drop its surface. A
// restoreState of 1 asks for a mark, and the restore answers by setting it to 2 so that the owner
// can see the contents are gone.
TEST_F(PictureStateTest, OwnerMadePictureIsMarkedForItsOwnerAndStaysEmpty) {
    Probe picture;
    uint32_t pixels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x80FFFFFF};
    ASSERT_TRUE(picture.MakeFromPixels(pixels, 2, 2, true));
    // The owner has to set this itself; without it the state stays at 0 through a restore, as the
    // RestoreAll test shows.
    picture.restoreState = 1;
    FakeSurface *fake = FakeOf(picture);
    EXPECT_FALSE(picture.RestoreSurface());
    EXPECT_EQ(picture.restoreState, 2);
    EXPECT_EQ(picture.surface, nullptr);
    EXPECT_EQ(fake->releases, 1);
    EXPECT_EQ(fake->deleteAttached, 0); // the restore only releases
    // Restoring once more with no surface left must neither fail nor move the state on from 2.
    EXPECT_FALSE(picture.RestoreSurface());
    EXPECT_EQ(picture.restoreState, 2);
    EXPECT_TRUE(picture.loads.empty());
}

// Each case loads a picture one way, restores it and compares the load that the probe recorded
// with the expected text. The flags have to survive in the picture, since RestoreSurface takes no
// arguments.
TEST_F(PictureStateTest, RestoreRepeatsTheLastLoadWithItsFlags) {
    const std::string file = Write("p.bmp", K_IMAGE_BMP, Gradient(8, 8, false), false);
    const std::string mask = Write("m.bmp", K_IMAGE_BMP, Gradient(8, 8, false), false);
    struct Case {
        const char *what;
        std::function<bool(Probe &)> load;
        std::string expectedReload;
        DWORD expectedBits; // of the texture the reload asks for
    };
    // In the mask case the first load passes false, yet the reload is expected to pass 1 and to
    // ask for 32 bits. The other two cases repeat their flags exactly.
    const Case cases[] = {
        {"16-bit with alpha", [&](Probe &p) { return p.LoadPicture(file.c_str(), false, true); },
         "LoadPicture(" + file + ", 0, 1)", 16},
        {"true colour", [&](Probe &p) { return p.LoadPicture(file.c_str(), true, false); },
         "LoadPicture(" + file + ", 1, 0)", 32},
        {"mask, 16-bit",
         [&](Probe &p) { return p.LoadPictureWithMask(file.c_str(), mask.c_str(), false); },
         "LoadPictureWithMask(" + file + ", " + mask + ", 1)", 32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Probe picture;
        ASSERT_TRUE(c.load(picture));
        // The first load is forgotten, together with its surface request, so the counts of one
        // below refer to the reload.
        picture.loads.clear();
        directDraw.requests.clear();
        // The picture is made the cached texture so that the last check can show the restore
        // clearing the cache; a cache left on the released surface would dangle.
        KGraphicD3D::currentTexture = picture.surface;
        FakeSurface *old = FakeOf(picture);
        EXPECT_TRUE(picture.RestoreSurface());
        ASSERT_EQ(picture.loads.size(), 1u);
        EXPECT_EQ(picture.loads[0], c.expectedReload);
        ASSERT_EQ(directDraw.requests.size(), 1u);
        EXPECT_EQ(directDraw.requests[0].ddpfPixelFormat.dwRGBBitCount, c.expectedBits);
        EXPECT_EQ(old->releases, 1);
        EXPECT_EQ(old->deleteAttached, 0);
        EXPECT_NE(picture.surface, nullptr);
        EXPECT_EQ(KGraphicD3D::currentTexture, nullptr);
    }
}

// The pictures get different widths so that the order of the surface requests can be read from
// them: 4, 16 and 64 in order of construction.
TEST_F(PictureStateTest, RestoreAllGoesFirstConstructedFirstAndLeavesPixelPicturesEmpty) {
    Probe small;
    Probe fromPixels;
    Probe large;
    Probe fileThenPixels;
    ASSERT_TRUE(small.LoadPicture(Write("s.bmp", K_IMAGE_BMP, Gradient(4, 4, false), false).c_str(),
                                  true, true));
    uint32_t pixels[16] = {};
    ASSERT_TRUE(fromPixels.MakeFromPixels(pixels, 4, 4, true));
    ASSERT_TRUE(large.LoadPicture(
        Write("l.bmp", K_IMAGE_BMP, Gradient(16, 16, false), false).c_str(), true, true));
    ASSERT_TRUE(fileThenPixels.LoadPicture(
        Write("f.bmp", K_IMAGE_BMP, Gradient(64, 2, false), false).c_str(), true, true));
    // This replaces the 64 x 2 file picture with a 2 x 2 pixel picture but does not make it forget
    // its file. The restore therefore brings back the file's picture, 64 wide.
    ASSERT_TRUE(fileThenPixels.MakeFromPixels(pixels, 2, 2, true));
    directDraw.requests.clear();

    KGraphicD3D::RestoreAll();

    // Three requests for four pictures: the one made from pixels alone asks for nothing, although
    // its surface is released.
    ASSERT_EQ(directDraw.requests.size(), 3u);
    EXPECT_EQ(directDraw.requests[0].dwWidth, 4u);
    EXPECT_EQ(directDraw.requests[1].dwWidth, 16u);
    EXPECT_EQ(directDraw.requests[2].dwWidth, 64u);
    EXPECT_NE(small.surface, nullptr);
    EXPECT_EQ(fromPixels.surface, nullptr);
    // The owner never set this to 1, so the restore leaves it at 0 and the picture becomes empty
    // without a mark.
    EXPECT_EQ(fromPixels.restoreState, 0);
    EXPECT_NE(large.surface, nullptr);
    EXPECT_NE(fileThenPixels.surface, nullptr);
    EXPECT_EQ(fileThenPixels.GetWidth(), 64.0f);
}

TEST_F(PictureStateTest, RestoreAllWithoutPicturesDoesNothing) {
    KGraphicD3D::RestoreAll();
    EXPECT_TRUE(device.calls.empty());
    EXPECT_TRUE(directDraw.requests.empty());
}

// Each channel is clamped to 0 to 1 before it is stored, so 2 becomes 1 and -1 becomes 0. All ones
// takes another path that just clears the modulate flag.
TEST_F(PictureStateTest, SetColorClampsAndAllOnesSwitchesModulationOff) {
    Probe picture;
    picture.SetColor(2.0f, -1.0f, 0.5f, 1.0f);
    EXPECT_TRUE(picture.modulate);
    EXPECT_EQ(picture.modRed, 1.0f);
    EXPECT_EQ(picture.modGreen, 0.0f);
    EXPECT_EQ(picture.modBlue, 0.5f);
    EXPECT_EQ(picture.modAlpha, 1.0f);
    picture.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_FALSE(picture.modulate);
    // Green and blue carry the proof here, because the stored red and alpha were already 1 and
    // would look the same either way.
    EXPECT_EQ(picture.modGreen, 0.0f); // the colour stored before stays
    EXPECT_EQ(picture.modBlue, 0.5f);
}

TEST_F(PictureStateTest, FilteringWrappingAndTransparentColourAreStoredOnly) {
    Probe picture;
    picture.SetTextureFiltering(true);
    picture.SetTextureWrap(true);
    picture.SetTransparentColor(true, 1, 2, 3);
    EXPECT_TRUE(picture.linearFiltering);
    // The numbers 2 and 1 mean linear and point in both the magnification and minification
    // enumerations of Direct3D 7, so one stored value serves both filters.
    EXPECT_EQ(picture.filterValue, 2);
    EXPECT_TRUE(picture.wrapRepeat);
    EXPECT_EQ(picture.addressValue, D3DTADDRESS_WRAP);
    EXPECT_TRUE(picture.colorKeyEnabled);
    EXPECT_EQ(picture.keyRed, 1);
    EXPECT_EQ(picture.keyGreen, 2);
    EXPECT_EQ(picture.keyBlue, 3);
    picture.SetTextureFiltering(false);
    picture.SetTextureWrap(false);
    EXPECT_EQ(picture.filterValue, 1);
    EXPECT_EQ(picture.addressValue, D3DTADDRESS_CLAMP);
    // None of the setters touched the device, so they can be called at any time, even with no
    // device set.
    EXPECT_TRUE(device.calls.empty());
}

// Unlike BindIfNeeded, this call does not consult the cache before binding, so two calls give two
// SetTexture calls. It still updates the cache, which lets a later BindIfNeeded skip its own call.
TEST_F(PictureStateTest, SelectTextureBindsAlwaysAndWithoutSurfaceDoesNothing) {
    Probe empty;
    empty.SelectTexture();
    EXPECT_EQ(device.Count("SetTexture"), 0);

    Probe picture;
    ASSERT_TRUE(picture.LoadPicture(
        Write("a.bmp", K_IMAGE_BMP, Gradient(4, 4, false), false).c_str(), true, true));
    device.Forget();
    picture.SelectTexture();
    picture.SelectTexture();
    EXPECT_EQ(device.Count("SetTexture"), 2);
    EXPECT_EQ(KGraphicD3D::currentTexture, picture.surface);
    EXPECT_EQ(device.texture, picture.surface);
}

} // namespace
