#include "KGlyphAtlas.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include FT_OUTLINE_H

#include "KBlitGeometry.h"
#include "KTextLayout.h"

namespace {

// 255, 255, 255, coverage in memory: white with the coverage as alpha.
uint32_t CoveragePixel(unsigned coverage) {
    return (uint32_t)coverage << 24 | 0x00FFFFFFu;
}

// Coverage 0..255 of pixel column of one bitmap row, or -1 for a mode that is
// not copied.
int Coverage(const FT_Bitmap &bitmap, const unsigned char *row, unsigned column) {
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_GRAY:
        return row[column];
    case FT_PIXEL_MODE_MONO:
        return (row[column >> 3] >> (7 - (column & 7))) & 1 ? 255 : 0;
    case FT_PIXEL_MODE_GRAY2:
        return ((row[column >> 2] >> (2 * (3 - (column & 3)))) & 3) * 85;
    case FT_PIXEL_MODE_GRAY4:
        return ((row[column >> 1] >> (4 * (1 - (column & 1)))) & 15) * 17;
    default:
        return -1;
    }
}

// Where the coverage bitmap of the glyph just loaded (not rendered) lies:
// for an outline, its control box grid-fitted outward, which is the box
// FT_Render_Glyph fills; an embedded bitmap is already its own size. False
// for any other format, which is neither measured nor rendered.
bool BitmapBox(FT_GlyphSlot slot, long *width, long *rows, long *left, long *top) {
    if (slot->format == FT_GLYPH_FORMAT_BITMAP) {
        *width = (long)slot->bitmap.width;
        *rows = (long)slot->bitmap.rows;
        *left = slot->bitmap_left;
        *top = slot->bitmap_top;
        return true;
    }
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) {
        return false;
    }
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    // 26.6 values: floor and ceiling in whole pixels, without overflow.
    const long xMin = box.xMin >> 6;
    const long yMin = box.yMin >> 6;
    const long xMax = (box.xMax >> 6) + ((box.xMax & 63) != 0);
    const long yMax = (box.yMax >> 6) + ((box.yMax & 63) != 0);
    *width = xMax - xMin;
    *rows = yMax - yMin;
    *left = xMin;
    *top = yMax;
    return true;
}

// Whether one glyph of that size could lie in an atlas that Fits.
bool GlyphFits(long width, long rows) {
    return width >= 0 && rows >= 0 && width <= KBlitGeometry::kMaxTextureSide &&
           rows <= KBlitGeometry::kMaxTextureSide && KGlyphAtlas::Fits((int)width, (int)rows);
}

// The end of the atlas's time budget.
class Deadline {
public:
    explicit Deadline(int ms)
        : end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)) {}
    bool Passed() const { return std::chrono::steady_clock::now() >= end_; }

private:
    std::chrono::steady_clock::time_point end_;
};

// Codes 32 to 255 are Latin-1, which is the first 256 code points of Unicode.
bool SelectUnicodeMap(FT_Face face) {
    return (face->charmap && face->charmap->encoding == FT_ENCODING_UNICODE) ||
           FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
}

// Whether the glyph's composite tree stays within the atlas's bounds. FreeType
// descends into a composite once a level on the thread's stack and loads a
// shared component again at every reference, so the tree is walked first, a
// level a load (FT_LOAD_NO_RECURSE reports a composite's components without
// loading them), on a stack of its own that the bound on glyphs sizes.
bool TreeFits(FT_Face face, FT_UInt root, const Deadline &deadline) {
    struct Node {
        FT_UInt glyph;
        int depth;
    };
    Node stack[KGlyphAtlas::kMaxTreeGlyphs];
    int top = 0;
    int reached = 0;
    stack[top++] = Node{root, 0};
    while (top > 0) {
        const Node node = stack[--top];
        ++reached;
        if (deadline.Passed() ||
            FT_Load_Glyph(face, node.glyph, KGlyphAtlas::LoadFlags(face) | FT_LOAD_NO_RECURSE)) {
            return false;
        }
        FT_GlyphSlot slot = face->glyph;
        if (slot->format != FT_GLYPH_FORMAT_COMPOSITE) {
            continue;
        }
        // Every node on the stack is reached later: reached + top + count
        // bounds the glyphs of the whole tree seen so far.
        const FT_UInt count = slot->num_subglyphs;
        if (node.depth >= KGlyphAtlas::kMaxTreeDepth ||
            count > (FT_UInt)(KGlyphAtlas::kMaxTreeGlyphs - reached - top)) {
            return false;
        }
        for (FT_UInt i = 0; i < count; ++i) {
            FT_Int index = 0;
            FT_UInt flags = 0;
            FT_Int arg1 = 0, arg2 = 0;
            FT_Matrix transform;
            if (FT_Get_SubGlyph_Info(slot, i, &index, &flags, &arg1, &arg2, &transform) ||
                index < 0) {
                return false;
            }
            stack[top++] = Node{(FT_UInt)index, node.depth + 1};
        }
    }
    return true;
}

} // namespace

