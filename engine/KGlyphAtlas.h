// The glyph atlas's pixels, made with FreeType and nothing of a renderer: the
// character codes 32 to 255 of a face, rendered at its current size, laid out
// in rows and copied as white pixels whose alpha is the glyph's coverage.
// KFontRenderer turns the result into a picture; tests read it directly.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

#include "KGlyphInfo.h"

class KGlyphAtlas {
public:
    KGlyphAtlas() {}
    ~KGlyphAtlas();
    KGlyphAtlas(const KGlyphAtlas &) = delete;
    KGlyphAtlas &operator=(const KGlyphAtlas &) = delete;

    // Bounds on what one font may cost the atlas. Glyphs are loaded from
    // their outlines alone (kLoadFlags): no glyph program is run, as one load
    // could run the interpreter's cap of a million instructions, each over
    // every point, once for every reference of a composite. A glyph whose
    // composite tree is deeper than kMaxTreeDepth levels below it, or reaches
    // more than kMaxTreeGlyphs glyphs (a glyph shared twice counts twice), is
    // not loaded: its record stays zero. An ordinary font's atlas takes a few
    // milliseconds; one that takes longer than kTimeBudgetMs in all (checked
    // before every glyph load) gets no pixels and all-zero records: its text
    // draws nothing, as for an atlas that does not fit.
    static const int kMaxTreeDepth = 16;
    static const int kMaxTreeGlyphs = 64;
    static const int kTimeBudgetMs = 500;
    static const FT_Int32 kLoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_AUTOHINT;

    // Fills the kGlyphCount records and the pixels. A face without a size yet
    // (line height 0) is first set to 12 points at 96 dots per inch. The
    // records come from the glyphs' outlines before any glyph is rendered; an
    // atlas that does not fit (see Fits) gets no pixels and no glyph is
    // rendered: width and height stay 0 and only the records are filled.
    // Codes are read through the face's Unicode character map only: a face
    // without one (a bitmap .fon, a symbol or Macintosh-only font) would have
    // each code taken as a glyph index, so it gets no records and no pixels.
    // Nor does a face of embedded bitmaps only (see LoadFlags).
    void Build(FT_Face face, KGlyphInfo *glyphs, int budgetMs = kTimeBudgetMs);

    // The flags of every glyph load: kLoadFlags, and for a scalable face no
    // embedded bitmaps, whose compound bitmaps FreeType loads with no bound
    // on their count.
    static FT_Int32 LoadFlags(FT_Face face);

    // Whether an atlas of that size is made. The renderers hold it in one
    // square power-of-two texture, which must stay within the largest picture
    // the engine makes (KBlitGeometry::PictureBytes): up to 8192 pixels a
    // side. Rows step by the tallest glyph of the whole face, so a crafted
    // font of a few kilobytes could otherwise ask for gigabytes.
    static bool Fits(int width, int height);

    // Width of an atlas row for a face of that line height.
    static int RowWidth(int lineHeight);

    // Copies a rendered bitmap into the atlas at the record's place, as white
    // with the coverage as alpha. 8-bit grey is copied as it is; 1-bit bitmaps
    // (embedded in some faces) as full coverage where a bit is set; 2- and
    // 4-bit grey scaled to 8 bits; other modes are left transparent. Nothing
    // is written outside the record's rectangle or the atlas.
    static void CopyBitmap(const FT_Bitmap &bitmap, const KGlyphInfo &glyph, uint32_t *pixels,
                           int atlasWidth, int atlasHeight);

    int width = 0;
    int height = 0;
    uint32_t *pixels = nullptr; // width x height, rows from the top; owned
};
