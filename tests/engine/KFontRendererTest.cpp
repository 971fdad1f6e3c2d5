// The text class over DejaVu Sans without a window: its glyph records are
// made with the renderer-free atlas builder and a recording picture stands in
// for the atlas, so every blit, colour and atlas drop can be checked.
#include "KFontRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "KGlyphAtlas.h"
#include "NullGraphic.h"

namespace {

struct BlitCall {
    float sx1, sy1, sx2, sy2;
    int dx, dy;
    float angle, zoom, alpha;
    bool mirrorX, mirrorY;
    float centreX, centreY;
};

struct ColorCall {
    float r, g, b, a;
};

// Records what the text class asks of its atlas; draws nothing.
class RecordingPicture : public NullGraphic {
public:
    explicit RecordingPicture(bool *destroyed) : destroyed_(destroyed) {}
    ~RecordingPicture() override { *destroyed_ = true; }

    void BlitAlphaRotoZoom(float sx1, float sy1, float sx2, float sy2, int16_t dx, int16_t dy,
                           float angle, float zoom, float alpha, bool mirrorX, bool mirrorY,
                           float centreX, float centreY) override {
        blits.push_back(
            {sx1, sy1, sx2, sy2, dx, dy, angle, zoom, alpha, mirrorX, mirrorY, centreX, centreY});
    }
    void SetColor(float r, float g, float b, float a) override { colors.push_back({r, g, b, a}); }

    std::vector<BlitCall> blits;
    std::vector<ColorCall> colors;

private:
    bool *destroyed_;
};

// A text object at 24 pixels whose records come from the real face and whose
// atlas is a recording picture.
class KFontRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(font.face, nullptr) << TEST_FONT_PATH;
        font.SetPixelSize(24);
        KGlyphAtlas pixels;
        pixels.Build(font.face, font.glyphs);
        picture = new RecordingPicture(&destroyed);
        font.atlas = picture;
    }

    const KGlyphInfo &G(char c) const { return font.glyphs[(unsigned char)c - 32]; }
    int LineHeight() const { return (int)(font.face->size->metrics.height >> 6); }

    KFontRenderer font{TEST_FONT_PATH};
    RecordingPicture *picture = nullptr;
    bool destroyed = false;
};

} // namespace

TEST(KFontRendererNoFont, MissingFontDrawsNothingMeasuresZeroAndHasNoAtlas) {
    KFontRenderer font("Z:\\no\\such\\folder\\missing.ttf");
    EXPECT_EQ(font.face, nullptr);
    EXPECT_EQ(font.GetAtlas(), nullptr);
    EXPECT_EQ(font.GetStringWidth("Hello", 0), 0);
    EXPECT_EQ(font.GetStringWidthN("Hello", 3, 2), 0);
    font.DrawString("Hello", 0, 0, 0);
    font.DrawStringRight("Hello", 100, 0, 0);
    font.SetPixelSize(30);
    EXPECT_EQ(font.DrawParagraph("Hello there world", 0, 50, 7, 0, 0), 7);
    EXPECT_EQ(font.DrawParagraph("Hello there world", 0, 50, 7, 3, 0), 7);
    // SetColor only stores the colour.
    font.SetColor(0.5f, 0.25f, 0.125f, 0.75f);
    EXPECT_EQ(font.colorR, 0.5f);
    EXPECT_EQ(font.colorG, 0.25f);
    EXPECT_EQ(font.colorB, 0.125f);
    EXPECT_EQ(font.atlas, nullptr);
}

TEST(KFontRendererNoFont, FreshObjectHasItsDefaults) {
    KFontRenderer font(TEST_FONT_PATH);
    ASSERT_NE(font.face, nullptr);
    EXPECT_NE(g_freeTypeLibrary, nullptr);
    EXPECT_EQ(font.face->size->metrics.y_ppem, 14);
    EXPECT_EQ(font.atlas, nullptr); // built on first use
    EXPECT_EQ(font.wordSpacing, 0);
    EXPECT_EQ(font.lineSpacing, 0);
    EXPECT_EQ(font.colorR, 1);
    EXPECT_EQ(font.drawAlpha, 1);
    EXPECT_EQ(font.glyphs[33].advance, 0);
}

TEST(KFontRendererNoFont, FailedLoadFaceLeavesNoFaceAndKeepsTheRecords) {
    KFontRenderer font(TEST_FONT_PATH);
    font.glyphs[1].advance = 7;
    font.LoadFace("Z:\\no\\such.ttf");
    EXPECT_EQ(font.face, nullptr);
    EXPECT_EQ(font.glyphs[1].advance, 7);
    EXPECT_EQ(font.GetStringWidth("!", 0), 0);
    font.LoadFace(TEST_FONT_PATH);
    EXPECT_NE(font.face, nullptr);
}