KGlyphAtlas::~KGlyphAtlas() {
    free(pixels);
}

bool KGlyphAtlas::Fits(int atlasWidth, int atlasHeight) {
    size_t bytes = 0;
    if (atlasWidth < 0 || atlasHeight < 0) {
        return false;
    }
    const int side = KBlitGeometry::TextureSide(atlasWidth, atlasHeight, 1);
    return side != 0 && KBlitGeometry::PictureBytes(side, side, &bytes);
}

FT_Int32 KGlyphAtlas::LoadFlags(FT_Face face) {
    return kLoadFlags | (FT_IS_SCALABLE(face) ? FT_LOAD_NO_BITMAP : 0);
}

int KGlyphAtlas::RowWidth(int lineHeight) {
    return lineHeight < 20 ? 256 : 512;
}

void KGlyphAtlas::CopyBitmap(const FT_Bitmap &bitmap, const KGlyphInfo &glyph, uint32_t *pixels,
                             int atlasWidth, int atlasHeight) {
    if (!bitmap.buffer || !pixels) {
        return;
    }
    int x0 = (int)glyph.atlasX;
    int y0 = (int)glyph.atlasY;
    // The layout pass gave the record its size; a bitmap that came out larger
    // on the second load must not spill into its neighbours.
    int columns = (int)bitmap.width < (int)glyph.width ? (int)bitmap.width : (int)glyph.width;
    int rows = (int)bitmap.rows < (int)glyph.height ? (int)bitmap.rows : (int)glyph.height;
    if (x0 < 0 || y0 < 0) {
        return;
    }
    if (x0 + columns > atlasWidth) {
        columns = atlasWidth - x0;
    }
    if (y0 + rows > atlasHeight) {
        rows = atlasHeight - y0;
    }
    // A negative pitch means the rows run upwards from the buffer's start.
    const unsigned char *top = bitmap.buffer;
    if (bitmap.pitch < 0) {
        top -= (long)bitmap.pitch * ((long)bitmap.rows - 1);
    }
    // Every offset below stays under atlasWidth x atlasHeight, the size of the
    // caller's array, so none of them can wrap.
    for (int r = 0; r < rows; ++r) {
        const unsigned char *row = top + (long)r * bitmap.pitch;
        uint32_t *out = pixels + (size_t)(y0 + r) * (size_t)atlasWidth + (size_t)x0;
        for (int c = 0; c < columns; ++c) {
            int coverage = Coverage(bitmap, row, (unsigned)c);
            if (coverage < 0) {
                return;
            }
            out[c] = CoveragePixel((unsigned)coverage);
        }
    }
}

