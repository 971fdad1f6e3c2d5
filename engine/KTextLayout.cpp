#include "KTextLayout.h"

#include <climits>
#include <cstring>

namespace {

// The paragraph's working copy: at most kTextBufferSize - 1 bytes of text in a
// zero-filled buffer; a longer text is cut there.
void CopyText(char *copy, const char *text) {
    strncpy(copy, text, KTextLayout::kTextBufferSize - 1);
    copy[KTextLayout::kTextBufferSize - 1] = 0;
}

// One line of n bytes in a zero-filled line buffer; a longer line is cut at
// kLineBufferSize - 1 bytes and the rest of it is not drawn.
void CopyLine(char *line, const char *from, int n) {
    memset(line, 0, KTextLayout::kLineBufferSize);
    if (n > KTextLayout::kLineBufferSize - 1) {
        n = KTextLayout::kLineBufferSize - 1;
    }
    memcpy(line, from, n);
}

int NextLineTop(float lineHeight, float lineSpacing, int y) {
    return (int)(lineHeight + lineSpacing + (float)y);
}

// The line walk both paragraph forms share: breaks a working copy of text
// into lines of at most width and hands each non-empty one, copied into a
// line buffer, to place(line, y, last, newlineSeen); line boxes are
// lineHeight + lineSpacing apart. Returns the y below the last line.
template <typename PlaceLine>
int ForEachLine(const KTextLayout &layout, const char *text, int width, int y, float spacing,
                float lineHeight, float lineSpacing, PlaceLine place) {
    char copy[KTextLayout::kTextBufferSize];
    CopyText(copy, text);
    KLineSpan span = {0, 0, false};
    for (;;) {
        bool last = layout.NextLine(copy, width, &span, spacing);
        int n = span.end - span.start;
        if (n > 0) {
            char line[KTextLayout::kLineBufferSize];
            CopyLine(line, copy + span.start, n);
            place(line, y, last, span.newlineSeen);
            y = NextLineTop(lineHeight, lineSpacing, y);
        }
        span.start = span.end;
        bool done = KTextLayout::SkipSpaces(copy, &span);
        if (done || last) {
            break;
        }
    }
    return y;
}

} // namespace

void KTextLayout::Sink::Glyph(const KGlyphInfo &, int16_t, int16_t) {}

void KTextLayout::Sink::Line(const char *, bool, int, int, float) {}

float KTextLayout::StringWidth(const char *text, float spacing) const {
    // StringWidthN stops at the terminating zero, so no count is too large.
    return StringWidthN(text, INT_MAX, spacing);
}

float KTextLayout::StringWidthN(const char *text, int count, float spacing) const {
    if (!glyphs_ || !text) {
        return 0;
    }
    float width = 0;
    const unsigned char *p = (const unsigned char *)text;
    for (int i = 0; i < count && p[i]; ++i) {
        if (p[i] >= kFirstCode) {
            width += (float)Record(p[i])->advance + spacing;
        }
    }
    return width;
}

void KTextLayout::PlaceString(const char *text, int x, int16_t y, float spacing, float wordSpacing,
                              Sink *sink) const {
    if (!glyphs_ || !text) {
        return;
    }
    float pen = (float)x;
    for (const unsigned char *p = (const unsigned char *)text; *p; ++p) {
        if (*p < kFirstCode) {
            continue;
        }
        const KGlyphInfo &g = *Record(*p);
        sink->Glyph(g, (int16_t)(int)(pen + (float)g.offsetX), (int16_t)(y + g.offsetY));
        pen += (float)g.advance + spacing;
        if (*p == ' ') {
            pen += wordSpacing;
        }
    }
}

void KTextLayout::PlaceStringRight(const char *text, int xRight, int16_t y, float spacing,
                                   Sink *sink) const {
    if (!glyphs_ || !text) {
        return;
    }
    const unsigned char *p = (const unsigned char *)text;
    int length = (int)strlen(text);
    float pen = (float)xRight;
    for (int i = length - 1; i >= 0; --i) {
        if (p[i] < kFirstCode) {
            continue;
        }
        const KGlyphInfo &g = *Record(p[i]);
        // No spacing after the last byte, so its advance ends at xRight.
        pen -= (float)g.advance + (i == length - 1 ? 0.0f : spacing);
        sink->Glyph(g, (int16_t)((int16_t)(int)pen + g.offsetX), (int16_t)(y + g.offsetY));
    }
}

bool KTextLayout::NextLine(char *copy, int width, KLineSpan *span, float spacing) const {
    int rest = (int)strlen(copy) - span->start;
    if (rest < 0) {
        rest = 0;
    }
    if (rest <= 1) {
        span->end = span->start + rest;
        return true;
    }
    span->newlineSeen = false;
    int count = 1;
    for (;;) {
        char *next = copy + span->start + count;
        if (*next == '\n') {
            *next = ' ';
            span->newlineSeen = true;
        }
        ++count;
        int measured = (int)StringWidthN(copy + span->start, count, spacing);
        if (count >= rest) {
            // The remainder is the last line; it may reach past the right
            // edge by its final character.
            span->end = span->start + rest;
            return true;
        }
        if (measured < width) {
            continue;
        }
        // Too wide: stop before the last space of the candidate, or else cut
        // the word at the last byte that fitted. The first byte never breaks.
        for (int k = span->start + count - 1; k >= span->start + 1; --k) {
            if (copy[k] == ' ') {
                span->end = k;
                return false;
            }
        }
        span->end = span->start + count - 1;
        return false;
    }
}

bool KTextLayout::SkipSpaces(char *copy, KLineSpan *span) {
    if (span->start >= (int)strlen(copy)) {
        return true;
    }
    while (copy[span->start] == ' ') {
        ++span->start;
    }
    return false;
}

int KTextLayout::Paragraph(const char *text, int xLeft, int xRight, int y, int align, float spacing,
                           float lineHeight, float lineSpacing, Sink *sink) const {
    if (!text || !*text) {
        return y;
    }
    if (align == kAlignJustify) {
        return Justified(text, xLeft, xRight, y, spacing, lineHeight, lineSpacing, sink);
    }
    int width = xRight - xLeft;
    return ForEachLine(
        *this, text, width, y, spacing, lineHeight, lineSpacing,
        [&](const char *line, int top, bool, bool) {
            switch (align) {
            case kAlignLeft:
                sink->Line(line, false, xLeft, top, 0);
                break;
            case kAlignRight:
                sink->Line(line, true, xRight, top, 0);
                break;
            case kAlignCentre:
                sink->Line(line, false,
                           (int)(((float)width - StringWidth(line, spacing)) / 2 + (float)xLeft),
                           top, 0);
                break;
            default:
                break;
            }
        });
}

int KTextLayout::Justified(const char *text, int xLeft, int xRight, int y, float spacing,
                           float lineHeight, float lineSpacing, Sink *sink) const {
    if (!text || !*text) {
        return y;
    }
    int width = xRight - xLeft;
    return ForEachLine(*this, text, width, y, spacing, lineHeight, lineSpacing,
                       [&](const char *line, int top, bool last, bool newlineSeen) {
                           int spaces = 0;
                           for (const char *p = line; *p; ++p) {
                               spaces += *p == ' ';
                           }
                           float measured = StringWidth(line, spacing);
                           float extra =
                               spaces > 0 ? ((float)width - measured) / (float)spaces : 0.0f;
                           if (last || newlineSeen) {
                               extra = 0;
                           }
                           sink->Line(line, false, xLeft, top, extra);
                       });
}
