// The glyph atlas's layout and pixels, made from DejaVu Sans with FreeType
// and no renderer, and the copy of every bitmap kind into it.
#include "KGlyphAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KTextLayout.h"
#include "RectangleFont.h"

namespace {

// A face of its own library, without the engine's text class.
class Face {
public:
    // A failure leaves face_ null, which the tests check through get(). A face opened this way has
    // no size yet, so its metrics are 0 until one is set.
    Face() {
        if (FT_Init_FreeType(&library_) == 0) {
            FT_New_Face(library_, TEST_FONT_PATH, 0, &face_);
        }
    }
    ~Face() {
        if (face_) {
            // The face goes first: FT_Done_FreeType also destroys the faces still open in the
            // library, which would leave face_ dangling.
            FT_Done_Face(face_);
        }
        if (library_) {
            FT_Done_FreeType(library_);
        }
    }
    FT_Face get() const { return face_; }
    // FreeType gives the height in 64ths of a pixel, so the shift yields whole pixels: 1792 >> 6
    // is 28.
    int LineHeight() const { return (int)(face_->size->metrics.height >> 6); }
    // The smallest pixel size that gives this line height, 0 when none does.
    int PixelsForLineHeight(int lineHeight) {
        // The face keeps the last size tried, so after a match it is left at that size for the
        // caller to build with.
        for (int pixels = 6; pixels < 80; ++pixels) {
            FT_Set_Pixel_Sizes(face_, 0, pixels);
            if (LineHeight() == lineHeight) {
                return pixels;
            }
        }
        return 0;
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// Coverage goes into the top byte over white: 128 gives 0x80FFFFFF. Coverage 0 gives 0x00FFFFFF,
// which is not the plain 0 of the gaps between glyphs.
uint32_t White(unsigned coverage) {
    return coverage << 24 | 0x00FFFFFFu;
}

} // namespace

// ---------------------------------------------------------------- layout

class KGlyphAtlasRowsTest : public ::testing::TestWithParam<int> {};

// Walks the records in character order and works out the layout again from their sizes alone, then
// compares the positions and the atlas size with it.
TEST_P(KGlyphAtlasRowsTest, RowsStepByTallestSoFarAndAtlasFitsItsRows) {
    const int lineHeight = GetParam();
    const int rowWidth = lineHeight < 20 ? 256 : 512;
    EXPECT_EQ(KGlyphAtlas::RowWidth(lineHeight), rowWidth);

    Face face;
    ASSERT_TRUE(face.get()) << TEST_FONT_PATH;
    // More than a check: the call also sets the pixel size that Build uses below.
    ASSERT_NE(face.PixelsForLineHeight(lineHeight), 0);
    KGlyphInfo glyphs[KTextLayout::kGlyphCount];
    KGlyphAtlas atlas;
    atlas.Build(face.get(), glyphs);

    float tallest = glyphs[0].height;
    float rowTop = glyphs[0].atlasY;
    float widest = 0; // widest row: its last glyph's right edge plus the gap
    float reach = 0;  // furthest right edge of any glyph
    int rows = 1;
    EXPECT_EQ(glyphs[0].atlasX, 0);
    EXPECT_EQ(glyphs[0].atlasY, 0);
    for (int i = 1; i < KTextLayout::kGlyphCount; ++i) {
        // Record i belongs to character code i + 32, so the trace shows the code.
        SCOPED_TRACE(i + 32);
        const KGlyphInfo &prev = glyphs[i - 1];
        const KGlyphInfo &g = glyphs[i];
        // A glyph starts 2 pixels after the right edge of the one before it in the row.
        float next = prev.atlasX + prev.width + 2;
        reach = std::max(reach, prev.atlasX + prev.width);
        if (g.atlasY == rowTop) {
            EXPECT_EQ(g.atlasX, next);
            // The glyph itself has to fit, not the gap after it, so a right edge exactly at the
            // row width is allowed.
            EXPECT_LE(g.atlasX + g.width, rowWidth);
        } else {
            // A new row starts only when the glyph would pass the row width,
            // one tallest-glyph-so-far plus 2 further down.
            EXPECT_GT(next + g.width, rowWidth);
            EXPECT_EQ(g.atlasX, 0);
            // The step uses the tallest glyph since the first record, not the tallest of the
            // finished row. This glyph must not count yet, which is why tallest is raised only
            // after this check.
            EXPECT_EQ(g.atlasY, rowTop + tallest + 2);
            widest = std::max(widest, next);
            rowTop = g.atlasY;
            ++rows;
        }
        tallest = std::max(tallest, g.height);
    }
    const KGlyphInfo &last = glyphs[KTextLayout::kGlyphCount - 1];
    // The loop measures a row when the next one starts, so the last row and the last glyph are
    // added here.
    widest = std::max(widest, last.atlasX + last.width + 2);
    reach = std::max(reach, last.atlasX + last.width);

    EXPECT_GT(rows, 1);
    EXPECT_EQ(atlas.width, (int)widest);
    // No gap follows the last row, and its height is that of the tallest glyph of all, even when
    // the row itself holds lower ones.
    EXPECT_EQ(atlas.height, (int)rowTop + (int)tallest);
    // The glyph edges are held to the row width, not the atlas width: the latter includes the gap
    // and may be up to 2 pixels larger.
    EXPECT_LE(reach, rowWidth);
    if (rowWidth == 512) {
        EXPECT_GT(reach, 256); // the wider rows are used
    }
    ASSERT_NE(atlas.pixels, nullptr);
}

// 19 is the last line height with 256-pixel rows, 20 the first with 512.
INSTANTIATE_TEST_SUITE_P(LineHeights, KGlyphAtlasRowsTest, ::testing::Values(19, 20, 28, 61));

TEST(KGlyphAtlas, RecordsHoldTheFaceMetricsFromCode32ToCode255) {
    Face face;
    ASSERT_TRUE(face.get());
    FT_Set_Pixel_Sizes(face.get(), 0, 24);
    KGlyphInfo glyphs[KTextLayout::kGlyphCount];
    KGlyphAtlas atlas;
    atlas.Build(face.get(), glyphs);

    const int ascender = (int)(face.get()->size->metrics.ascender >> 6);
    for (int code : {32, (int)'A', (int)'g', 0xE9, 255}) {
        SCOPED_TRACE(code);
        ASSERT_EQ(
            FT_Load_Char(face.get(), code, FT_LOAD_RENDER | KGlyphAtlas::LoadFlags(face.get())), 0);
        FT_GlyphSlot slot = face.get()->glyph;
        const KGlyphInfo &g = glyphs[code - 32];
        EXPECT_EQ(g.advance, slot->advance.x >> 6);
        EXPECT_EQ(g.offsetX, slot->bitmap_left);
        EXPECT_EQ(g.offsetY, ascender - slot->bitmap_top);
        EXPECT_EQ(g.width, (float)slot->bitmap.width);
        EXPECT_EQ(g.height, (float)slot->bitmap.rows);
    }
    EXPECT_GT(glyphs[0].advance, 0); // the space
    EXPECT_GT(glyphs[223].width, 0); // y with diaeresis
}

TEST(KGlyphAtlas, PixelsAreWhiteWithCoverageAsAlphaAndZeroBetweenGlyphs) {
    Face face;
    ASSERT_TRUE(face.get());
    FT_Set_Pixel_Sizes(face.get(), 0, 24);
    KGlyphInfo glyphs[KTextLayout::kGlyphCount];
    KGlyphAtlas atlas;
    atlas.Build(face.get(), glyphs);
    ASSERT_NE(atlas.pixels, nullptr);

    for (int code : {'A', '.', 'W'}) {
        SCOPED_TRACE(code);
        ASSERT_EQ(
            FT_Load_Char(face.get(), code, FT_LOAD_RENDER | KGlyphAtlas::LoadFlags(face.get())), 0);
        const FT_Bitmap &bitmap = face.get()->glyph->bitmap;
        const KGlyphInfo &g = glyphs[code - 32];
        const int x0 = (int)g.atlasX;
        const int y0 = (int)g.atlasY;
        int covered = 0;
        for (unsigned r = 0; r < bitmap.rows; ++r) {
            for (unsigned c = 0; c < bitmap.width; ++c) {
                unsigned coverage = bitmap.buffer[r * bitmap.pitch + c];
                ASSERT_EQ(atlas.pixels[(y0 + r) * atlas.width + x0 + c], White(coverage));
                covered += coverage > 0;
            }
            // The 2-pixel gap after the glyph is fully transparent.
            EXPECT_EQ(atlas.pixels[(y0 + r) * atlas.width + x0 + bitmap.width], 0u);
            EXPECT_EQ(atlas.pixels[(y0 + r) * atlas.width + x0 + bitmap.width + 1], 0u);
        }
        EXPECT_GT(covered, 0);
    }
    // Below the full stop, within its row, nothing was drawn.
    const KGlyphInfo &dot = glyphs['.' - 32];
    int below = (int)(dot.atlasY + dot.height);
    if (below < atlas.height) {
        EXPECT_EQ(atlas.pixels[below * atlas.width + (int)dot.atlasX], 0u);
    }
}

TEST(KGlyphAtlas, FaceWithoutSizeIsSetTo12PointsAt96Dpi) {
    Face face;
    ASSERT_TRUE(face.get());
    ASSERT_EQ(face.LineHeight(), 0);
    KGlyphInfo glyphs[KTextLayout::kGlyphCount];
    KGlyphAtlas atlas;
    atlas.Build(face.get(), glyphs);
    // 12 points at 96 dots per inch are 12 * 96 / 72 = 16 pixels per em.
    EXPECT_EQ(face.get()->size->metrics.y_ppem, 16);
    EXPECT_GT(glyphs['A' - 32].advance, 0);
    EXPECT_GT(atlas.width, 0);
}

TEST(KGlyphAtlas, RebuildReplacesEveryRecord) {
    Face face;
    ASSERT_TRUE(face.get());
    KGlyphInfo glyphs[KTextLayout::kGlyphCount];
    for (KGlyphInfo &g : glyphs) {
        g = KGlyphInfo{999, 999, 999, 999, 999, 999, 999};
    }
    FT_Set_Pixel_Sizes(face.get(), 0, 30);
    KGlyphAtlas atlas;
    atlas.Build(face.get(), glyphs);
    FT_Set_Pixel_Sizes(face.get(), 0, 12);
    atlas.Build(face.get(), glyphs);
    ASSERT_EQ(FT_Load_Char(face.get(), 'M', FT_LOAD_RENDER | KGlyphAtlas::LoadFlags(face.get())),
              0);
    EXPECT_EQ(glyphs['M' - 32].advance, face.get()->glyph->advance.x >> 6);
    for (const KGlyphInfo &g : glyphs) {
        EXPECT_LT(g.atlasX, 256);
    }
}

// ---------------------------------------------------------------- hostile faces

namespace {

struct HostileCase {
    const char *name;
    RectangleFontShape shape; // at 24 pixels, 1.5 pixels a unit
    bool kept;
};

} // namespace

class KGlyphAtlasSizeTest : public ::testing::TestWithParam<HostileCase> {};

// Every row steps by the tallest glyph so far, so a tall space followed by
// wide glyphs makes a huge atlas from a tiny font: one too large for any
// texture is refused, and the records still measure the text.
TEST_P(KGlyphAtlasSizeTest, AtlasLargerThanATextureIsRefusedAndTheRecordsStay) {
    const HostileCase &c = GetParam();
    const std::string font = RectangleFont(c.shape);
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    // FreeType reads from the string's own memory without copying it, so font must live until
    // FT_Done_Face.
    ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte *>(font.data()),
                                 (FT_Long)font.size(), 0, &face),
              0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 24), 0);

    KGlyphInfo glyphs[KTextLayout::kGlyphCount];
    KGlyphAtlas atlas;
    atlas.Build(face, glyphs);

    // The layout the records describe, whatever became of the pixels.
    const KGlyphInfo &space = glyphs[0];
    const KGlyphInfo &last = glyphs[KTextLayout::kGlyphCount - 1];
    EXPECT_NEAR(space.height, c.shape.spaceHeight * 1.5f, 1);
    EXPECT_NEAR(last.width, c.shape.otherWidth * 1.5f, 1);
    // The wide glyphs pass the row width, so each has a row of its own, and 223 rows lie above the
    // last one. With a space 30 pixels high that is 223 * 32 = 7136, and the atlas is 7136 + 30 =
    // 7166 high.
    EXPECT_EQ(last.atlasY, 223 * (space.height + 2));
    EXPECT_GT(glyphs['A' - 32].advance, 0);
    const long long layoutWidth = (long long)last.width + 2;
    const long long layoutHeight = (long long)last.atlasY + (long long)space.height;

    if (c.kept) {
        ASSERT_NE(atlas.pixels, nullptr);
        EXPECT_EQ(atlas.width, layoutWidth);
        EXPECT_EQ(atlas.height, layoutHeight);
        const KGlyphInfo &a = glyphs['A' - 32];
        // Being alone in its row, the glyph starts at x 0, so column 1 lies within its solid
        // rectangle.
        EXPECT_EQ(atlas.pixels[(size_t)a.atlasY * atlas.width + 1], White(255));
    } else {
        // A refused atlas is recognised by null pixels and by both sides being 0, not by an error
        // code.
        EXPECT_EQ(atlas.pixels, nullptr);
        EXPECT_EQ(atlas.width, 0);
        EXPECT_EQ(atlas.height, 0);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// In the first case 31391 * 136862 is 4296235042, just past 2^32: a 32-bit product would wrap to
// 1267746 and pass for a small atlas.
INSTANTIATE_TEST_SUITE_P(
    Faces, KGlyphAtlasSizeTest,
    ::testing::Values(
        // 31391 x 136862: four times its pixel count passes 2^32.
        HostileCase{"WiderAndTallerThanATexture", {16, 2, 406, 20926, 2}, false},
        // 878 x 712766: 2.5 GB of pixels.
        HostileCase{"TallerThanATexture", {16, 2, 2120, 584, 2}, false},
        // 878 x 7166 still fits.
        HostileCase{"TallButWithinATexture", {16, 2, 20, 584, 2}, true}),
    [](const ::testing::TestParamInfo<HostileCase> &info) { return std::string(info.param.name); });

namespace {

// FreeType's memory, counted: the largest block any call asked for. Blocks
// far beyond any real glyph are refused, so that code which would render
// them fails at once instead of filling memory.
struct CountedMemory {
    static const size_t kRefusedAbove = 64u << 20;
    FT_MemoryRec_ record;
    size_t largest = 0;

    CountedMemory() {
        record.user = this;
        record.alloc = [](FT_Memory memory, long size) -> void * {
            return Allowed(memory, size) ? malloc((size_t)size) : nullptr;
        };
        record.free = [](FT_Memory, void *block) { free(block); };
        record.realloc = [](FT_Memory memory, long, long size, void *block) -> void * {
            return Allowed(memory, size) ? realloc(block, (size_t)size) : nullptr;
        };
    }
    static bool Allowed(FT_Memory memory, long size) {
        CountedMemory *self = static_cast<CountedMemory *>(memory->user);
        const size_t bytes = size > 0 ? (size_t)size : 0;
        self->largest = std::max(self->largest, bytes);
        return bytes <= kRefusedAbove;
    }
};

struct HugeGlyphCase {
    const char *name;
    RectangleFontShape shape; // at 24 pixels, 1.5 pixels a unit
};

} // namespace

class KGlyphAtlasHugeGlyphTest : public ::testing::TestWithParam<HugeGlyphCase> {};

// A glyph's size is known from its outline before it is rendered: a face
// whose atlas could not be held is refused before any glyph is rendered, so
// no bitmap larger than a real glyph's is ever asked of FreeType. The records
// still measure the text.
TEST_P(KGlyphAtlasHugeGlyphTest, IsRefusedBeforeAnyGlyphIsRendered) {
    const HugeGlyphCase &c = GetParam();
    const std::string font = RectangleFont(c.shape);
    CountedMemory memory;
    FT_Library library = nullptr;
    ASSERT_EQ(FT_New_Library(&memory.record, &library), 0);
    FT_Add_Default_Modules(library);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte *>(font.data()),
                                 (FT_Long)font.size(), 0, &face),
              0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 24), 0);

    KGlyphInfo glyphs[KTextLayout::kGlyphCount];
    KGlyphAtlas atlas;
    memory.largest = 0;
    atlas.Build(face, glyphs);

    EXPECT_LT(memory.largest, 1u << 20) << "bytes asked for at once";
    EXPECT_EQ(atlas.pixels, nullptr);
    EXPECT_EQ(atlas.width, 0);
    const KGlyphInfo &a = glyphs['A' - 32];
    EXPECT_NEAR(a.width, c.shape.otherWidth * 1.5f, 1);
    EXPECT_NEAR(a.height, c.shape.otherHeight * 1.5f, 1);
    EXPECT_NEAR(a.advance, (c.shape.otherWidth + 1) * 1.5f, 1);
    EXPECT_NEAR(glyphs[0].height, c.shape.spaceHeight * 1.5f, 1);
    FT_Done_Face(face);
    FT_Done_Library(library);
}

