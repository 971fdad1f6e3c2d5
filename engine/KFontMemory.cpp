#include "KFontMemory.h"

#include FT_MODULE_H

#include <cstdlib>
#include <cstring>

namespace {

// Each block starts with its size, so that a free, which FreeType makes
// without one, can be counted; 16 bytes keep the caller's part aligned as
// malloc's own blocks are.
const size_t kHeader = 16;

size_t BlockSize(void *block) {
    size_t size = 0;
    memcpy(&size, static_cast<char *>(block) - kHeader, sizeof size);
    return size;
}

} // namespace

KFontMemory::KFontMemory() {
    record_.user = this;
    record_.alloc = Alloc;
    record_.free = Free;
    record_.realloc = Realloc;
}

FT_Error KFontMemory::NewLibrary(FT_Memory memory, FT_Library *library) {
    *library = nullptr;
    const FT_Error error = FT_New_Library(memory, library);
    if (error) {
        *library = nullptr;
        return error;
    }
    FT_Add_Default_Modules(*library);
    FT_Set_Default_Properties(*library);
    return 0;
}

void *KFontMemory::Alloc(FT_Memory memory, long size) {
    return Realloc(memory, 0, size, nullptr);
}

void KFontMemory::Free(FT_Memory memory, void *block) {
    if (!block) {
        return;
    }
    KFontMemory *self = static_cast<KFontMemory *>(memory->user);
    self->held_ -= BlockSize(block);
    free(static_cast<char *>(block) - kHeader);
}

void *KFontMemory::Realloc(FT_Memory memory, long /*currentSize*/, long newSize, void *block) {
    KFontMemory *self = static_cast<KFontMemory *>(memory->user);
    const size_t before = block ? BlockSize(block) : 0;
    // The bound is checked before anything is asked of the system; with the
    // size within it, the header cannot wrap a 32-bit size.
    if (newSize <= 0 || (size_t)newSize > kLimitBytes ||
        (size_t)newSize > kLimitBytes - (self->held_ - before)) {
        return nullptr; // the old block, if any, stays as it was
    }
    const size_t size = (size_t)newSize;
    char *base = block ? static_cast<char *>(block) - kHeader : nullptr;
    char *grown = static_cast<char *>(realloc(base, kHeader + size));
    if (!grown) {
        return nullptr;
    }
    memcpy(grown, &size, sizeof size);
    self->held_ = self->held_ - before + size;
    return grown + kHeader;
}