TEST_F(KFontRendererTest, EachCharacterIsOneUnrotatedBlitOutOfTheAtlas) {
    font.DrawString("Ab", 100, 50, 1.5f);
    ASSERT_EQ(picture->blits.size(), 2u);
    const BlitCall &a = picture->blits[0];
    EXPECT_EQ(a.sx1, G('A').atlasX);
    EXPECT_EQ(a.sy1, G('A').atlasY);
    EXPECT_EQ(a.sx2, G('A').atlasX + G('A').width);
    EXPECT_EQ(a.sy2, G('A').atlasY + G('A').height);
    EXPECT_EQ(a.dx, 100 + G('A').offsetX);
    EXPECT_EQ(a.dy, 50 + G('A').offsetY);
    EXPECT_EQ(a.angle, 0);
    EXPECT_EQ(a.zoom, 1);
    EXPECT_EQ(a.alpha, 1); // transparency comes from SetColor, not the blit
    EXPECT_FALSE(a.mirrorX);
    EXPECT_FALSE(a.mirrorY);
    EXPECT_EQ(a.centreX, 0);
    EXPECT_EQ(a.centreY, 0);
    const BlitCall &b = picture->blits[1];
    EXPECT_EQ(b.dx, (int)(100 + G('A').advance + 1.5f + G('b').offsetX));
    EXPECT_EQ(b.dy, 50 + G('b').offsetY);
}

TEST_F(KFontRendererTest, WidthOfTwoCharactersIsBothAdvancesPlusTwoSpacings) {
    for (float s : {0.0f, 2.0f, -1.5f}) {
        EXPECT_FLOAT_EQ(font.GetStringWidth("ab", s), G('a').advance + G('b').advance + 2 * s);
        EXPECT_FLOAT_EQ(font.GetStringWidthN("abc", 2, s), font.GetStringWidth("ab", s));
    }
    EXPECT_EQ(font.GetStringWidth("", 3), 0);
    EXPECT_EQ(font.GetStringWidth(nullptr, 3), 0);
    EXPECT_EQ(font.GetStringWidth("\x01\x02\x1f", 3), 0);
    EXPECT_EQ(font.GetStringWidthN("abc", 0, 3), 0);
    EXPECT_FLOAT_EQ(font.GetStringWidthN("ab", 9, 0), font.GetStringWidth("ab", 0));
}

TEST_F(KFontRendererTest, RightAlignedStringEndsItsLastAdvanceAtTheRightEdge) {
    const float s = 3;
    font.DrawStringRight("ab", 400, 10, s);
    ASSERT_EQ(picture->blits.size(), 2u);
    // b is drawn first, its advance ending at 400; a starts at
    // xRight - advance(b) - s - advance(a).
    EXPECT_EQ(picture->blits[0].dx, 400 - G('b').advance + G('b').offsetX);
    EXPECT_EQ(picture->blits[1].dx,
              (int)(400 - G('b').advance - s - G('a').advance) + G('a').offsetX);
}

TEST_F(KFontRendererTest, SpaceTakesWordSpacingOnlyWhenDrawnFromTheLeft) {
    const float s = 1;
    font.wordSpacing = 7;
    font.DrawString("a b", 0, 0, s);
    ASSERT_EQ(picture->blits.size(), 3u);
    EXPECT_EQ(picture->blits[2].dx,
              (int)(G('a').advance + s + G(' ').advance + s + 7) + G('b').offsetX);
    EXPECT_FLOAT_EQ(font.GetStringWidth(" ", s), G(' ').advance + s);

    picture->blits.clear();
    font.DrawStringRight("a b", 300, 0, s);
    ASSERT_EQ(picture->blits.size(), 3u);
    EXPECT_EQ(picture->blits[2].dx,
              (int)(300 - G('b').advance - s - G(' ').advance - s - G('a').advance) +
                  G('a').offsetX);
}

TEST_F(KFontRendererTest, ControlBytesAreNeitherDrawnNorMeasured) {
    font.DrawString("\x01"
                    "a\x1f",
                    10, 0, 0);
    font.DrawString("\x05\x06", 10, 0, 0);
    font.DrawString("", 10, 0, 0);
    ASSERT_EQ(picture->blits.size(), 1u);
    EXPECT_EQ(picture->blits[0].dx, 10 + G('a').offsetX);
    EXPECT_FLOAT_EQ(font.GetStringWidth("\x01"
                                        "a\x1f",
                                        2),
                    G('a').advance + 2);
}

TEST_F(KFontRendererTest, SetColorStoresTheColourAndHandsAllFourToTheAtlas) {
    font.SetColor(0.25f, 0.5f, 0.75f, 0.125f);
    EXPECT_EQ(font.colorR, 0.25f);
    EXPECT_EQ(font.colorG, 0.5f);
    EXPECT_EQ(font.colorB, 0.75f);
    ASSERT_EQ(picture->colors.size(), 1u);
    EXPECT_EQ(picture->colors[0].r, 0.25f);
    EXPECT_EQ(picture->colors[0].g, 0.5f);
    EXPECT_EQ(picture->colors[0].b, 0.75f);
    EXPECT_EQ(picture->colors[0].a, 0.125f);
    EXPECT_EQ(font.GetAtlas(), picture);
}

