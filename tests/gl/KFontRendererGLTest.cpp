// Text drawn through the OpenGL renderer and read back from the frame: the
// glyph atlas becomes an OpenGL picture, glyphs land where their records say
// with their coverage as alpha, SetColor tints them, and an atlas whose
// content was lost is rebuilt and draws untinted.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "GlTestSupport.h"
#include "KFontRenderer.h"
#include "KGlyphAtlas.h"
#include "KRenderFactory.h"

namespace {

class KFontRendererGLTest : public GlWindowTest {
protected:
    void SetUp() override {
        GlWindowTest::SetUp();
        savedKind = g_rendererKind;
        g_rendererKind = K_RENDERER_GL;
        ClearFrame(0);
    }
    void TearDown() override {
        g_rendererKind = savedKind;
        GlWindowTest::TearDown();
    }

    const KGlyphInfo &G(const KFontRenderer &font, char c) {
        return font.glyphs[(unsigned char)c - 32];
    }

    // The brightest channel value inside a rectangle of the frame.
    static int Brightest(const Frame &frame, int x1, int y1, int x2, int y2) {
        int best = 0;
        for (int y = y1; y < y2; ++y) {
            for (int x = x1; x < x2; ++x) {
                Rgba c = frame.At(x, y);
                best = std::max({best, c.r, c.g, c.b});
            }
        }
        return best;
    }

    int savedKind = 0;
};

} // namespace

TEST_F(KFontRendererGLTest, AtlasIsAnOpenGLPictureOfTheBuiltSize) {
    KFontRenderer font(TEST_FONT_PATH);
    font.SetPixelSize(24);
    KGraphic *atlas = font.GetAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_NE(dynamic_cast<KGraphicGL *>(atlas), nullptr);
    EXPECT_EQ(atlas->restoreState, 1);

    KGlyphInfo glyphs[KTextLayout::kGlyphCount];
    KGlyphAtlas pixels;
    pixels.Build(font.face, glyphs);
    EXPECT_EQ(atlas->GetWidth(), pixels.width);
    EXPECT_EQ(atlas->GetHeight(), pixels.height);
    EXPECT_EQ(font.GetAtlas(), atlas); // built once
}

TEST_F(KFontRendererGLTest, GlyphCoverageLandsAtItsRecordsPlace) {
    KFontRenderer font(TEST_FONT_PATH);
    font.SetPixelSize(32);
    const int x = 200;
    const int16_t y = 150;
    font.DrawString("H", x, y, 0);
    Frame frame = Frame::Read();

    ASSERT_EQ(FT_Load_Char(font.face, 'H', FT_LOAD_RENDER | KGlyphAtlas::LoadFlags(font.face)), 0);
    const FT_Bitmap &bitmap = font.face->glyph->bitmap;
    const KGlyphInfo &g = G(font, 'H');
    const int left = x + g.offsetX;
    const int top = y + g.offsetY;
    // Every pixel of the glyph box shows its coverage as white on black.
    for (unsigned r = 0; r < bitmap.rows; ++r) {
        for (unsigned c = 0; c < bitmap.width; ++c) {
            int coverage = bitmap.buffer[r * bitmap.pitch + c];
            Rgba drawn = frame.At(left + c, top + r);
            ASSERT_TRUE(SameColour(drawn, Rgba{coverage, coverage, coverage, drawn.a}, 3))
                << "row " << r << " column " << c;
        }
    }
    // Nothing outside it.
    RECT box = frame.Bounds(0);
    EXPECT_GE(box.left, left);
    EXPECT_GE(box.top, top);
    EXPECT_LE(box.right, left + (int)bitmap.width);
    EXPECT_LE(box.bottom, top + (int)bitmap.rows);
}

TEST_F(KFontRendererGLTest, SetColorTintsAndFadesTheText) {
    KFontRenderer font(TEST_FONT_PATH);
    font.SetPixelSize(40);
    font.SetColor(1, 0, 0, 1);
    font.DrawString("I", 100, 100, 0);
    font.SetColor(1, 1, 1, 0.5f);
    font.DrawString("I", 300, 100, 0);
    Frame frame = Frame::Read();

    const KGlyphInfo &g = G(font, 'I');
    const int w = (int)g.width;
    const int h = (int)g.height;
    const int top = 100 + g.offsetY;
    // The stem of the I is fully covered in its middle.
    Rgba red = frame.At(100 + g.offsetX + w / 2, top + h / 2);
    EXPECT_TRUE(SameColour(red, Rgba{255, 0, 0, red.a}, 2));
    Rgba half = frame.At(300 + g.offsetX + w / 2, top + h / 2);
    EXPECT_TRUE(SameColour(half, Rgba{128, 128, 128, half.a}, 3));
    EXPECT_EQ(font.colorR, 1);
}

