// Text drawn through the Direct3D renderer and read back from the locked back
// buffer: the glyph atlas becomes a Direct3D picture, glyphs land where their
// records say with their coverage as alpha, SetColor tints them, and after the
// window's restore of all pictures the atlas is made again and draws untinted.
#include <windows.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "KFontRenderer.h"
#include "KGlyphAtlas.h"
#include "KGraphicD3D.h"
#include "KRenderFactory.h"
#include "KRenderWindowD3D.h"

namespace {

struct Colour {
    int r, g, b;
};

// Bits of one channel of a pixel, scaled to 0..255.
int Channel(uint32_t pixel, DWORD mask) {
    if (!mask) {
        return 0;
    }
    int shift = 0;
    while (!(mask >> shift & 1)) {
        ++shift;
    }
    uint32_t max = mask >> shift;
    return (int)(((pixel & mask) >> shift) * 255 / max);
}

// The back buffer, rows from the top.
class BackBuffer {
public:
    bool Read() {
        IDirectDrawSurface7 *surface = KGraphicD3D::backBuffer;
        DDSURFACEDESC2 desc = {};
        desc.dwSize = sizeof desc;
        if (!surface ||
            FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) {
            return false;
        }
        width_ = (int)desc.dwWidth;
        height_ = (int)desc.dwHeight;
        pixels_.assign((size_t)width_ * height_, Colour{0, 0, 0});
        const DDPIXELFORMAT &f = desc.ddpfPixelFormat;
        const int bytes = (int)f.dwRGBBitCount / 8;
        for (int y = 0; y < height_; ++y) {
            const uint8_t *row = (const uint8_t *)desc.lpSurface + (size_t)y * desc.lPitch;
            for (int x = 0; x < width_; ++x) {
                uint32_t value = 0;
                for (int i = 0; i < bytes; ++i) {
                    value |= (uint32_t)row[x * bytes + i] << (8 * i);
                }
                pixels_[(size_t)y * width_ + x] = {Channel(value, f.dwRBitMask),
                                                   Channel(value, f.dwGBitMask),
                                                   Channel(value, f.dwBBitMask)};
            }
        }
        surface->Unlock(nullptr);
        return true;
    }
    Colour At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) {
            return {-1, -1, -1};
        }
        return pixels_[(size_t)y * width_ + x];
    }
    // Bounds of every pixel brighter than black: left, top, right, bottom
    // (right and bottom exclusive).
    RECT Lit() const {
        RECT box = {width_, height_, 0, 0};
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                Colour c = At(x, y);
                if (c.r || c.g || c.b) {
                    box.left = x < box.left ? x : box.left;
                    box.top = y < box.top ? y : box.top;
                    box.right = x + 1 > box.right ? x + 1 : box.right;
                    box.bottom = y + 1 > box.bottom ? y + 1 : box.bottom;
                }
            }
        }
        return box;
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Colour> pixels_;
};

::testing::AssertionResult Near(Colour actual, Colour expected, int tolerance) {
    if (abs(actual.r - expected.r) > tolerance || abs(actual.g - expected.g) > tolerance ||
        abs(actual.b - expected.b) > tolerance) {
        return ::testing::AssertionFailure()
               << "(" << actual.r << ", " << actual.g << ", " << actual.b << ") instead of ("
               << expected.r << ", " << expected.g << ", " << expected.b << ")";
    }
    return ::testing::AssertionSuccess();
}

class KFontRendererD3DTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        window = new KRenderWindowD3D(false);
        if (!window->Create(800, 600, -1, true, "Text tests")) {
            delete window;
            window = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete window;
        window = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(window, nullptr);
        ASSERT_NE(KGraphicD3D::device, nullptr);
        savedKind = g_rendererKind;
        g_rendererKind = K_RENDERER_D3D;
        // Pixel centres on texel centres, so each glyph pixel is one texel.
        KGraphicD3D::SetTexelOffsets(0, 0, -0.5f, -0.5f);
        window->SetClearColor(0, 0, 0, 1);
        window->SetView(0, 0, 0, 1, true);
    }
    void TearDown() override { g_rendererKind = savedKind; }

    static const KGlyphInfo &G(const KFontRenderer &font, char c) {
        return font.glyphs[(unsigned char)c - 32];
    }
    // The middle of a glyph drawn at (x, y), where a stem is fully covered.
    static Colour Middle(const BackBuffer &frame, const KFontRenderer &font, char c, int x, int y) {
        const KGlyphInfo &g = G(font, c);
        return frame.At(x + g.offsetX + (int)g.width / 2, y + g.offsetY + (int)g.height / 2);
    }

    static KRenderWindowD3D *window;
    int savedKind = 0;
};