INSTANTIATE_TEST_SUITE_P(
    Faces, KGlyphAtlasHugeGlyphTest,
    ::testing::Values(
        // 916 bytes: every glyph a 12000 x 12000 square, 137 MB of coverage.
        HugeGlyphCase{"SquaresLargerThanATexture", {16, 8000, 8000, 8000, 8000}},
        // Each square (6000 x 6000) would fit a texture; 224 of them do not.
        HugeGlyphCase{"SquaresEachWithinATexture", {16, 4000, 4000, 4000, 4000}},
        // Only the space is huge: it alone is too large.
        HugeGlyphCase{"OneHugeGlyph", {16, 20000, 20000, 584, 2}}),
    [](const ::testing::TestParamInfo<HugeGlyphCase> &info) {
        return std::string(info.param.name);
    });

// Each side is held to 8192 by itself, so 8193 x 1 is refused despite its few pixels. An empty
// atlas fits; a negative side does not.
TEST(KGlyphAtlas, FitsWhileItsSquareTextureStaysWithinTheLargestPicture) {
    struct {
        int width, height;
        bool fits;
    } cases[] = {
        {0, 0, true},         {512, 300, true},       {512, 8192, true},
        {8192, 512, true},    {512, 8193, false},     {8193, 1, false},
        {878, 712766, false}, {31391, 136862, false}, {-1, 10, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(KGlyphAtlas::Fits(c.width, c.height), c.fits) << c.width << " x " << c.height;
    }
}

// ---------------------------------------------------------------- the copy

namespace {

// White always ends in FFFFFF, so no copied pixel can be mistaken for this mark.
const uint32_t kUntouched = 0xDEADBEEF;

// The bytes are laid out as in memory, padding included, while coverage lists the expected values
// without padding from the top row down. With a pitch of -2 the bytes 5, 6, 1, 2 therefore read as
// the rows 1, 2 and 5, 6.
struct CopyCase {
    const char *name;
    unsigned char pixelMode;
    unsigned width;
    unsigned rows;
    int pitch;
    std::vector<unsigned char> bytes;
    std::vector<unsigned> coverage; // rows x width, top row first; empty: nothing copied
};

} // namespace

class KGlyphAtlasCopyTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(KGlyphAtlasCopyTest, CopiesCoverageIntoTheRecordsRectangleOnly) {
    const CopyCase &c = GetParam();
    // A copy, because the parameter is const and FT_Bitmap wants a pointer to writable bytes.
    std::vector<unsigned char> bytes = c.bytes;
    FT_Bitmap bitmap;
    FT_Bitmap_Init(&bitmap);
    bitmap.width = c.width;
    bitmap.rows = c.rows;
    bitmap.pitch = c.pitch;
    bitmap.pixel_mode = c.pixelMode;
    bitmap.num_grays = 256;
    // A negative pitch runs upwards from the buffer's start.
    bitmap.buffer = bytes.data();

    const int atlasWidth = 16;
    const int atlasHeight = 5;
    std::vector<uint32_t> pixels(atlasWidth * atlasHeight, kUntouched);
    // Placed at column 3, row 1, so that even the widest case, 10 x 2, has untouched atlas pixels
    // on all four sides, and a write outside the rectangle is seen.
    const KGlyphInfo glyph = {3, 1, (float)c.width, (float)c.rows, 0, 0, 0};
    KGlyphAtlas::CopyBitmap(bitmap, glyph, pixels.data(), atlasWidth, atlasHeight);

    for (int y = 0; y < atlasHeight; ++y) {
        for (int x = 0; x < atlasWidth; ++x) {
            SCOPED_TRACE(::testing::Message() << "x " << x << " y " << y);
            int column = x - 3;
            int row = y - 1;
            bool inside = column >= 0 && column < (int)c.width && row >= 0 && row < (int)c.rows;
            if (inside && !c.coverage.empty()) {
                EXPECT_EQ(pixels[y * atlasWidth + x], White(c.coverage[row * c.width + column]));
            } else {
                EXPECT_EQ(pixels[y * atlasWidth + x], kUntouched);
            }
        }
    }
}

// Smaller depths are spread over 0 to 255, first pixel in the highest bits. Two bits are
// multiplied by 85: 0xE4 holds 3, 2, 1, 0 and gives 255, 170, 85, 0. Four bits are multiplied by
// 17: 0xF8 holds 15 and 8 and gives 255 and 136.
INSTANTIATE_TEST_SUITE_P(
    Modes, KGlyphAtlasCopyTest,
    ::testing::Values(
        CopyCase{
            "Grey", FT_PIXEL_MODE_GRAY, 3, 2, 3, {0, 128, 255, 1, 2, 3}, {0, 128, 255, 1, 2, 3}},
        CopyCase{"GreyPaddedRows",
                 FT_PIXEL_MODE_GRAY,
                 3,
                 2,
                 4,
                 {10, 20, 30, 99, 40, 50, 60, 99},
                 {10, 20, 30, 40, 50, 60}},
        CopyCase{"GreyUpwardRows", FT_PIXEL_MODE_GRAY, 2, 2, -2, {5, 6, 1, 2}, {1, 2, 5, 6}},
        // One bit per pixel, most significant first: a set bit is full coverage.
        CopyCase{
            "OneBit", FT_PIXEL_MODE_MONO, 10, 2, 2, {0xA0, 0x40, 0xFF, 0x80}, {255, 0,   255, 0,
                                                                               0,   0,   0,   0,
                                                                               0,   255, 255, 255,
                                                                               255, 255, 255, 255,
                                                                               255, 255, 255, 0}},
        CopyCase{"TwoBit", FT_PIXEL_MODE_GRAY2, 4, 1, 1, {0xE4}, {255, 170, 85, 0}},
        CopyCase{"FourBit", FT_PIXEL_MODE_GRAY4, 3, 1, 2, {0xF8, 0x10}, {255, 136, 17}},
        // Colour and sub-pixel bitmaps are not asked for with FT_LOAD_RENDER.
        CopyCase{"LcdLeftTransparent", FT_PIXEL_MODE_LCD, 3, 1, 3, {9, 9, 9}, {}}),
    [](const ::testing::TestParamInfo<CopyCase> &info) { return std::string(info.param.name); });

TEST(KGlyphAtlasCopy, NeverWritesPastTheRecordOrTheAtlas) {
    std::vector<unsigned char> bytes(6 * 6, 200);
    FT_Bitmap bitmap;
    FT_Bitmap_Init(&bitmap);
    bitmap.width = 6;
    bitmap.rows = 6;
    bitmap.pitch = 6;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    bitmap.buffer = bytes.data();

    // The atlas sits inside a larger block whose rest must stay untouched.
    const int atlasWidth = 16;
    const int atlasHeight = 4;
    std::vector<uint32_t> block(atlasWidth * atlasHeight + 64, kUntouched);
    // Leaves 32 marked pixels before the atlas and 32 after it, two atlas rows each way.
    uint32_t *pixels = block.data() + 32;

    // Larger than its record (4 x 3), and the record reaches past the
    // atlas's right and bottom edges.
    const KGlyphInfo glyph = {14, 2, 4, 3, 0, 0, 0};
    KGlyphAtlas::CopyBitmap(bitmap, glyph, pixels, atlasWidth, atlasHeight);

    for (int i = 0; i < (int)block.size(); ++i) {
        int p = i - 32;
        int x = p % atlasWidth;
        int y = p / atlasWidth;
        // The record covers columns 14 to 17 and rows 2 to 4, but the atlas ends at column 15 and
        // row 3, so exactly four pixels may change. The test p >= 0 keeps out the block's front
        // part, where the remainder and quotient are not real positions.
        bool written = p >= 0 && p < atlasWidth * atlasHeight && x >= 14 && y >= 2;
        EXPECT_EQ(block[i], written ? White(200) : kUntouched) << "index " << i;
    }
}

TEST(KGlyphAtlasCopy, RealOneBitGlyphBecomesFullCoverageOnly) {
    Face face;
    ASSERT_TRUE(face.get());
    FT_Set_Pixel_Sizes(face.get(), 0, 20);
    ASSERT_EQ(FT_Load_Char(face.get(), 'R', FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
    // Refers to the face's glyph slot, so no other glyph may be loaded while mono is in use.
    const FT_Bitmap &mono = face.get()->glyph->bitmap;
    ASSERT_EQ(mono.pixel_mode, FT_PIXEL_MODE_MONO);

    // FreeType's own conversion is the reference: 1 where a bit is set.
    FT_Library library = face.get()->glyph->library;
    FT_Bitmap reference;
    FT_Bitmap_Init(&reference);
    // The last argument is the row alignment; the conversion allocates its own pixels, one byte
    // each, and leaves mono as it is.
    ASSERT_EQ(FT_Bitmap_Convert(library, &mono, &reference, 1), 0);

    const int w = (int)mono.width;
    const int h = (int)mono.rows;
    std::vector<uint32_t> pixels(w * h, 0);
    const KGlyphInfo glyph = {0, 0, (float)w, (float)h, 0, 0, 0};
    KGlyphAtlas::CopyBitmap(mono, glyph, pixels.data(), w, h);

    int full = 0;
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            bool set = reference.buffer[r * reference.pitch + c] != 0;
            ASSERT_EQ(pixels[r * w + c], White(set ? 255 : 0)) << r << ", " << c;
            full += set;
        }
    }
    // Both kinds of pixel must occur, so a copy that is full or blank throughout cannot match.
    EXPECT_GT(full, 0);
    EXPECT_LT(full, w * h);
    // Frees the converted pixels while the library still exists; the Face destructor ends it on
    // leaving the test.
    FT_Bitmap_Done(library, &reference);
}