void KGlyphAtlas::Build(FT_Face face, KGlyphInfo *glyphs, int budgetMs) {
    free(pixels);
    pixels = nullptr;
    width = height = 0;
    memset(glyphs, 0, sizeof(KGlyphInfo) * KTextLayout::kGlyphCount);
    const Deadline deadline(budgetMs);
    if (!SelectUnicodeMap(face) || (FT_IS_SFNT(face) && !FT_IS_SCALABLE(face))) {
        return;
    }
    const FT_Int32 loadFlags = LoadFlags(face);

    if ((face->size->metrics.height >> 6) == 0) {
        FT_Set_Char_Size(face, 0, 12 * 64, 96, 96);
    }
    int ascender = (int)(face->size->metrics.ascender >> 6);
    int rowWidth = RowWidth((int)(face->size->metrics.height >> 6));

    // The layout is made from each glyph's size as its outline gives it,
    // before anything is rendered: a crafted font of a few hundred bytes can
    // ask for glyphs of 12000 x 12000 pixels and more, which FreeType would
    // render in full before the atlas's bound could refuse them.
    FT_UInt indices[KTextLayout::kGlyphCount] = {};
    bool measured[KTextLayout::kGlyphCount] = {};
    bool fits = true;
    float penX = 0;
    float penY = 0;
    float tallest = 0; // over the whole pass, not per row
    int atlasWidth = 0;
    for (int i = 0; i < KTextLayout::kGlyphCount; ++i) {
        if (deadline.Passed()) {
            memset(glyphs, 0, sizeof(KGlyphInfo) * KTextLayout::kGlyphCount);
            return; // too costly: no text
        }
        long bitmapWidth = 0, bitmapRows = 0, left = 0, top = 0;
        indices[i] = FT_Get_Char_Index(face, KTextLayout::kFirstCode + i);
        if ((FT_IS_SCALABLE(face) && !TreeFits(face, indices[i], deadline)) ||
            FT_Load_Glyph(face, indices[i], loadFlags) ||
            !BitmapBox(face->glyph, &bitmapWidth, &bitmapRows, &left, &top)) {
            continue;
        }
        measured[i] = true;
        // One glyph too large for any atlas refuses the whole; its record is
        // still filled, so the text is measured but not drawn.
        fits = fits && GlyphFits(bitmapWidth, bitmapRows);
        float w = (float)bitmapWidth;
        float h = (float)bitmapRows;
        if (penX + w > (float)rowWidth) {
            if (fits && (int)penX > atlasWidth) {
                atlasWidth = (int)penX;
            }
            penY += tallest + 2;
            penX = 0;
        }
        KGlyphInfo &g = glyphs[i];
        g.atlasX = penX;
        g.atlasY = penY;
        g.width = w;
        g.height = h;
        g.offsetX = (int32_t)left;
        g.offsetY = ascender - (int32_t)top;
        g.advance = (int32_t)(face->glyph->advance.x >> 6);
        if (h > tallest) {
            tallest = h;
        }
        penX += w + 2;
    }
    // With every glyph within a texture side, 224 of them and their gaps stay
    // far inside the int range.
    if (!fits) {
        return;
    }
    if ((int)penX > atlasWidth) {
        atlasWidth = (int)penX;
    }
    int atlasHeight = (int)penY + (int)tallest;
    size_t bytes = 0;
    if (!Fits(atlasWidth, atlasHeight) ||
        !KBlitGeometry::BufferBytes(atlasWidth, atlasHeight, 4, &bytes)) {
        return; // no atlas: the records stay, the text is measured but not drawn
    }

    // All zero: fully transparent between the glyphs.
    pixels = bytes ? (uint32_t *)calloc(bytes / 4, sizeof(uint32_t)) : nullptr;
    if (bytes && !pixels) {
        return; // out of memory: an empty atlas, the records stay
    }
    width = atlasWidth;
    height = atlasHeight;
    for (int i = 0; i < KTextLayout::kGlyphCount; ++i) {
        if (deadline.Passed()) {
            free(pixels);
            pixels = nullptr;
            width = height = 0;
            memset(glyphs, 0, sizeof(KGlyphInfo) * KTextLayout::kGlyphCount);
            return; // too costly: no text
        }
        // Only what was measured is rendered, and only at the size measured:
        // the same load gives the same outline.
        long bitmapWidth = 0, bitmapRows = 0, left = 0, top = 0;
        if (!measured[i] || FT_Load_Glyph(face, indices[i], loadFlags) ||
            !BitmapBox(face->glyph, &bitmapWidth, &bitmapRows, &left, &top) ||
            (float)bitmapWidth > glyphs[i].width || (float)bitmapRows > glyphs[i].height ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL)) {
            continue;
        }
        CopyBitmap(face->glyph->bitmap, glyphs[i], pixels, width, height);
    }
}
