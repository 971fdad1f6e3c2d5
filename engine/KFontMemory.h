// FreeType's memory, held to a bound: every block FreeType asks for is
// counted, and a block that would take what FreeType holds in all past
// kLimitBytes is refused, so the call that wanted it fails as FreeType fails
// when memory runs out. A packed font (WOFF) is unpacked into one block of
// the size its header declares and kept while the face is open; with this
// bound a small file cannot make FreeType hold more than a font of any real
// size needs. The font file itself is mapped, not read, and is not counted.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYSTEM_H

#include <cstddef>

class KFontMemory {
public:
    // What FreeType may hold at once, over every face of its library.
    static const size_t kLimitBytes = 32u << 20;

    KFontMemory();
    KFontMemory(const KFontMemory &) = delete;
    KFontMemory &operator=(const KFontMemory &) = delete;

    // The record to make a library with (NewLibrary); it must outlive
    // the library.
    FT_Memory Record() { return &record_; }
    // Makes a library on `memory` (as FT_Init_FreeType does on its own):
    // FreeType's default modules and properties. The memory must outlive the
    // library; 0 or FreeType's error, with *library left null.
    static FT_Error NewLibrary(FT_Memory memory, FT_Library *library);

    // Bytes of the blocks FreeType holds now.
    size_t HeldBytes() const { return held_; }

private:
    static void *Alloc(FT_Memory memory, long size);
    static void Free(FT_Memory memory, void *block);
    static void *Realloc(FT_Memory memory, long currentSize, long newSize, void *block);

    FT_MemoryRec_ record_;
    size_t held_ = 0;
};
