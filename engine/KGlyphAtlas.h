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

    // Fills the kGlyphCount records and the pixels. A face without a size yet
    // (line height 0) is first set to 12 points at 96 dots per inch. The
    // records come from the glyphs' outlines before any glyph is rendered; an
    // atlas that does not fit (see Fits) gets no pixels and no glyph is
    // rendered: width and height stay 0 and only the records are filled.
    void Build(FT_Face face, KGlyphInfo *glyphs);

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
