// Single lines and paragraphs of 8-bit text from a TrueType font. The codes 32
// to 255 are rendered once with FreeType into one picture of the current
// renderer, the glyph atlas, built lazily; every drawn character is one
// blended blit out of it. Measures and line breaking come from the glyph
// records alone (KTextLayout), so they need no window.
//
// Text ends at its first zero byte; bytes 1 to 31 are skipped by drawing and
// measuring alike. The y of every drawing call is the top of the line box: the
// baseline lies one ascender below it.
#pragma once

#include <cstdint>

#include "KGlyphInfo.h"
#include "KLineSpan.h"
#include "KObject.h"
#include "KTextLayout.h"

class KGraphic;
typedef struct FT_LibraryRec_ *FT_Library;
typedef struct FT_FaceRec_ *FT_Face;

// Created by the first text object, never released; every face opens in it.
extern FT_Library g_freeTypeLibrary;

class KFontRenderer : public KObject {
public:
    // Opens the font (no face when it cannot be opened) at 14 pixels; the
    // atlas is built on first use.
    explicit KFontRenderer(const char *fontPath);
    virtual ~KFontRenderer();

    // Replaces the face; the atlas, the glyph records and the size stay.
    void LoadFace(const char *path);
    // Sets the size; drops the atlas only when the line height changes.
    void SetPixelSize(int pixels);
    // Colour and alpha of later text (the atlas's modulation colour).
    void SetColor(float r, float g, float b, float a);
    // The atlas, built if missing; null without a face.
    KGraphic *GetAtlas();

    void DrawString(const char *text, int x, int16_t y, float spacing);
    // Draws text so that its last character's advance ends at xRight.
    void DrawStringRight(const char *text, int xRight, int16_t y, float spacing);
    float GetStringWidth(const char *text, float spacing);
    float GetStringWidthN(const char *text, int count, float spacing);
    // Renders the atlas and fills the glyph records.
    void BuildAtlas();

    // Word-wraps text between xLeft and xRight and draws it left-aligned (0),
    // right-aligned (1), centred (2) or justified (3); returns the y below
    // the last line. Other aligns lay the lines out without drawing.
    int DrawParagraph(const char *text, int xLeft, int xRight, int y, int align, float spacing);
    int DrawJustified(const char *text, int xLeft, int xRight, int y, float spacing);
    bool NextLine(char *copy, int width, KLineSpan *span, float spacing);
    bool SkipSpaces(char *copy, KLineSpan *span);

    KGraphic *atlas;   // owned; null until first built
    float wordSpacing; // extra advance after every space drawn by DrawString
    float lineSpacing; // added to every line advance of the paragraph calls
    FT_Face face;      // owned; null when no font is loaded
    float colorR;
    float colorG;
    float colorB;
    float drawAlpha;                             // the alpha of every glyph blit
    KGlyphInfo glyphs[KTextLayout::kGlyphCount]; // record i is code 32 + i

private:
    KFontRenderer(const KFontRenderer &) = delete;
    KFontRenderer &operator=(const KFontRenderer &) = delete;

    int LineHeight() const;
    // The layout over the glyph records, the atlas built first when a face is
    // loaded; without a face everything measures 0.
    KTextLayout Measures();
};
