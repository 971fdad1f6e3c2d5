// One table of drawing cases run through both renderers: each case draws
// with KGraphic pictures into a cleared 800 x 600 frame of a Direct3D window
// and of an OpenGL window, and the two frames must match pixel for pixel.
// The cases are those where the two renderers promise the same picture: the
// Direct3D pixel offsets at their defaults, no turn, no per-picture scale.
#include <windows.h>

#include <GL/gl.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "D3DTestPictures.h"
#include "KGraphicD3D.h"
#include "KGraphicGL.h"
#include "KRenderWindowD3D.h"
#include "KRenderWindowGL.h"

using d3dtest::Pixels;
using d3dtest::Rgba;

namespace {

// A frame as 0xRRGGBB values, rows from the top.
using RgbFrame = std::vector<uint32_t>;
const int kWidth = 800;
const int kHeight = 600;

// Copies the Direct3D back buffer into a top-down frame. An empty frame stands for every failure:
// no surface, a refused Lock or a pixel layout other than the one handled below. SameFrames turns
// that into a test failure, so an unread frame can't pass as a match.
RgbFrame ReadDirect3D() {
    RgbFrame frame;
    IDirectDrawSurface7 *surface = KGraphicD3D::backBuffer;
    DDSURFACEDESC2 desc;
    memset(&desc, 0, sizeof desc);
    // DirectDraw tells structure versions apart by dwSize, so Lock fails unless it is filled in
    // first.
    desc.dwSize = sizeof desc;
    if (!surface || FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) {
        return frame;
    }
    const DDPIXELFORMAT &f = desc.ddpfPixelFormat;
    // Only 32-bit pixels with red in bits 16 to 23 and blue in bits 0 to 7 are read, since they
    // already have the 0xRRGGBB layout. Any other format leaves the frame empty but still reaches
    // the Unlock.
    if (f.dwRGBBitCount == 32 && f.dwRBitMask == 0xFF0000 && f.dwBBitMask == 0xFF) {
        frame.resize(static_cast<size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y) {
            // lPitch is the distance between rows in bytes. It may be more than kWidth * 4, so
            // rows can't be copied as one block.
            const uint8_t *row = static_cast<const uint8_t *>(desc.lpSurface) +
                                 static_cast<ptrdiff_t>(y) * desc.lPitch;
            for (int x = 0; x < kWidth; ++x) {
                uint32_t v;
                memcpy(&v, row + x * 4, 4);
                // The top byte is alpha or unused and may hold anything; left in, it would make
                // equal colours compare as different.
                frame[static_cast<size_t>(y) * kWidth + x] = v & 0xFFFFFF;
            }
        }
    }
    surface->Unlock(nullptr);
    return frame;
}

// Reads the back buffer of whichever OpenGL context is current on this thread, so the test makes
// the right one current first.
RgbFrame ReadOpenGL() {
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    RgbFrame frame(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // glReadPixels returns the bottom row first. Frame row 0 therefore comes from row 599
            // of the buffer, and row 599 from row 0, which gives the same top-down order as
            // ReadDirect3D.
            const uint8_t *p = &rgba[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4];
            frame[static_cast<size_t>(y) * kWidth + x] =
                static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
        }
    }
    return frame;
}

// Frames equal within tolerance per channel; reports the first differences
// and where each frame has anything but black.
::testing::AssertionResult SameFrames(const RgbFrame &d3d, const RgbFrame &gl, int tolerance) {
    if (d3d.size() != gl.size() || d3d.empty()) {
        return ::testing::AssertionFailure() << "frames not read";
    }
    int differences = 0;
    ::testing::AssertionResult result = ::testing::AssertionFailure();
    // Two black frames would agree without proving that anything was drawn, so at least one lit
    // pixel in either frame is required.
    bool anyLit = false;
    for (size_t i = 0; i < d3d.size(); ++i) {
        anyLit = anyLit || d3d[i] != 0 || gl[i] != 0;
        for (int shift : {0, 8, 16}) {
            const int a = static_cast<int>(d3d[i] >> shift & 255);
            const int b = static_cast<int>(gl[i] >> shift & 255);
            if (abs(a - b) > tolerance) {
                // Only the first five differing pixels are described, to keep the message short;
                // the rest are just counted. Index 16010 is reported as (10, 20), because 16010 =
                // 20 * 800 + 10.
                if (differences < 5) {
                    result << " (" << i % kWidth << ", " << i / kWidth << "): Direct3D " << std::hex
                           << d3d[i] << ", OpenGL " << gl[i] << std::dec << ";";
                }
                ++differences;
                // Leaves the channel loop, so a pixel that differs in several channels counts
                // once.
                break;
            }
        }
    }
    if (!anyLit)
        return ::testing::AssertionFailure() << "both frames are black";
    if (differences)
        return result << " " << differences << " pixels differ";
    return ::testing::AssertionSuccess();
}

