// Fuzz target of the font path: opens the input as a face from memory, on a
// library made as KFontRenderer makes it (KFontMemory's bounded memory), sets
// the saver's size and builds the glyph atlas with its normal budget. Then
// checks what a wrong result would break: every record inside the atlas and
// apart from the others, the atlas within its bound, no pixel outside a
// record, FreeType's memory never past KFontMemory's bound and all of it
// given back when the face closes, and the build within its time budget.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "KFontMemory.h"
#include "KGlyphAtlas.h"
#include "KTextLayout.h"
#include "PeakHeap.h"

namespace {

// The saver's text size (Slideshow's kFontPixels).
const int kSaverPixels = 24;
// Beyond the atlas's own budget, what one glyph load after its last check and
// a loaded machine may add before a build counts as a stall.
const int kOverrunMs = 2500;
// Atlases up to this many pixels have every pixel checked against the records.
const size_t kFullCheckPixels = 16u << 20;

void Fail(const char *what, long long a, long long b) {
    fprintf(stderr, "glyph atlas fuzz: %s (%lld, %lld)\n", what, a, b);
    abort();
}

// KFontMemory's record behind one that notes the most it held at once.
struct PeakMemory {
    KFontMemory inner;
    FT_MemoryRec_ record;
    size_t peak = 0;

    PeakMemory() {
        record.user = this;
        record.alloc = [](FT_Memory m, long size) {
            return Self(m)->Noted(Self(m)->Inner()->alloc(Self(m)->Inner(), size));
        };
        record.free = [](FT_Memory m, void *block) {
            Self(m)->Inner()->free(Self(m)->Inner(), block);
        };
        record.realloc = [](FT_Memory m, long current, long size, void *block) {
            return Self(m)->Noted(
                Self(m)->Inner()->realloc(Self(m)->Inner(), current, size, block));
        };
    }
    static PeakMemory *Self(FT_Memory m) { return static_cast<PeakMemory *>(m->user); }
    FT_Memory Inner() { return inner.Record(); }
    void *Noted(void *block) {
        if (inner.HeldBytes() > peak)
            peak = inner.HeldBytes();
        return block;
    }
};

PeakMemory &Memory() {
    static PeakMemory *memory = new PeakMemory; // as long as the library: the process
    return *memory;
}

FT_Library Library() {
    static FT_Library library = [] {
        FT_Library made = nullptr;
        if (KFontMemory::NewLibrary(&Memory().record, &made))
            Fail("no FreeType library", 0, 0);
        return made;
    }();
    return library;
}

// A record's value as the atlas makes it: a whole number of pixels, not
// negative, far inside a texture side.
bool Whole(float v) {
    return v >= 0 && v <= 65536.0f && static_cast<float>(static_cast<int>(v)) == v;
}

volatile unsigned g_sink;

void CheckAtlas(const KGlyphAtlas &atlas, const KGlyphInfo *glyphs) {
    const int w = atlas.width, h = atlas.height;
    // Glyphs all empty lay out as a row of gaps: an atlas of no rows, which
    // needs no pixels.
    if (w < 0 || h < 0 || !KGlyphAtlas::Fits(w, h))
        Fail("atlas outside its bound", w, h);
    if (!atlas.pixels != (w == 0 || h == 0))
        Fail("pixels and size disagree", w, h);
    for (int i = 0; i < KTextLayout::kGlyphCount; ++i) {
        const KGlyphInfo &g = glyphs[i];
        if (!(g.width >= 0) || !(g.height >= 0))
            Fail("record of a negative size", i, static_cast<long long>(g.width));
        // Without pixels the records only measure; with them, each is a
        // rectangle of the atlas.
        if (!atlas.pixels)
            continue;
        if (!Whole(g.atlasX) || !Whole(g.atlasY) || !Whole(g.width) || !Whole(g.height))
            Fail("record not whole pixels", i, static_cast<long long>(g.atlasY));
        if (g.width == 0 || g.height == 0)
            continue;
        if (g.atlasX + g.width > w || g.atlasY + g.height > h)
            Fail("record outside the atlas", i, static_cast<long long>(g.atlasX + g.width));
        for (int j = 0; j < i; ++j) {
            const KGlyphInfo &o = glyphs[j];
            if (o.width == 0 || o.height == 0)
                continue;
            if (g.atlasX < o.atlasX + o.width && o.atlasX < g.atlasX + g.width &&
                g.atlasY < o.atlasY + o.height && o.atlasY < g.atlasY + g.height)
                Fail("records overlap", j, i);
        }
    }
    if (!atlas.pixels)
        return;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    // Every pixel white with some coverage, or clear; the last one read
    // always, so an atlas smaller than its size shows.
    unsigned sum = atlas.pixels[count - 1];
    if (count > kFullCheckPixels) {
        g_sink = sum;
        return;
    }
    std::vector<uint8_t> inside(count, 0);
    for (int i = 0; i < KTextLayout::kGlyphCount; ++i) {
        const KGlyphInfo &g = glyphs[i];
        for (int y = static_cast<int>(g.atlasY); y < static_cast<int>(g.atlasY + g.height); ++y)
            for (int x = static_cast<int>(g.atlasX); x < static_cast<int>(g.atlasX + g.width); ++x)
                inside[static_cast<size_t>(y) * w + x] = 1;
    }
    for (size_t p = 0; p < count; ++p) {
        const uint32_t px = atlas.pixels[p];
        sum += px;
        if (px == 0)
            continue;
        if ((px & 0x00FFFFFFu) != 0x00FFFFFFu)
            Fail("pixel not white with coverage", static_cast<long long>(p % w),
                 static_cast<long long>(p / w));
        if (!inside[p])
            Fail("pixel outside every record", static_cast<long long>(p % w),
                 static_cast<long long>(p / w));
    }
    g_sink = sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FT_Library library = Library();
    PeakMemory &memory = Memory();
    const size_t heldBefore = memory.inner.HeldBytes();
    memory.peak = heldBefore;
    PeakHeap::Reset();
    {
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(library, data, static_cast<FT_Long>(size), 0, &face) == 0) {
            FT_Set_Pixel_Sizes(face, 0, kSaverPixels);
            KGlyphAtlas atlas;
            KGlyphInfo glyphs[KTextLayout::kGlyphCount];
            const auto start = std::chrono::steady_clock::now();
            atlas.Build(face, glyphs);
            const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count();
            if (ms > KGlyphAtlas::kTimeBudgetMs + kOverrunMs)
                Fail("atlas build past its time budget (ms)", ms, KGlyphAtlas::kTimeBudgetMs);
            CheckAtlas(atlas, glyphs);
            FT_Done_Face(face);
        }
    }
    if (memory.peak > KFontMemory::kLimitBytes)
        Fail("FreeType held more than its bound", static_cast<long long>(memory.peak),
             static_cast<long long>(KFontMemory::kLimitBytes));
    if (memory.inner.HeldBytes() != heldBefore)
        Fail("FreeType memory not given back with the face",
             static_cast<long long>(memory.inner.HeldBytes()), static_cast<long long>(heldBefore));
    const long long limit = PeakHeap::Limit();
    if (limit > 0 && PeakHeap::Peak() > limit)
        Fail("one input held more heap than FUZZ_PEAK_MB (MB)", PeakHeap::Peak() >> 20,
             limit >> 20);
    return 0;
}