TEST_F(KFontRendererTest, SizeKeepsTheAtlasWhileTheLineHeightStays) {
    font.SetPixelSize(24); // the current size
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(font.atlas, picture);

    // Glyphs 32 pixels wide on 24 rows have the line height of 24 (it follows
    // the rows) but are wider. With the records made at that size, a change
    // to 24 keeps the atlas and those records: text still measures and draws
    // with the wide glyphs.
    const float widthAt24 = font.GetStringWidth("WMQ", 0);
    const int lineHeight = LineHeight();
    FT_Set_Pixel_Sizes(font.face, 32, 24);
    ASSERT_EQ(LineHeight(), lineHeight);
    KGlyphAtlas wide;
    wide.Build(font.face, font.glyphs);
    const std::vector<KGlyphInfo> wideRecords(font.glyphs, font.glyphs + KTextLayout::kGlyphCount);
    const float wideWidth = font.GetStringWidth("WMQ", 0);
    ASSERT_GT(wideWidth, widthAt24);
    font.SetPixelSize(24);
    ASSERT_EQ(LineHeight(), lineHeight);
    // Stop here if it went: the calls below would build a new one.
    ASSERT_FALSE(destroyed);
    EXPECT_EQ(font.atlas, picture);
    EXPECT_EQ(font.GetStringWidth("WMQ", 0), wideWidth);
    font.DrawString("WMQ", 0, 0, 0);
    EXPECT_EQ(picture->blits.size(), 3u);
    EXPECT_EQ(memcmp(font.glyphs, wideRecords.data(), wideRecords.size() * sizeof(KGlyphInfo)), 0);
}

TEST_F(KFontRendererTest, SizeWithAnotherLineHeightDropsTheAtlas) {
    font.SetPixelSize(40);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(font.atlas, nullptr);
}

TEST_F(KFontRendererTest, ParagraphReturnsTheYBelowItsLines) {
    const int h = LineHeight();
    EXPECT_EQ(font.DrawParagraph("One line", 0, 700, 20, 3, 0), 20 + h);
    EXPECT_EQ(font.DrawParagraph("One line", 0, 700, 20, 0, 0), 20 + h);
    font.lineSpacing = 4;
    const std::string words = "several words that need a few lines here";
    int y = font.DrawParagraph(words.c_str(), 0, 120, 20, 4, 0);
    int lines = (y - 20) / (h + 4);
    EXPECT_GT(lines, 2);
    EXPECT_EQ(y, 20 + lines * (h + 4));
    EXPECT_EQ(font.DrawParagraph(words.c_str(), 0, 120, 20, 0, 0), y);
    EXPECT_EQ(font.DrawParagraph(words.c_str(), 0, 120, 20, 3, 0), y);
    EXPECT_EQ(font.DrawParagraph("", 0, 120, 20, 0, 0), 20);
}

TEST_F(KFontRendererTest, JustifiedLinesEndAtTheRightEdge) {
    const char *text = "Justified text stretches the spaces of every line but its last one";
    const int xRight = 300;
    font.DrawParagraph(text, 40, xRight, 0, 3, 0);

    // Each blit's record is known by its atlas position; its line by the
    // line top, which is the blit's y less the record's offset.
    std::map<std::pair<float, float>, int> records;
    for (int i = 0; i < KTextLayout::kGlyphCount; ++i) {
        records[{font.glyphs[i].atlasX, font.glyphs[i].atlasY}] = i;
    }
    std::map<int, float> lineEnds; // line top -> pen after its last glyph
    for (const BlitCall &blit : picture->blits) {
        const KGlyphInfo &g = font.glyphs[records.at({blit.sx1, blit.sy1})];
        lineEnds[blit.dy - g.offsetY] = (float)(blit.dx - g.offsetX + g.advance);
    }
    ASSERT_GE(lineEnds.size(), 3u);
    int left = (int)lineEnds.size();
    for (const auto &line : lineEnds) {
        SCOPED_TRACE(line.first);
        if (--left > 0) {
            EXPECT_NEAR(line.second, xRight, 1); // the pen is truncated per glyph
        } else {
            EXPECT_LT(line.second, xRight - 10);
        }
    }
}

TEST_F(KFontRendererTest, JustifiedWordSpacingStaysForLaterStringsUntilAParagraphResetsIt) {
    // The first line breaks before trailing spaces, so it is not the last
    // line and keeps its stretch; the paragraph ends there.
    const int w = (int)font.GetStringWidth("aa bb", 0);
    font.DrawParagraph("aa bb      ", 0, w + 5, 0, 3, 0);
    EXPECT_FLOAT_EQ(font.wordSpacing, 5);
    // A paragraph whose last drawn line is its last leaves 0.
    font.DrawParagraph("aa bb", 0, w + 5, 0, 3, 0);
    EXPECT_EQ(font.wordSpacing, 0);
    font.wordSpacing = 9;
    font.DrawParagraph("aa", 0, 500, 0, 4, 0);
    EXPECT_EQ(font.wordSpacing, 0);
}