KRenderWindowD3D *KFontRendererD3DTest::window = nullptr;

} // namespace

TEST_F(KFontRendererD3DTest, AtlasIsADirect3DPictureOfTheBuiltSize) {
    KFontRenderer font(TEST_FONT_PATH);
    font.SetPixelSize(24);
    KGraphic *atlas = font.GetAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_NE(dynamic_cast<KGraphicD3D *>(atlas), nullptr);
    EXPECT_EQ(atlas->restoreState, 1);
    KGlyphInfo glyphs[KTextLayout::kGlyphCount];
    KGlyphAtlas pixels;
    pixels.Build(font.face, glyphs);
    EXPECT_EQ(atlas->GetWidth(), pixels.width);
    EXPECT_EQ(atlas->GetHeight(), pixels.height);
}

TEST_F(KFontRendererD3DTest, GlyphCoverageLandsAtItsRecordsPlace) {
    KFontRenderer font(TEST_FONT_PATH);
    font.SetPixelSize(32);
    // The Direct3D blit turns about the source rectangle's centre, truncated
    // to whole pixels: a glyph of odd width or height lands half a pixel left
    // or up. One of even size lands exactly on its pixels.
    font.GetAtlas();
    char code = 0;
    for (char c = 'A'; c <= 'z' && !code; ++c) {
        const KGlyphInfo &g = G(font, c);
        if ((int)g.width % 2 == 0 && (int)g.height % 2 == 0) {
            code = c;
        }
    }
    ASSERT_NE(code, 0);
    const int x = 200;
    const int16_t y = 150;
    const char text[2] = {code, 0};
    font.DrawString(text, x, y, 0);
    BackBuffer frame;
    ASSERT_TRUE(frame.Read());

    ASSERT_EQ(FT_Load_Char(font.face, (unsigned char)code,
                           FT_LOAD_RENDER | KGlyphAtlas::LoadFlags(font.face)),
              0);
    const FT_Bitmap &bitmap = font.face->glyph->bitmap;
    const KGlyphInfo &g = G(font, code);
    const int left = x + g.offsetX;
    const int top = y + g.offsetY;
    for (unsigned r = 0; r < bitmap.rows; ++r) {
        for (unsigned c = 0; c < bitmap.width; ++c) {
            int coverage = bitmap.buffer[r * bitmap.pitch + c];
            ASSERT_TRUE(Near(frame.At(left + c, top + r), Colour{coverage, coverage, coverage}, 3))
                << code << " row " << r << " column " << c;
        }
    }
    RECT box = frame.Lit();
    EXPECT_GE(box.left, left);
    EXPECT_GE(box.top, top);
    EXPECT_LE(box.right, left + (int)bitmap.width);
    EXPECT_LE(box.bottom, top + (int)bitmap.rows);
}

TEST_F(KFontRendererD3DTest, SetColorTintsAndFadesTheText) {
    KFontRenderer font(TEST_FONT_PATH);
    font.SetPixelSize(40);
    font.SetColor(1, 0, 0, 1);
    font.DrawString("I", 100, 100, 0);
    font.SetColor(1, 1, 1, 0.5f);
    font.DrawString("I", 300, 100, 0);
    BackBuffer frame;
    ASSERT_TRUE(frame.Read());
    EXPECT_TRUE(Near(Middle(frame, font, 'I', 100, 100), Colour{255, 0, 0}, 2));
    EXPECT_TRUE(Near(Middle(frame, font, 'I', 300, 100), Colour{128, 128, 128}, 3));
}

TEST_F(KFontRendererD3DTest, AtlasMadeAgainAfterRestoreAllDrawsUntinted) {
    KFontRenderer font(TEST_FONT_PATH);
    font.SetPixelSize(40);
    font.SetColor(0, 0, 1, 1);
    // What the window does after it has rebuilt its surfaces: owner-made
    // pictures are marked for their owners.
    KGraphicD3D::RestoreAll();
    ASSERT_EQ(font.atlas->restoreState, 2);
    font.DrawString("I", 100, 100, 0);
    ASSERT_NE(font.atlas, nullptr);
    EXPECT_EQ(font.atlas->restoreState, 1);
    BackBuffer frame;
    ASSERT_TRUE(frame.Read());
    EXPECT_TRUE(Near(Middle(frame, font, 'I', 100, 100), Colour{255, 255, 255}, 2));

    font.SetColor(0, 1, 0, 1);
    font.DrawString("I", 300, 100, 0);
    ASSERT_TRUE(frame.Read());
    EXPECT_TRUE(Near(Middle(frame, font, 'I', 300, 100), Colour{0, 255, 0}, 2));
}
