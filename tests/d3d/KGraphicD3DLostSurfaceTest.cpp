// A real loss of surfaces under Wine: a full-screen 800 x 600 x 32 Direct3D
// window whose display mode is changed behind its back loses its video
// memory surfaces; its next frames rebuild the device, and every picture is
// made again by the picture class's restore: the keyed picture and the
// texture from their files, the owner-made one marked for its owner.
#include <windows.h>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "D3DTestPictures.h"
#include "KGraphicD3D.h"
#include "KRenderWindowD3D.h"

using d3dtest::Pixels;
using d3dtest::Probe;
using d3dtest::Rgba;

namespace {

// The 0xRRGGBB value of a back-buffer pixel (32-bit XRGB), or -1.
long long PixelAt(int x, int y) {
    IDirectDrawSurface7 *surface = KGraphicD3D::backBuffer;
    DDSURFACEDESC2 desc;
    memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    if (!surface || FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr)))
        return -1;
    long long value = -1;
    if (desc.ddpfPixelFormat.dwRGBBitCount == 32) {
        uint32_t v;
        memcpy(&v, static_cast<const uint8_t *>(desc.lpSurface) + y * desc.lPitch + x * 4, 4);
        value = v & 0xFFFFFF;
    }
    surface->Unlock(nullptr);
    return value;
}

TEST(PictureFullScreenLossTest, DisplayModeChangeBehindTheWindowBringsEveryPictureBack) {
    KRenderWindowD3D *window = new KRenderWindowD3D(false);
    ASSERT_TRUE(window->Create(800, 600, 32, false, "Lost surfaces"));
    d3dtest::TempFolder folder;
    const std::string keyedFile = folder.Path("keyed.bmp");
    const std::string textureFile = folder.Path("texture.bmp");
    ASSERT_TRUE(d3dtest::WritePicture(keyedFile, K_IMAGE_BMP,
                                      Pixels(16, 16, Rgba{255, 0, 255, 255}), false));
    ASSERT_TRUE(
        d3dtest::WritePicture(textureFile, K_IMAGE_BMP, Pixels(8, 8, Rgba{0, 255, 0, 255}), false));
    Probe keyed;
    Probe texture;
    Probe owned;
    ASSERT_TRUE(keyed.LoadKeyedPicture(keyedFile.c_str(), -1, -1));
    ASSERT_TRUE(texture.LoadPicture(textureFile.c_str(), true, true));
    uint32_t white = 0xFFFFFFFFu;
    ASSERT_TRUE(owned.MakeFromPixels(&white, 1, 1, true));
    owned.restoreState = 1;
    IDirect3DDevice7 *const before = KGraphicD3D::device;

    DEVMODEA mode;
    memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = 640;
    mode.dmPelsHeight = 480;
    mode.dmBitsPerPel = 32;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    ASSERT_EQ(ChangeDisplaySettingsA(&mode, 0), DISP_CHANGE_SUCCESSFUL);
    const bool lost = keyed.surface->IsLost() == DDERR_SURFACELOST;
    ChangeDisplaySettingsA(nullptr, 0);
    if (!lost) {
        delete window;
        GTEST_SKIP() << "the mode change lost no surface here";
    }

    for (int i = 0; i < 20 && KGraphicD3D::device == before; ++i)
        window->FlipFrame(false, true);
    ASSERT_NE(KGraphicD3D::device, before) << "the window made no new device";

    ASSERT_NE(keyed.surface, nullptr);
    EXPECT_EQ(keyed.surface->IsLost(), DD_OK);
    EXPECT_TRUE(keyed.isKeyed);
    ASSERT_NE(texture.surface, nullptr);
    EXPECT_EQ(owned.surface, nullptr);
    EXPECT_EQ(owned.restoreState, 2);

    window->SetClearColor(0, 0, 0, 1);
    window->SetView(0, 0, 0, 1, true);
    keyed.BlitFast(0, 0, 16, 16, 10, 10);
    texture.Blit(0, 0, 8, 8, 100, 100, false, false);
    owned.Blit(0, 0, 1, 1, 200, 200, false, false);
    EXPECT_EQ(PixelAt(12, 12), 0xFF00FF);
    EXPECT_EQ(PixelAt(103, 103), 0x00FF00);
    EXPECT_EQ(PixelAt(200, 200), 0x000000);
    delete window;
    ChangeDisplaySettingsA(nullptr, 0);
}

} // namespace