TEST_F(KFontRendererGLTest, LostAtlasIsRebuiltByTheNextStringAndDrawsUntinted) {
    KFontRenderer font(TEST_FONT_PATH);
    font.SetPixelSize(40);
    font.SetColor(0, 0, 1, 1);
    font.GetAtlas()->restoreState = 2;
    font.DrawString("I", 100, 100, 0);
    ASSERT_NE(font.atlas, nullptr);
    EXPECT_EQ(font.atlas->restoreState, 1);
    // The stored colour is not handed to the new atlas.
    EXPECT_EQ(font.colorB, 1);
    Frame frame = Frame::Read();
    const KGlyphInfo &g = G(font, 'I');
    Rgba c = frame.At(100 + g.offsetX + (int)g.width / 2, 100 + g.offsetY + (int)g.height / 2);
    EXPECT_TRUE(SameColour(c, Rgba{255, 255, 255, c.a}, 2));

    font.SetColor(0, 1, 0, 1);
    font.DrawString("I", 300, 100, 0);
    frame = Frame::Read();
    c = frame.At(300 + g.offsetX + (int)g.width / 2, 100 + g.offsetY + (int)g.height / 2);
    EXPECT_TRUE(SameColour(c, Rgba{0, 255, 0, c.a}, 2));
}

TEST_F(KFontRendererGLTest, NewLineHeightRebuildsTheAtlasAtTheNewSize) {
    KFontRenderer font(TEST_FONT_PATH);
    font.SetPixelSize(16);
    const float smallHeight = font.GetAtlas()->GetHeight();
    const int smallAdvance = G(font, 'M').advance;
    font.SetPixelSize(48);
    EXPECT_EQ(font.atlas, nullptr);
    font.DrawString("M", 100, 100, 0);
    ASSERT_NE(font.atlas, nullptr);
    EXPECT_GT(font.atlas->GetHeight(), smallHeight);
    EXPECT_GT(G(font, 'M').advance, 2 * smallAdvance);
    Frame frame = Frame::Read();
    EXPECT_GT(Brightest(frame, 100, 100, 100 + G(font, 'M').advance, 160), 250);
}

TEST_F(KFontRendererGLTest, JustifiedParagraphFillsTheLinesToTheRightEdge) {
    KFontRenderer font(TEST_FONT_PATH);
    font.SetPixelSize(24);
    const int xLeft = 100;
    const int xRight = 500;
    const char *text = "Lines of a justified paragraph reach from the left edge to the right "
                       "edge, all but the last one, which keeps its natural width.";
    const int y = font.DrawParagraph(text, xLeft, xRight, 50, 3, 0);
    Frame frame = Frame::Read();
    const int h = (int)(font.face->size->metrics.height >> 6);
    const int lines = (y - 50) / h;
    ASSERT_GE(lines, 3);
    EXPECT_EQ(y, 50 + lines * h);
    for (int i = 0; i < lines; ++i) {
        SCOPED_TRACE(i);
        const int top = 50 + i * h;
        RECT box = {800, 0, 0, 0};
        for (int py = top; py < top + h; ++py) {
            for (int px = 0; px < 800; ++px) {
                Rgba c = frame.At(px, py);
                if (c.r > 40) {
                    box.left = std::min<LONG>(box.left, px);
                    box.right = std::max<LONG>(box.right, px + 1);
                }
            }
        }
        EXPECT_NEAR(box.left, xLeft, 3);
        if (i + 1 < lines) {
            // The last glyph's ink ends within its side bearing of xRight.
            EXPECT_NEAR(box.right, xRight, 4);
        } else {
            EXPECT_LT(box.right, xRight - 20);
        }
    }
}

// A face loaded anew has no size until the atlas gives it 16 pixels. The
// paragraph calls measure first and read the line height after, so the first
// call on such a face spaces its lines as every later call does, whichever
// form draws them.
TEST_F(KFontRendererGLTest, AParagraphOnAFaceWithoutSizeAdvancesByTheSizeTheAtlasGivesIt) {
    struct Case {
        const char *name;
        int (*draw)(KFontRenderer &font, const char *text);
    } cases[] = {
        {"left",
         [](KFontRenderer &f, const char *t) { return f.DrawParagraph(t, 0, 200, 20, 0, 0); }},
        {"centred",
         [](KFontRenderer &f, const char *t) { return f.DrawParagraph(t, 0, 200, 20, 2, 0); }},
        {"justified",
         [](KFontRenderer &f, const char *t) { return f.DrawParagraph(t, 0, 200, 20, 3, 0); }},
        {"DrawJustified",
         [](KFontRenderer &f, const char *t) { return f.DrawJustified(t, 0, 200, 20, 0); }},
    };
    const char *text = "Words enough for a few lines between the two edges of this box";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFontRenderer font(TEST_FONT_PATH);
        font.LoadFace(TEST_FONT_PATH);
        ASSERT_EQ(font.face->size->metrics.height >> 6, 0);
        ASSERT_EQ(font.atlas, nullptr);
        font.lineSpacing = 3;
        const int first = c.draw(font, text);
        const int h = (int)(font.face->size->metrics.height >> 6);
        ASSERT_GT(h, 0);
        const int lines = (first - 20) / (h + 3);
        EXPECT_GT(lines, 1);
        EXPECT_EQ(first, 20 + lines * (h + 3));
        EXPECT_EQ(c.draw(font, text), first);
    }
}