// A 4 x 4 picture of distinct colours; with alpha, every alpha differs.
Pixels Colours(bool withAlpha) {
    Pixels p(4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The factors keep every channel within a byte: the last pixel (3, 3) gets red 250,
            // green 245, blue 240 - 75 - 105 = 60 and alpha 40 + 15 * 13 = 235. Alpha runs from 40
            // to 235, so no translucent pixel is fully clear or fully opaque.
            p.At(x, y) = Rgba{static_cast<uint8_t>(40 + x * 70), static_cast<uint8_t>(50 + y * 65),
                              static_cast<uint8_t>(240 - x * 25 - y * 35),
                              static_cast<uint8_t>(withAlpha ? 40 + (x + 4 * y) * 13 : 255)};
        }
    }
    return p;
}

struct Case {
    const char *name;
    // Draws with pictures the renderer made (opaque, translucent), loaded
    // with LoadPicture(file, true, true).
    std::function<void(KGraphic &opaque, KGraphic &translucent)> draw;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const Case &c, std::ostream *out) {
    *out << c.name;
}

// Each lambda sees only the KGraphic base class, so the same calls run unchanged on both
// renderers. A new row becomes a new test with no other change.
const Case kCases[] = {
    {"Blit", [](KGraphic &p, KGraphic &) { p.Blit(0, 0, 4, 4, 10, 20, false, false); }},
    {"BlitMirroredBoth", [](KGraphic &p, KGraphic &) { p.Blit(0, 0, 4, 4, 10, 20, true, true); }},
    {"BlitMirroredX", [](KGraphic &p, KGraphic &) { p.Blit(0, 0, 4, 4, 10, 20, true, false); }},
    {"BlitPartOfThePicture",
     [](KGraphic &p, KGraphic &) { p.Blit(1, 1, 3, 4, 5, 7, false, false); }},
    {"BlitF", [](KGraphic &p, KGraphic &) { p.BlitF(0, 0, 4, 4, 300.0f, 200.0f, false, false); }},
    {"BlitAlphaOfATranslucentPicture",
     [](KGraphic &, KGraphic &t) { t.BlitAlpha(0, 0, 4, 4, 40, 30, false, false); }},
    {"AlphaRotoZoomAtRest",
     [](KGraphic &p, KGraphic &t) {
         p.BlitAlphaRotoZoom(0, 0, 4, 4, 100, 50, 0, 1, 0.5f, false, false, 0, 0);
         t.BlitAlphaRotoZoom(0, 0, 4, 4, 200, 50, 0, 1, 1, true, false, 0, 0);
     }},
    {"ModulationColourAndAlpha",
     [](KGraphic &p, KGraphic &) {
         p.SetColor(1.0f, 0.5f, 0.0f, 0.5f);
         p.BlitAlpha(0, 0, 4, 4, 60, 70, false, false);
         p.BlitAlphaRotoZoom(0, 0, 4, 4, 80, 70, 0, 1, 0.5f, false, false, 0, 0);
     }},
    {"AdditiveOverAFilledRect",
     [](KGraphic &p, KGraphic &t) {
         // The filled rect gives the additive draw something other than black to add to. Both
         // pictures, at (8, 8) and (16, 8), lie inside its 64 x 64 area, so the two blend modes
         // are compared over the same background.
         p.DrawFilledRect(0, 0, 64, 64, 0.25f, 0.5f, 0.25f, 1.0f);
         t.SetBlendMode(K_BLEND_ADDITIVE);
         t.BlitAlpha(0, 0, 4, 4, 8, 8, false, false);
         t.SetBlendMode(K_BLEND_COPY);
         t.BlitAlpha(0, 0, 4, 4, 16, 8, false, false);
     }},
    {"HalfTransparentFilledRect",
     [](KGraphic &p, KGraphic &) { p.DrawFilledRect(10, 20, 30, 45, 1.0f, 0.0f, 0.0f, 0.5f); }},
};

