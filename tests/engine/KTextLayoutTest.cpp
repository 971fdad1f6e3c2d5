// Line breaking, alignment, justification and glyph placement, checked on a
// made-up glyph table so that every expected position can be worked out by
// hand: letters advance 10 pixels, the space 4, code 255 advances 7.
#include "KTextLayout.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Table {
    KGlyphInfo glyphs[KTextLayout::kGlyphCount];
    Table() {
        for (int i = 0; i < KTextLayout::kGlyphCount; ++i) {
            // atlasX tells the records apart.
            glyphs[i] = KGlyphInfo{(float)i, 2, 8, 12, 1, 3, 10};
        }
        glyphs[' ' - 32] = KGlyphInfo{0, 2, 0, 0, 0, 0, 4};
        glyphs[255 - 32] = KGlyphInfo{223, 2, 6, 12, -2, 5, 7};
    }
};

const Table &Glyphs() {
    static Table table;
    return table;
}

KTextLayout Layout() {
    return KTextLayout(Glyphs().glyphs);
}

struct PlacedGlyph {
    int record;
    int dx;
    int dy;
};

struct LaidLine {
    std::string text;
    bool fromRight;
    int x;
    int y;
    float wordSpacing;
};

class Recorder : public KTextLayout::Sink {
public:
    void Glyph(const KGlyphInfo &glyph, int16_t dx, int16_t dy) override {
        glyphs.push_back({(int)(&glyph - Glyphs().glyphs), dx, dy});
    }
    void Line(const char *line, bool fromRight, int x, int y, float wordSpacing) override {
        lines.push_back({line, fromRight, x, y, wordSpacing});
    }
    std::vector<PlacedGlyph> glyphs;
    std::vector<LaidLine> lines;
};

} // namespace

// ---------------------------------------------------------------- measures

struct WidthCase {
    const char *name;
    const char *text;
    int count; // -1: the whole string (StringWidth)
    float spacing;
    float expected;
};

class KTextLayoutWidthTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(KTextLayoutWidthTest, SumsAdvancePlusSpacingOverPrintableBytes) {
    const WidthCase &c = GetParam();
    float width = c.count < 0 ? Layout().StringWidth(c.text, c.spacing)
                              : Layout().StringWidthN(c.text, c.count, c.spacing);
    EXPECT_FLOAT_EQ(width, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KTextLayoutWidthTest,
    ::testing::Values(
        // advance(a) + advance(b) + 2s: the spacing after the last one counts.
        WidthCase{"TwoLetters", "ab", -1, 1.5f, 23}, WidthCase{"NegativeSpacing", "ab", -1, -3, 14},
        WidthCase{"Empty", "", -1, 2, 0}, WidthCase{"NullText", nullptr, -1, 2, 0},
        WidthCase{"ControlBytesOnly", "\x01\x09\x0a\x1f", -1, 5, 0},
        WidthCase{"ControlBytesSkipped", "a\tb\n", -1, 1, 22},
        // A measured space carries no word spacing.
        WidthCase{"Space", " ", -1, 1, 5}, WidthCase{"Code255", "\xff", -1, 0, 7},
        WidthCase{"FirstBytes", "abc", 2, 1, 22}, WidthCase{"CountCutToLength", "abc", 50, 0, 30},
        WidthCase{"CountZero", "abc", 0, 3, 0},
        WidthCase{"CountOverControlByte",
                  "a\x01"
                  "b",
                  2, 0, 10},
        WidthCase{"CountNullText", nullptr, 3, 0, 0}),
    [](const ::testing::TestParamInfo<WidthCase> &info) { return std::string(info.param.name); });

TEST(KTextLayoutWidth, NegativeCountGivesZero) {
    EXPECT_EQ(Layout().StringWidthN("abc", -7, 0), 0);
}

TEST(KTextLayoutWidth, WithoutGlyphTableEverythingMeasuresZeroAndNothingIsPlaced) {
    KTextLayout none(nullptr);
    EXPECT_EQ(none.StringWidth("abc", 3), 0);
    EXPECT_EQ(none.StringWidthN("abc", 2, 3), 0);
    Recorder r;
    none.PlaceString("abc", 0, 0, 0, 0, &r);
    none.PlaceStringRight("abc", 100, 0, 0, &r);
    EXPECT_TRUE(r.glyphs.empty());
}

// ---------------------------------------------------------------- placement

TEST(KTextLayoutPlace, GlyphsFollowThePenWithOffsetsSpacingAndWordSpacing) {
    Recorder r;
    Layout().PlaceString("a b", 100, 50, 2, 3, &r);
    ASSERT_EQ(r.glyphs.size(), 3u);
    EXPECT_EQ(r.glyphs[0].dx, 101); // pen 100 + offsetX 1
    EXPECT_EQ(r.glyphs[0].dy, 53);  // top 50 + offsetY 3
    EXPECT_EQ(r.glyphs[1].record, 0);
    EXPECT_EQ(r.glyphs[1].dx, 112); // 100 + 10 + 2
    EXPECT_EQ(r.glyphs[1].dy, 50);
    // The space adds its advance, the spacing and the word spacing.
    EXPECT_EQ(r.glyphs[2].dx, 112 + 4 + 2 + 3 + 1);
}

TEST(KTextLayoutPlace, FirstAndLastCodesUseFirstAndLastRecords) {
    Recorder r;
    Layout().PlaceString(" \xff", 0, 0, 0, 0, &r);
    ASSERT_EQ(r.glyphs.size(), 2u);
    EXPECT_EQ(r.glyphs[0].record, 0);
    EXPECT_EQ(r.glyphs[1].record, 223);
    EXPECT_EQ(r.glyphs[1].dx, 4 - 2);
    EXPECT_EQ(r.glyphs[1].dy, 5);
}

TEST(KTextLayoutPlace, ControlBytesAreSkippedAndMoveNothing) {
    Recorder r;
    Layout().PlaceString("\x01"
                         "a\x1f"
                         "b\n",
                         0, 0, 0, 0, &r);
    ASSERT_EQ(r.glyphs.size(), 2u);
    EXPECT_EQ(r.glyphs[0].dx, 1);
    EXPECT_EQ(r.glyphs[1].dx, 11);
    Recorder none;
    Layout().PlaceString("", 0, 0, 0, 0, &none);
    Layout().PlaceString("\x02\x03", 0, 0, 0, 0, &none);
    Layout().PlaceString(nullptr, 0, 0, 0, 0, &none);
    EXPECT_TRUE(none.glyphs.empty());
}

TEST(KTextLayoutPlace, FractionalPenIsTruncatedTowardZero) {
    Recorder r;
    Layout().PlaceString("aa", -20, 0, 0.5f, 0, &r);
    ASSERT_EQ(r.glyphs.size(), 2u);
    EXPECT_EQ(r.glyphs[0].dx, -19);
    EXPECT_EQ(r.glyphs[1].dx, -8); // -9.5 + 1 = -8.5 -> -8, not -9
}

TEST(KTextLayoutPlace, RightPlacementEndsLastAdvanceAtRightEdge) {
    Recorder r;
    Layout().PlaceStringRight("ab", 200, 40, 2, &r);
    ASSERT_EQ(r.glyphs.size(), 2u);
    // Drawn from the last byte back: b's advance ends at 200.
    EXPECT_EQ(r.glyphs[0].dx, 200 - 10 + 1);
    // a starts at xRight - advance(b) - s - advance(a).
    EXPECT_EQ(r.glyphs[1].dx, 200 - 10 - 2 - 10 + 1);
    EXPECT_EQ(r.glyphs[1].dy, 43);
}

TEST(KTextLayoutPlace, RightPlacementGivesSpaceNoWordSpacingAndSkipsControlBytes) {
    Recorder r;
    Layout().PlaceStringRight("a \x01"
                              "b",
                              100, 0, 1, &r);
    ASSERT_EQ(r.glyphs.size(), 3u);
    EXPECT_EQ(r.glyphs[0].dx, 91);          // b: 100 - 10 + 1
    EXPECT_EQ(r.glyphs[1].dx, 90 - 4 - 1);  // space: advance 4 + spacing 1
    EXPECT_EQ(r.glyphs[2].dx, 85 - 11 + 1); // a: advance 10 + spacing 1
}

// ---------------------------------------------------------------- NextLine

TEST(KTextLayoutNextLine, RemainderOfZeroOrOneByteIsTheLastLine) {
    char copy[] = "ab c";
    KLineSpan span = {4, -1, true};
    EXPECT_TRUE(Layout().NextLine(copy, 100, &span, 0));
    EXPECT_EQ(span.end, 4);
    EXPECT_TRUE(span.newlineSeen); // left as it was
    span.start = 3;
    EXPECT_TRUE(Layout().NextLine(copy, 0, &span, 0));
    EXPECT_EQ(span.end, 4);
    span.start = 9; // past the end: nothing is left
    EXPECT_TRUE(Layout().NextLine(copy, 100, &span, 0));
    EXPECT_EQ(span.end, 9);
}

TEST(KTextLayoutNextLine, LineFeedsBecomeSpacesInTheCopyAndAreReported) {
    char copy[] = "ab\ncd";
    KLineSpan span = {0, 0, false};
    EXPECT_TRUE(Layout().NextLine(copy, 1000, &span, 0));
    EXPECT_EQ(span.end, 5);
    EXPECT_TRUE(span.newlineSeen);
    EXPECT_STREQ(copy, "ab cd");
    // The next line that is measured starts without the mark.
    char other[] = "abcd";
    span = {0, 0, true};
    Layout().NextLine(other, 1000, &span, 0);
    EXPECT_FALSE(span.newlineSeen);
}

TEST(KTextLayoutNextLine, SpacingCountsInTheFit) {
    // "abcd" is 40 wide without spacing and fits 45; with spacing 2 the
    // fourth byte no longer fits.
    char copy[] = "abcdefg";
    KLineSpan span = {0, 0, false};
    EXPECT_FALSE(Layout().NextLine(copy, 45, &span, 0));
    EXPECT_EQ(span.end, 4);
    span = {0, 0, false};
    EXPECT_FALSE(Layout().NextLine(copy, 45, &span, 2));
    EXPECT_EQ(span.end, 3);
}

TEST(KTextLayoutSkipSpaces, MovesOverSpacesOnlyAndReportsTheEnd) {
    char copy[] = "a  \tb  ";
    KLineSpan span = {1, 0, false};
    EXPECT_FALSE(KTextLayout::SkipSpaces(copy, &span));
    EXPECT_EQ(span.start, 3); // the tab is not a space
    span.start = 5;
    EXPECT_FALSE(KTextLayout::SkipSpaces(copy, &span));
    EXPECT_EQ(span.start, 7); // moved to the end, which is not yet reported
    EXPECT_TRUE(KTextLayout::SkipSpaces(copy, &span));
    span.start = 12;
    EXPECT_TRUE(KTextLayout::SkipSpaces(copy, &span));
    EXPECT_EQ(span.start, 12);
}

// ---------------------------------------------------------------- paragraphs

struct ExpectedLine {
    const char *text;
    int x;
    float wordSpacing;
};

struct ParagraphCase {
    const char *name;
    const char *text;
    int xLeft;
    int xRight;
    int align;
    float lineSpacing;
    std::vector<ExpectedLine> lines;
    int expectedY; // the paragraph starts at y 100; lines are 20 high
};

class KTextLayoutParagraphTest : public ::testing::TestWithParam<ParagraphCase> {};

TEST_P(KTextLayoutParagraphTest, LinesPositionsWordSpacingAndReturnedY) {
    const ParagraphCase &c = GetParam();
    Recorder r;
    int y = Layout().Paragraph(c.text, c.xLeft, c.xRight, 100, c.align, 0, 20, c.lineSpacing, &r);
    EXPECT_EQ(y, c.expectedY);
    ASSERT_EQ(r.lines.size(), c.lines.size());
    int lineTop = 100;
    for (size_t i = 0; i < c.lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.lines[i].text, c.lines[i].text);
        EXPECT_EQ(r.lines[i].x, c.lines[i].x);
        EXPECT_EQ(r.lines[i].fromRight, c.align == KTextLayout::kAlignRight);
        EXPECT_FLOAT_EQ(r.lines[i].wordSpacing, c.lines[i].wordSpacing);
        EXPECT_EQ(r.lines[i].y, lineTop);
        lineTop = (int)(20 + c.lineSpacing + (float)lineTop);
    }
}

