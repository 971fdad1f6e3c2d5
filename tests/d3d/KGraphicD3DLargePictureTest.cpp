// Camera-sized pictures under Direct3D for real (Wine's wined3d), one at a
// time and two held at once as in a cross-fade: each loads at its size and
// draws its colour at the screen's centre. Each 8192-sided texture is held
// twice (the runtime's copy and the driver's), 512 MiB, and the decoded copy
// comes on top while a picture loads: two such pictures need the addresses
// above 2 GiB.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "D3DTestPictures.h"
#include "KGraphicD3D.h"
#include "KRenderWindowD3D.h"
#include "LargeJpeg.h"

namespace {

using largejpeg::LargeCase;

// 0xRRGGBB at (x, y) of the locked back buffer; -1 when it cannot be read.
long PixelAt(int x, int y) {
    IDirectDrawSurface7 *back = KGraphicD3D::backBuffer;
    DDSURFACEDESC2 desc;
    memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    if (!back || FAILED(back->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr)))
        return -1;
    long pixel = -1;
    if (desc.ddpfPixelFormat.dwRGBBitCount == 32) {
        uint32_t value;
        memcpy(&value, static_cast<const uint8_t *>(desc.lpSurface) + y * desc.lPitch + x * 4, 4);
        pixel = static_cast<long>(value & 0xFFFFFF);
    }
    back->Unlock(nullptr);
    return pixel;
}

bool Near(long pixel, uint8_t r, uint8_t g, uint8_t b) {
    const int tolerance = 8; // JPEG rounding
    return pixel >= 0 && abs(static_cast<int>(pixel >> 16 & 255) - r) <= tolerance &&
           abs(static_cast<int>(pixel >> 8 & 255) - g) <= tolerance &&
           abs(static_cast<int>(pixel & 255) - b) <= tolerance;
}

class LargePictureD3DTest : public ::testing::TestWithParam<LargeCase> {
protected:
    static void SetUpTestSuite() {
        window = new KRenderWindowD3D(false);
        if (!window->Create(800, 600, -1, true, "Direct3D large pictures")) {
            delete window;
            window = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete window;
        window = nullptr;
    }

    static KRenderWindowD3D *window;
    d3dtest::TempFolder folder;
};

KRenderWindowD3D *LargePictureD3DTest::window = nullptr;

TEST_P(LargePictureD3DTest, EachPictureLoadsAtItsSizeAndShowsItsColour) {
    ASSERT_NE(window, nullptr) << "no Direct3D window";
    const LargeCase c = GetParam();
    std::vector<std::unique_ptr<KGraphicD3D>> pictures;
    for (int i = 0; i < c.pictures; ++i) {
        const std::string path = folder.Path("large" + std::to_string(i) + ".jpg");
        ASSERT_TRUE(largejpeg::WriteFlat(path, c.width, c.height, 200,
                                         static_cast<uint8_t>(60 + 120 * i), 40));
        pictures.emplace_back(new KGraphicD3D());
        // As the slideshow loads a slide.
        EXPECT_TRUE(pictures.back()->LoadPicture(path.c_str(), true, true)) << "picture " << i;
        ASSERT_EQ(pictures.back()->GetWidth(), c.width) << "picture " << i;
        ASSERT_EQ(pictures.back()->GetHeight(), c.height) << "picture " << i;
    }
    // Each drawn alone, centred as the slideshow draws it, after all were
    // loaded: the first still shows while the second is held.
    for (int i = 0; i < c.pictures; ++i) {
        window->SetClearColor(0, 0, 0, 1);
        window->SetView(0, 0, 0, 1, true);
        pictures[i]->BlitAlphaRotoZoom(
            0, 0, static_cast<float>(c.width), static_cast<float>(c.height),
            static_cast<int16_t>((800 - c.width) / 2), static_cast<int16_t>((600 - c.height) / 2),
            0, 1.0f, 1.0f, false, false, 0, 0);
        const long centre = PixelAt(400, 300);
        EXPECT_TRUE(Near(centre, 200, static_cast<uint8_t>(60 + 120 * i), 40))
            << "picture " << i << " of " << c.pictures << " shows 0x" << std::hex << centre;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargePictureD3DTest, ::testing::ValuesIn(largejpeg::LargeCases()),
                         [](const ::testing::TestParamInfo<LargeCase> &info) {
                             return largejpeg::LargeCaseName(info.param);
                         });

} // namespace
