// Fonts a user could drop in the data folder that cost FreeType far more than
// their size (composite trees nested thousands deep or shared many times,
// glyph programs that run the instruction cap) or that have no character map
// a byte can be read through. The atlas is built from each with a FreeType
// library of its own, as the text class would build it.
#include "KGlyphAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "HostileFont.h"
#include "KTextLayout.h"
#include "RectangleFont.h"

namespace {

class MemoryFace {
public:
    explicit MemoryFace(std::string bytes) : bytes_(std::move(bytes)) {
        if (FT_Init_FreeType(&library_) == 0) {
            FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte *>(bytes_.data()),
                               (FT_Long)bytes_.size(), 0, &face_);
        }
    }
    ~MemoryFace() {
        if (face_) {
            FT_Done_Face(face_);
        }
        if (library_) {
            FT_Done_FreeType(library_);
        }
    }
    FT_Face get() const { return face_; }

private:
    std::string bytes_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

bool AllRecordsZero(const KGlyphInfo *glyphs) {
    for (int i = 0; i < KTextLayout::kGlyphCount; ++i) {
        const KGlyphInfo &g = glyphs[i];
        if (g.atlasX || g.atlasY || g.width || g.height || g.offsetX || g.offsetY || g.advance) {
            return false;
        }
    }
    return true;
}

struct CostlyCase {
    const char *name;
    std::function<std::string()> font;
    bool loaded; // the glyphs still load (from their outlines alone)
};

} // namespace

class KGlyphAtlasCostlyFontTest : public ::testing::TestWithParam<CostlyCase> {};

// Whatever the font's composites and programs, the atlas is built (or given
// up) within a bound far below what these fonts cost unbounded: seconds to
// minutes, or a stack overflow. A glyph whose composite tree is too deep or
// too large is not loaded at all; glyph programs are not run.
TEST_P(KGlyphAtlasCostlyFontTest, BuildEndsWithinSecondsWithoutCrashing) {
    const CostlyCase &c = GetParam();
    MemoryFace face(c.font());
    ASSERT_TRUE(face.get());
    ASSERT_EQ(FT_Set_Pixel_Sizes(face.get(), 0, 24), 0);

    KGlyphInfo glyphs[KTextLayout::kGlyphCount];
    KGlyphAtlas atlas;
    const auto start = std::chrono::steady_clock::now();
    atlas.Build(face.get(), glyphs);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    EXPECT_LT(seconds, 10) << "seconds to build the atlas";
    if (c.loaded) {
        EXPECT_GT(glyphs['A' - 32].advance, 0);
    } else {
        EXPECT_EQ(atlas.pixels, nullptr);
        EXPECT_TRUE(AllRecordsZero(glyphs));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faces, KGlyphAtlasCostlyFontTest,
    ::testing::Values(
        // 20,000 nested composites: FreeType descends once a level on the
        // stack and overflowed the 2 MB main-thread stack.
        CostlyCase{"CompositeChain", [] { return hostile_font::Chain(20000); }, false},
        // 16 composites, the last one's component 16 levels below the root:
        // the deepest tree loaded, and one level more.
        CostlyCase{"ChainAtTheDepthBound",
                   [] { return hostile_font::Chain(KGlyphAtlas::kMaxTreeDepth); }, true},
        CostlyCase{"ChainPastTheDepthBound",
                   [] { return hostile_font::Chain(KGlyphAtlas::kMaxTreeDepth + 1); }, false},
        // 1 + 7 + 49 glyphs reached, within the 64; 1 + 8 + 64 are not.
        CostlyCase{"FanOutWithinTheGlyphBound", [] { return hostile_font::FanOut(7, 2); }, true},
        CostlyCase{"FanOutPastTheGlyphBound", [] { return hostile_font::FanOut(8, 2); }, false},
        // 100 x 100 x 100 empty glyphs behind every character.
        CostlyCase{"CompositeFanOut", [] { return hostile_font::FanOut(100, 3); }, false},
        // Each glyph's program flips all 200 points at every step, up to the
        // interpreter's cap.
        CostlyCase{"InstructionCap", [] { return hostile_font::InstructionCap(200); }, true},
        // 2000 points: ten times the work of every step.
        CostlyCase{"InstructionCapOverManyPoints",
                   [] { return hostile_font::InstructionCap(2000); }, true},
        // The same in a family FreeType hints whatever it is asked (a
        // "tricky" font) unless told to use no hinter at all.
        CostlyCase{"InstructionCapInAlwaysHintedFamily",
                   [] { return hostile_font::InstructionCap(2000, "MingLiU"); }, true},
        // 200 references to such a glyph: the cap 200 times a character.
        CostlyCase{"ReferencesToCappedGlyph",
                   [] { return hostile_font::ReferencesToCappedGlyph(200, 200); }, false},
        // CFF: 34 million charstring operations a character, within
        // FreeType's limits. Over the atlas's time budget: no text.
        CostlyCase{"CffSubroutineFanOut", [] { return hostile_font::CffFanOut(); }, false},
        // Embedded bitmaps only, 100 x 100 x 100 x 100 compound bitmaps a
        // character: FreeType bounds their depth, not their count.
        CostlyCase{"CompoundBitmapFanOut", [] { return hostile_font::BitmapFanOut(100, 4, 24); },
                   false},
        // The same bitmaps beside outlines: the outlines are drawn.
        CostlyCase{"CompoundBitmapsOverOutlines",
                   [] { return hostile_font::BitmapsOverOutlines(100, 4, 24); }, true}),
    [](const ::testing::TestParamInfo<CostlyCase> &info) { return std::string(info.param.name); });

// A font whose atlas would take longer than its budget draws no text at all,
// rather than some of its characters.
TEST(KGlyphAtlasBudget, AtlasOverItsTimeBudgetGetsNoPixelsAndNoRecords) {
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, TEST_FONT_PATH, 0, &face), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 24), 0);
    KGlyphInfo glyphs[KTextLayout::kGlyphCount];
    KGlyphAtlas atlas;
    atlas.Build(face, glyphs, 0);
    EXPECT_EQ(atlas.pixels, nullptr);
    EXPECT_EQ(atlas.width, 0);
    EXPECT_TRUE(AllRecordsZero(glyphs));
    // Within the budget the same face gets its atlas.
    atlas.Build(face, glyphs);
    EXPECT_NE(atlas.pixels, nullptr);
    EXPECT_GT(glyphs['A' - 32].advance, 0);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