const int J = KTextLayout::kAlignJustify;

INSTANTIATE_TEST_SUITE_P(
    Cases, KTextLayoutParagraphTest,
    ::testing::Values(
        // Fits in one line: that line, not stretched.
        ParagraphCase{"OneLineIsNotJustified", "ab cd", 0, 100, J, 0, {{"ab cd", 0, 0}}, 120},
        // Two stretched lines, the last left as it is: (75 - 68) / 2 per space.
        ParagraphCase{"ThreeJustifiedLines",
                      "aa bb cc dd ee ff gg",
                      10,
                      85,
                      J,
                      0,
                      {{"aa bb cc", 10, 3.5f}, {"dd ee ff", 10, 3.5f}, {"gg", 10, 0}},
                      160},
        ParagraphCase{
            "OneLetterLastLine", "aaaa b", 0, 42, 0, 0, {{"aaaa", 0, 0}, {"b", 0, 0}}, 140},
        ParagraphCase{"OneLetterLastLineJustified",
                      "aaaa b",
                      0,
                      42,
                      J,
                      0,
                      {{"aaaa", 0, 0}, {"b", 0, 0}},
                      140},
        // Cut at the last byte that fits, no hyphen.
        ParagraphCase{"WordWiderThanLine",
                      "abcdefgh",
                      0,
                      35,
                      0,
                      0,
                      {{"abc", 0, 0}, {"def", 0, 0}, {"gh", 0, 0}},
                      160},
        // The line in which a line feed is met stays unstretched.
        ParagraphCase{"LineFeedStopsJustification",
                      "aa\nbb cc dd ee ff gg",
                      0,
                      75,
                      J,
                      0,
                      {{"aa bb cc", 0, 0}, {"dd ee ff", 0, 3.5f}, {"gg", 0, 0}},
                      160},
        // Breaking at the line feed's place ends the line there.
        ParagraphCase{"BreakAtLineFeed",
                      "aaaaaaa\nbb cc",
                      0,
                      75,
                      J,
                      0,
                      {{"aaaaaaa", 0, 0}, {"bb cc", 0, 0}},
                      140},
        // The line may end with the first of two spaces; the next starts
        // after both.
        ParagraphCase{
            "TwoSpaces", "aa  bb cc", 0, 45, J, 0, {{"aa ", 0, 21}, {"bb cc", 0, 0}}, 140},
        // Leading spaces stay in the first line and are stretched with it.
        ParagraphCase{"LeadingSpacesJustified",
                      "  aa bb cc dd",
                      0,
                      55,
                      J,
                      0,
                      {{"  aa bb", 0, 1}, {"cc dd", 0, 0}},
                      140},
        ParagraphCase{"LeadingSpacesLeft",
                      "  aa bb cc dd",
                      0,
                      55,
                      0,
                      0,
                      {{"  aa bb", 0, 0}, {"cc dd", 0, 0}},
                      140},
        ParagraphCase{
            "Right", "aa bb cc dd", 0, 55, 1, 0, {{"aa bb", 55, 0}, {"cc dd", 55, 0}}, 140},
        // Centred from xLeft + (width - w) / 2, truncated toward zero.
        ParagraphCase{"CentredEven", "ab", 10, 110, 2, 0, {{"ab", 50, 0}}, 120},
        ParagraphCase{"CentredOdd", "abc", 10, 111, 2, 0, {{"abc", 45, 0}}, 120},
        ParagraphCase{"CentredNegative", "abc", -100, -49, 2, 0, {{"abc", -89, 0}}, 120},
        // Other aligns lay out and advance y as align 0 would, drawing nothing.
        ParagraphCase{"Align4DrawsNothing", "abcdefgh", 0, 35, 4, 0, {}, 160},
        ParagraphCase{"AlignNegativeDrawsNothing", "abcdefgh", 0, 35, -1, 0, {}, 160},
        // Each line advance is truncated on its own.
        ParagraphCase{"FractionalLineSpacing",
                      "abcdefgh",
                      0,
                      35,
                      0,
                      0.5f,
                      {{"abc", 0, 0}, {"def", 0, 0}, {"gh", 0, 0}},
                      160},
        ParagraphCase{"LineSpacing",
                      "abcdefgh",
                      0,
                      35,
                      0,
                      5,
                      {{"abc", 0, 0}, {"def", 0, 0}, {"gh", 0, 0}},
                      175},
        // Trailing spaces: the paragraph ends after the last word.
        ParagraphCase{"TrailingSpaces", "aa bb    ", 0, 45, J, 0, {{"aa bb", 0, 1}}, 120},
        // A width of 0 or below still gives lines of at least one byte.
        ParagraphCase{"ZeroWidth",
                      "abc de",
                      0,
                      0,
                      0,
                      0,
                      {{"a", 0, 0}, {"b", 0, 0}, {"c", 0, 0}, {"de", 0, 0}},
                      180},
        ParagraphCase{"NegativeWidthJustified",
                      "abc de",
                      50,
                      0,
                      J,
                      0,
                      {{"a", 50, 0}, {"b", 50, 0}, {"c", 50, 0}, {"de", 50, 0}},
                      180},
        ParagraphCase{"Empty", "", 0, 100, 0, 0, {}, 100},
        ParagraphCase{"NullText", nullptr, 0, 100, J, 0, {}, 100}),
    [](const ::testing::TestParamInfo<ParagraphCase> &info) {
        return std::string(info.param.name);
    });

