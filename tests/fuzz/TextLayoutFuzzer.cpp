// Fuzz target of the text layout: a glyph table, a box, an alignment, the
// spacings and a text, all from the input, laid out the way the font
// renderer does it (paragraph lines drawn again through PlaceString and
// PlaceStringRight), with the string measures on the same text.
//
// Input: a 16-byte header, then glyph records, then the text.
//   0     alignment (0 to 3, anything else lays out without drawing)
//   1     flags: bit 0 no face (null glyph table)
//   2-7   xLeft, xRight, y (int16, little-endian)
//   8-11  spacing, line height, line spacing, word spacing (int8)
//   12    shift applied to every glyph measure (0 to 2): up to +-131068,
//         past the largest advance a TrueType font gives at the saver's
//         sizes (65535 units at 16 units per em and 24 px: 98302 px)
//   13    count of glyph records that follow (each 9 bytes: code, advance,
//         offsetX, offsetY, width as int16 before the shift)
//   14-15 advance of every other code (int16 before the shift)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KTextLayout.h"

namespace {

void Fail(const char *what, long a, long b) {
    fprintf(stderr, "text layout fuzz: %s (%ld, %ld)\n", what, a, b);
    abort();
}

int16_t Le16(const uint8_t *p) {
    return static_cast<int16_t>(p[0] | (p[1] << 8));
}

int32_t Scaled(int16_t v, int shift) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(v)) << shift);
}

// Draws each paragraph line as the font renderer's line sink does and checks
// what the layout hands over.
class Recorder : public KTextLayout::Sink {
public:
    Recorder(const KTextLayout &layout, float spacing) : layout_(layout), spacing_(spacing) {}
    void Glyph(const KGlyphInfo &g, int16_t dx, int16_t dy) override {
        glyphs_ += 1;
        sum_ += static_cast<unsigned>(dx + dy) + static_cast<unsigned>(g.advance);
    }
    void Line(const char *line, bool fromRight, int x, int y, float wordSpacing) override {
        size_t n = strlen(line);
        if (n == 0 || n >= static_cast<size_t>(KTextLayout::kLineBufferSize))
            Fail("line length", static_cast<long>(n), y);
        lines_ += 1;
        if (lines_ > KTextLayout::kTextBufferSize)
            Fail("more lines than the text has bytes", lines_, y);
        if (fromRight)
            layout_.PlaceStringRight(line, x, static_cast<int16_t>(y), spacing_, this);
        else
            layout_.PlaceString(line, x, static_cast<int16_t>(y), spacing_, wordSpacing, this);
    }
    long lines_ = 0;
    long glyphs_ = 0;
    unsigned sum_ = 0;

private:
    const KTextLayout &layout_;
    float spacing_;
};

volatile unsigned g_sink;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const size_t kHeader = 16;
    if (size < kHeader)
        return 0;
    int align = data[0];
    bool noFace = data[1] & 1;
    int xLeft = Le16(data + 2), xRight = Le16(data + 4), y = Le16(data + 6);
    float spacing = static_cast<int8_t>(data[8]) / 4.0f;
    float lineHeight = static_cast<int8_t>(data[9]);
    float lineSpacing = static_cast<int8_t>(data[10]);
    float wordSpacing = static_cast<int8_t>(data[11]) / 4.0f;
    int shift = data[12] % 3;
    size_t records = data[13];
    int32_t advance = Scaled(Le16(data + 14), shift);

    std::vector<KGlyphInfo> table(KTextLayout::kGlyphCount);
    for (int i = 0; i < KTextLayout::kGlyphCount; ++i) {
        KGlyphInfo &g = table[i];
        g.atlasX = static_cast<float>(i % 16) * 16;
        g.atlasY = static_cast<float>(i / 16) * 16;
        g.width = 8;
        g.height = 12;
        g.offsetX = 0;
        g.offsetY = 2;
        g.advance = advance;
    }
    size_t at = kHeader;
    for (size_t r = 0; r < records && at + 9 <= size; ++r, at += 9) {
        int code = data[at];
        if (code < KTextLayout::kFirstCode)
            continue;
        KGlyphInfo &g = table[code - KTextLayout::kFirstCode];
        g.advance = Scaled(Le16(data + at + 1), shift);
        g.offsetX = Scaled(Le16(data + at + 3), shift);
        g.offsetY = Scaled(Le16(data + at + 5), shift);
        g.width = static_cast<float>(Scaled(Le16(data + at + 7), shift));
    }
    std::string text(reinterpret_cast<const char *>(data) + at, size - at);
    text = text.c_str(); // up to the first NUL, as a C string would be

    KTextLayout layout(noFace ? nullptr : table.data());
    Recorder sink(layout, spacing);
    unsigned sum = 0;
    sum += static_cast<unsigned>(layout.StringWidth(text.c_str(), spacing) != 0);
    sum += static_cast<unsigned>(layout.StringWidthN(text.c_str(), xRight, spacing) != 0);
    layout.PlaceString(text.c_str(), xLeft, static_cast<int16_t>(y), spacing, wordSpacing, &sink);
    layout.PlaceStringRight(text.c_str(), xRight, static_cast<int16_t>(y), spacing, &sink);
    int below = layout.Paragraph(text.c_str(), xLeft, xRight, y, align, spacing, lineHeight,
                                 lineSpacing, &sink);
    long paragraphLines = sink.lines_;
    sink.lines_ = 0;
    below +=
        layout.Justified(text.c_str(), xLeft, xRight, y, spacing, lineHeight, lineSpacing, &sink);
    if (align == KTextLayout::kAlignJustify && sink.lines_ != paragraphLines)
        Fail("justified paragraph and Justified disagree", paragraphLines, sink.lines_);

    // The line walk by hand: every step moves on, and it ends.
    std::vector<char> copy(KTextLayout::kTextBufferSize, 0);
    strncpy(copy.data(), text.c_str(), KTextLayout::kTextBufferSize - 1);
    KLineSpan span = {0, 0, false};
    int length = static_cast<int>(strlen(copy.data()));
    for (int steps = 0;; ++steps) {
        if (steps > length + 1)
            Fail("line walk does not end", steps, length);
        bool last = layout.NextLine(copy.data(), xRight - xLeft, &span, spacing);
        if (span.end < span.start || span.end > length)
            Fail("line span outside the text", span.start, span.end);
        span.start = span.end;
        if (KTextLayout::SkipSpaces(copy.data(), &span) || last)
            break;
    }
    g_sink = sum + sink.sum_ + static_cast<unsigned>(below);
    return 0;
}