namespace {

struct MapCase {
    const char *name;
    rectangle_font::CharMap map;
};

// 256 glyphs behind MAP, glyph i i units wide, so a code read as an index
// shows in its width.
std::string WideningGlyphs(rectangle_font::CharMap map) {
    std::vector<std::string> shapes;
    std::vector<int> advances;
    rectangle_font::FontLimits limits;
    limits.widest = 230;
    limits.tallest = 8;
    limits.unitsPerEm = 256;
    for (int glyph = 0; glyph < 256; ++glyph) {
        shapes.push_back(glyph ? rectangle_font::Rectangle(glyph, 8) : std::string());
        advances.push_back(glyph + 1);
    }
    return rectangle_font::TrueTypeFont(shapes, advances, map, limits);
}

} // namespace

class KGlyphAtlasCharMapTest : public ::testing::TestWithParam<MapCase> {};

// Without a Unicode map FreeType selects none and takes each code as a glyph
// index: every letter would be drawn as another. Such a face draws no text.
TEST_P(KGlyphAtlasCharMapTest, FaceWithoutUnicodeMapDrawsNoText) {
    MemoryFace face(WideningGlyphs(GetParam().map));
    ASSERT_TRUE(face.get());
    ASSERT_EQ(FT_Set_Pixel_Sizes(face.get(), 0, 24), 0);

    KGlyphInfo glyphs[KTextLayout::kGlyphCount];
    KGlyphAtlas atlas;
    atlas.Build(face.get(), glyphs);
    EXPECT_EQ(atlas.pixels, nullptr);
    EXPECT_TRUE(AllRecordsZero(glyphs)) << "'A' advances " << glyphs['A' - 32].advance;
}

INSTANTIATE_TEST_SUITE_P(
    Faces, KGlyphAtlasCharMapTest,
    ::testing::Values(MapCase{"NoCmap", rectangle_font::CharMap::kNone},
                      MapCase{"MacRomanOnly", rectangle_font::CharMap::kMacRoman},
                      MapCase{"SymbolOnly", rectangle_font::CharMap::kSymbol}),
    [](const ::testing::TestParamInfo<MapCase> &info) { return std::string(info.param.name); });

// A Windows bitmap font, as Windows' own sserife.fon: its map is of its own
// code page, which FreeType does not select.
TEST(KGlyphAtlasCharMap, WindowsBitmapFontDrawsNoText) {
    MemoryFace face(hostile_font::WindowsBitmapFont());
    ASSERT_TRUE(face.get());
    ASSERT_EQ(FT_Set_Pixel_Sizes(face.get(), 0, 24), 0);
    ASSERT_EQ(face.get()->charmap, nullptr) << "FreeType selected a map";
    // Read through its own map, 'A' is 2 pixels wide (1 + 65 % 8).
    ASSERT_EQ(FT_Select_Charmap(face.get(), FT_ENCODING_NONE), 0);
    ASSERT_EQ(FT_Load_Char(face.get(), 'A', FT_LOAD_DEFAULT), 0);
    EXPECT_EQ(face.get()->glyph->bitmap.width, 2u);
    face.get()->charmap = nullptr; // as FreeType left it

    KGlyphInfo glyphs[KTextLayout::kGlyphCount];
    KGlyphAtlas atlas;
    atlas.Build(face.get(), glyphs);
    EXPECT_EQ(atlas.pixels, nullptr);
    EXPECT_TRUE(AllRecordsZero(glyphs)) << "'A' is " << glyphs['A' - 32].width << " pixels wide";
}

// The same glyphs behind a Unicode map: code c is glyph c - 31.
TEST(KGlyphAtlasCharMap, UnicodeMapReadsEachCodeAsItsOwnGlyph) {
    MemoryFace face(WideningGlyphs(rectangle_font::CharMap::kUnicode));
    ASSERT_TRUE(face.get());
    ASSERT_EQ(FT_Set_Pixel_Sizes(face.get(), 0, 256), 0); // one pixel a unit
    KGlyphInfo glyphs[KTextLayout::kGlyphCount];
    KGlyphAtlas atlas;
    atlas.Build(face.get(), glyphs);
    ASSERT_NE(atlas.pixels, nullptr);
    for (int code : {(int)'A', (int)'z', 0xE9}) {
        EXPECT_EQ(glyphs[code - 32].advance, code - 31 + 1) << code;
    }
}