// A sink that draws each line as the renderer does and notes where its pen
// ends.
class PenEnds : public KTextLayout::Sink {
public:
    void Line(const char *line, bool, int x, int, float wordSpacing) override {
        float pen = (float)x;
        for (const char *p = line; *p; ++p) {
            pen += (float)Glyphs().glyphs[(unsigned char)*p - 32].advance;
            if (*p == ' ') {
                pen += wordSpacing;
            }
        }
        ends.push_back(pen);
    }
    std::vector<float> ends;
};

TEST(KTextLayoutJustified, StretchedLinesEndAtTheRightEdge) {
    PenEnds sink;
    Layout().Justified("aaa bb c dddd e ff ggg hh iiiii j kk l", 7, 93, 0, 0, 20, 0, &sink);
    ASSERT_GE(sink.ends.size(), 3u);
    for (size_t i = 0; i + 1 < sink.ends.size(); ++i) {
        EXPECT_FLOAT_EQ(sink.ends[i], 93) << "line " << i;
    }
    EXPECT_LT(sink.ends.back(), 93);
}

TEST(KTextLayoutParagraphText, CallersTextIsLeftUnchanged) {
    std::string text = "aa\nbb cc\ndd ee ff gg";
    const std::string before = text;
    Recorder r;
    Layout().Paragraph(text.c_str(), 0, 45, 0, 0, 0, 20, 0, &r);
    Layout().Paragraph(text.c_str(), 0, 45, 0, J, 0, 20, 0, &r);
    EXPECT_EQ(text, before);
    EXPECT_FALSE(r.lines.empty());
}

