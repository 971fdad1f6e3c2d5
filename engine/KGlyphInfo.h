// Where one character's glyph lies in the glyph atlas and how it is placed on
// a line. A code whose glyph failed to load keeps an all-zero record: it draws
// nothing and has no width.
#pragma once

#include <cstdint>

struct KGlyphInfo {
    float atlasX;    // left x of the glyph's pixels in the atlas
    float atlasY;    // top y of the glyph's pixels in the atlas
    float width;     // width of the coverage bitmap, pixels
    float height;    // rows of the coverage bitmap
    int32_t offsetX; // added to the pen x to place the bitmap
    int32_t offsetY; // added to the line's top y (ascender minus bitmap top)
    int32_t advance; // pen advance in whole pixels, rounded down
};
