#include "KFontRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "KFontMemory.h"
#include "KGlyphAtlas.h"
#include "KGraphic.h"
#include "KRenderFactory.h"

FT_Library g_freeTypeLibrary = nullptr;

namespace {

// The library's memory, as long as the library: the process.
KFontMemory *LibraryMemory() {
    static KFontMemory memory;
    return &memory;
}

// FT_Init_FreeType's library, its memory held to KFontMemory's bound.
void MakeLibrary() {
    KFontMemory::NewLibrary(LibraryMemory()->Record(), &g_freeTypeLibrary);
}

// Blits each placed glyph out of the atlas, unrotated and unzoomed.
class AtlasBlitter : public KTextLayout::Sink {
public:
    AtlasBlitter(KGraphic *atlas, float alpha) : atlas_(atlas), alpha_(alpha) {}
    void Glyph(const KGlyphInfo &g, int16_t dx, int16_t dy) override {
        atlas_->BlitAlphaRotoZoom(g.atlasX, g.atlasY, g.atlasX + g.width, g.atlasY + g.height, dx,
                                  dy, 0, 1, alpha_, false, false, 0, 0);
    }

private:
    KGraphic *atlas_;
    float alpha_;
};

// Draws each paragraph line with the string operations, under the word
// spacing the layout chose for it.
class LineDrawer : public KTextLayout::Sink {
public:
    LineDrawer(KFontRenderer *font, float spacing) : font_(font), spacing_(spacing) {}
    void Line(const char *line, bool fromRight, int x, int y, float wordSpacing) override {
        font_->wordSpacing = wordSpacing;
        if (fromRight) {
            font_->DrawStringRight(line, x, (int16_t)y, spacing_);
        } else {
            font_->DrawString(line, x, (int16_t)y, spacing_);
        }
    }

private:
    KFontRenderer *font_;
    float spacing_;
};

} // namespace

KFontRenderer::KFontRenderer(const char *fontPath)
    : atlas(nullptr), wordSpacing(0), lineSpacing(0), face(nullptr), colorR(1), colorG(1),
      colorB(1), drawAlpha(1), glyphs() {
    if (!g_freeTypeLibrary) {
        MakeLibrary();
    }
    LoadFace(fontPath);
    SetPixelSize(14);
}

KFontRenderer::~KFontRenderer() {
    delete atlas;
    if (face) {
        FT_Done_Face(face);
    }
}

void KFontRenderer::LoadFace(const char *path) {
    if (face) {
        FT_Done_Face(face);
        face = nullptr;
    }
    if (FT_New_Face(g_freeTypeLibrary, path, 0, &face)) {
        if (face) {
            FT_Done_Face(face);
        }
        face = nullptr;
    }
}

int KFontRenderer::LineHeight() const {
    return face ? (int)(face->size->metrics.height >> 6) : 0;
}

void KFontRenderer::SetPixelSize(int pixels) {
    if (!face) {
        return;
    }
    int before = LineHeight();
    FT_Set_Pixel_Sizes(face, 0, (FT_UInt)pixels);
    if (LineHeight() != before && atlas) {
        delete atlas;
        atlas = nullptr;
    }
}

void KFontRenderer::SetColor(float r, float g, float b, float a) {
    colorR = r;
    colorG = g;
    colorB = b;
    if (!atlas) {
        BuildAtlas();
    }
    if (atlas) {
        atlas->SetColor(r, g, b, a);
    }
}

KGraphic *KFontRenderer::GetAtlas() {
    if (!atlas) {
        BuildAtlas();
    }
    return atlas;
}

void KFontRenderer::BuildAtlas() {
    if (!face) {
        return;
    }
    delete atlas;
    atlas = nullptr;

    KGlyphAtlas pixels;
    pixels.Build(face, glyphs);

    atlas = KRenderFactory::CreateGraphic();
    if (!atlas) {
        return; // no renderer to make pictures of: the text draws nothing
    }
    atlas->SetTextureFiltering(true);
    atlas->restoreState = 1;
    atlas->MakeFromPixels(pixels.pixels, pixels.width, pixels.height, true);
    // The OpenGL upload resets the filtering, and the owner-made mark must
    // hold for the content just made.
    atlas->SetTextureFiltering(true);
    atlas->restoreState = 1;
}

KTextLayout KFontRenderer::Measures() {
    if (!face) {
        return KTextLayout(nullptr);
    }
    if (!atlas) {
        BuildAtlas();
    }
    return KTextLayout(glyphs);
}

void KFontRenderer::DrawString(const char *text, int x, int16_t y, float spacing) {
    if (!face) {
        return;
    }
    // restoreState 2: the atlas's content went with the Direct3D device.
    if (!atlas || atlas->restoreState == 2) {
        BuildAtlas();
    }
    if (!atlas) {
        return;
    }
    AtlasBlitter blitter(atlas, drawAlpha);
    KTextLayout(glyphs).PlaceString(text, x, y, spacing, wordSpacing, &blitter);
}

void KFontRenderer::DrawStringRight(const char *text, int xRight, int16_t y, float spacing) {
    if (!face) {
        return;
    }
    if (!atlas) {
        BuildAtlas();
    }
    if (!atlas) {
        return;
    }
    AtlasBlitter blitter(atlas, drawAlpha);
    KTextLayout(glyphs).PlaceStringRight(text, xRight, y, spacing, &blitter);
}

float KFontRenderer::GetStringWidth(const char *text, float spacing) {
    if (!face || !text || !*text) {
        return 0;
    }
    return Measures().StringWidth(text, spacing);
}

float KFontRenderer::GetStringWidthN(const char *text, int count, float spacing) {
    if (!face) {
        return 0;
    }
    return Measures().StringWidthN(text, count, spacing);
}

int KFontRenderer::DrawParagraph(const char *text, int xLeft, int xRight, int y, int align,
                                 float spacing) {
    if (!text || !*text) {
        return y;
    }
    if (align == KTextLayout::kAlignJustify) {
        return DrawJustified(text, xLeft, xRight, y, spacing);
    }
    // No word spacing left by an earlier justified call applies here.
    wordSpacing = 0;
    LineDrawer drawer(this, spacing);
    // The line height is read after the measures: building the atlas gives a
    // face without a size its 16 pixels, and the first paragraph must advance
    // by them as every later one does.
    const KTextLayout layout = Measures();
    return layout.Paragraph(text, xLeft, xRight, y, align, spacing, (float)LineHeight(),
                            lineSpacing, &drawer);
}

int KFontRenderer::DrawJustified(const char *text, int xLeft, int xRight, int y, float spacing) {
    if (!text || !*text) {
        return y;
    }
    LineDrawer drawer(this, spacing);
    // After the measures, as in DrawParagraph.
    const KTextLayout layout = Measures();
    return layout.Justified(text, xLeft, xRight, y, spacing, (float)LineHeight(), lineSpacing,
                            &drawer);
}

bool KFontRenderer::NextLine(char *copy, int width, KLineSpan *span, float spacing) {
    return Measures().NextLine(copy, width, span, spacing);
}

bool KFontRenderer::SkipSpaces(char *copy, KLineSpan *span) {
    return KTextLayout::SkipSpaces(copy, span);
}