// ---------------------------------------------------------------- buffer limits

TEST(KTextLayoutLimits, TextLongerThanTheWorkingCopyIsCutAt4095Bytes) {
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        text += (char)('a' + i % 26);
    }
    // 10 bytes fit per line (105 pixels), no spaces: the text is cut into
    // lines of 10 until the copy ends.
    for (int align : {0, J}) {
        SCOPED_TRACE(align);
        Recorder r;
        int y = Layout().Paragraph(text.c_str(), 0, 105, 0, align, 0, 1, 0, &r);
        std::string drawn;
        for (const LaidLine &line : r.lines) {
            drawn += line.text;
        }
        EXPECT_EQ(drawn, text.substr(0, 4095));
        EXPECT_EQ(r.lines.back().text, text.substr(4090, 5));
        EXPECT_EQ(y, (int)r.lines.size());
    }
}

TEST(KTextLayoutLimits, LineLongerThanTheLineBufferIsCutAt511Bytes) {
    // 600 letters and a space fit in the width, so the first line is 600
    // bytes long; the word after it starts the next line as usual.
    std::string text = std::string(600, 'a') + " bb";
    for (int align : {0, 1, 2, J}) {
        SCOPED_TRACE(align);
        Recorder r;
        int y = Layout().Paragraph(text.c_str(), 0, 6005, 0, align, 0, 20, 0, &r);
        ASSERT_EQ(r.lines.size(), 2u);
        EXPECT_EQ(r.lines[0].text, std::string(511, 'a'));
        EXPECT_EQ(r.lines[1].text, "bb");
        EXPECT_EQ(y, 40);
    }
}

TEST(KTextLayoutLimits, WholeTextAsOneOverlongLastLineIsCut) {
    std::string text(3000, 'x');
    Recorder r;
    Layout().Paragraph(text.c_str(), 0, 1000000, 0, J, 0, 20, 0, &r);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0].text.size(), 511u);
    EXPECT_EQ(r.lines[0].wordSpacing, 0);
}