// Both windows and the picture files are made once and shared by all cases, hence the static
// members.
class RenderersAgreeTest : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() {
        // The OpenGL window first: made after a Direct3D window of the same
        // process, while other test programs make windows, its Create hung.
        glWindow = new KRenderWindowGL(false);
        if (!glWindow->Create(kWidth, kHeight, -1, true, "OpenGL")) {
            delete glWindow;
            glWindow = nullptr;
        } else {
            // Create leaves its context current. The handles are kept so that the test can switch
            // back to it after Direct3D work.
            glDc = wglGetCurrentDC();
            glContext = wglGetCurrentContext();
        }
        d3dWindow = new KRenderWindowD3D(false);
        if (!d3dWindow->Create(kWidth, kHeight, -1, true, "Direct3D")) {
            delete d3dWindow;
            d3dWindow = nullptr;
        }
        folder = new d3dtest::TempFolder;
        opaqueFile = folder->Path("opaque.bmp");
        translucentFile = folder->Path("translucent.png");
        d3dtest::WritePicture(opaqueFile, K_IMAGE_BMP, Colours(false), false);
        d3dtest::WritePicture(translucentFile, K_IMAGE_PNG, Colours(true), true);
    }
    static void TearDownTestSuite() {
        delete d3dWindow;
        d3dWindow = nullptr;
        delete glWindow;
        glWindow = nullptr;
        delete folder;
        folder = nullptr;
    }
    // A fatal failure here makes GoogleTest skip the test body, so Draw is never handed a null
    // window.
    void SetUp() override {
        ASSERT_NE(d3dWindow, nullptr) << "no Direct3D window";
        ASSERT_NE(glWindow, nullptr) << "no OpenGL window";
        KGraphicD3D::SetTexelOffsets(0, 0, -0.5f, -0.5f);
    }

    // Picture selects the renderer and must fit both window and read. The frame is read before the
    // pictures are destroyed and with no present in between.
    template <typename Picture>
    static RgbFrame Draw(KRenderWindow *window, const Case &c, RgbFrame (*read)()) {
        window->SetClearColor(0, 0, 0, 1);
        window->SetView(0, 0, 0, 1, true);
        Picture opaque;
        Picture translucent;
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return without a value
        // and can't be used in a function that returns a frame.
        EXPECT_TRUE(opaque.LoadPicture(opaqueFile.c_str(), true, true));
        EXPECT_TRUE(translucent.LoadPicture(translucentFile.c_str(), true, true));
        c.draw(opaque, translucent);
        return read();
    }

    static KRenderWindowD3D *d3dWindow;
    static KRenderWindowGL *glWindow;
    static HDC glDc;
    static HGLRC glContext;
    static d3dtest::TempFolder *folder;
    static std::string opaqueFile;
    static std::string translucentFile;
};

KRenderWindowD3D *RenderersAgreeTest::d3dWindow = nullptr;
KRenderWindowGL *RenderersAgreeTest::glWindow = nullptr;
HDC RenderersAgreeTest::glDc = nullptr;
HGLRC RenderersAgreeTest::glContext = nullptr;
d3dtest::TempFolder *RenderersAgreeTest::folder = nullptr;
std::string RenderersAgreeTest::opaqueFile;
std::string RenderersAgreeTest::translucentFile;

TEST_P(RenderersAgreeTest, SameFrame) {
    const Case &c = GetParam();
    const RgbFrame d3d = Draw<KGraphicD3D>(d3dWindow, c, ReadDirect3D);
    // OpenGL calls act on the current context, so this must come before the OpenGL pictures are
    // loaded, drawn and read back.
    ASSERT_TRUE(wglMakeCurrent(glDc, glContext));
    KGraphicGL::SetScreenSize(kWidth, kHeight, -1);
    const RgbFrame gl = Draw<KGraphicGL>(glWindow, c, ReadOpenGL);
    // A tolerance of 1 allows for rounding: half of 255 is 127.5, which may end up as 127 in one
    // frame and 128 in the other. A channel that is off by 2 fails.
    EXPECT_TRUE(SameFrames(d3d, gl, 1));
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderersAgreeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the table and use only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

} // namespace
