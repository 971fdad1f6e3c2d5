// Text layout over a table of glyph records, free of FreeType and of every
// renderer: string measures, where each glyph of a line goes, line breaking at
// spaces and the lines of a paragraph (left, right, centred or justified).
// What it decides goes to a Sink: KFontRenderer's sinks blit from its glyph
// atlas, tests record. It draws nothing itself and allocates nothing.
#pragma once

#include <cstdint>

#include "KGlyphInfo.h"
#include "KLineSpan.h"

class KTextLayout {
public:
    // Character codes 32 to 255 have a glyph record each, code 32 first.
    static const int kFirstCode = 32;
    static const int kGlyphCount = 224;
    // A paragraph is laid out in a copy of at most 4095 bytes and each line
    // in a buffer of at most 511 bytes; longer texts and lines are cut there.
    static const int kTextBufferSize = 4096;
    static const int kLineBufferSize = 512;

    // Paragraph alignments; any other value lays the lines out without
    // drawing them.
    enum Align { kAlignLeft = 0, kAlignRight = 1, kAlignCentre = 2, kAlignJustify = 3 };

    class Sink {
    public:
        virtual ~Sink() {}
        // One glyph: the record's atlas rectangle drawn with its top-left at
        // (dx, dy).
        virtual void Glyph(const KGlyphInfo &glyph, int16_t dx, int16_t dy);
        // One paragraph line, on the line box whose top is y: drawn from the
        // pen position x, or, when fromRight, so that it ends at x. Every
        // space of it advances by wordSpacing more than its glyph.
        virtual void Line(const char *line, bool fromRight, int x, int y, float wordSpacing);
    };

    // glyphs: kGlyphCount records, or null when there is no face, which makes
    // every measure 0 and places no glyph.
    explicit KTextLayout(const KGlyphInfo *glyphs) : glyphs_(glyphs) {}

    // Sum of advance + spacing over every byte of 32 or above (the spacing
    // after the last character included); bytes below 32 count for nothing.
    float StringWidth(const char *text, float spacing) const;
    // The same over the first count bytes (cut to the string's length).
    float StringWidthN(const char *text, int count, float spacing) const;

    // Glyphs of a line whose first pen position is x and whose box top is y;
    // a space also advances by wordSpacing.
    void PlaceString(const char *text, int x, int16_t y, float spacing, float wordSpacing,
                     Sink *sink) const;
    // Glyphs of a line placed so that its last character's advance ends at
    // xRight; consecutive characters are advance + spacing apart.
    void PlaceStringRight(const char *text, int xRight, int16_t y, float spacing, Sink *sink) const;

    // Chooses the line that starts at span->start of the working copy (line
    // feeds met become spaces in it), sets span->end and span->newlineSeen and
    // returns true when that line is the paragraph's last.
    bool NextLine(char *copy, int width, KLineSpan *span, float spacing) const;
    // Moves span->start over spaces; true when it already was at or past the
    // end of the copy.
    static bool SkipSpaces(char *copy, KLineSpan *span);

    // Breaks text into lines between xLeft and xRight and hands each line to
    // the sink aligned as asked (kAlignJustify goes to Justified); returns the
    // y below the last line. Line boxes are lineHeight + lineSpacing apart.
    int Paragraph(const char *text, int xLeft, int xRight, int y, int align, float spacing,
                  float lineHeight, float lineSpacing, Sink *sink) const;
    // Justified form: every line but the last, and but those in which a line
    // feed was met, gets the word spacing that makes it end at xRight.
    int Justified(const char *text, int xLeft, int xRight, int y, float spacing, float lineHeight,
                  float lineSpacing, Sink *sink) const;

private:
    const KGlyphInfo *Record(unsigned char code) const { return &glyphs_[code - kFirstCode]; }

    const KGlyphInfo *glyphs_;
};
