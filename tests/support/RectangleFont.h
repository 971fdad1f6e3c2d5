// A minimal TrueType font whose glyphs are plain rectangles, written in
// memory: just the tables FreeType needs to open a face and render codes 32 to
// 255 (head, hhea, maxp, hmtx, cmap, loca, glyf). The space is one rectangle,
// every other code another, so a test can give a face any glyph sizes it
// likes, however unreasonable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RectangleFontShape {
    int unitsPerEm;
    int spaceWidth; // font units
    int spaceHeight;
    int otherWidth; // every code from 33 to 255
    int otherHeight;
};

namespace rectangle_font {

inline void Put16(std::string *out, int value) {
    out->push_back(static_cast<char>((value >> 8) & 0xFF));
    out->push_back(static_cast<char>(value & 0xFF));
}

inline void Put32(std::string *out, uint32_t value) {
    Put16(out, static_cast<int>(value >> 16));
    Put16(out, static_cast<int>(value & 0xFFFF));
}

inline uint32_t Checksum(const std::string &table) {
    std::string padded = table;
    padded.resize((padded.size() + 3) & ~static_cast<size_t>(3), '\0');
    uint32_t sum = 0;
    for (size_t i = 0; i < padded.size(); i += 4) {
        sum += static_cast<uint32_t>(static_cast<uint8_t>(padded[i])) << 24 |
               static_cast<uint32_t>(static_cast<uint8_t>(padded[i + 1])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(padded[i + 2])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(padded[i + 3]));
    }
    return sum;
}

// One closed contour (0,0) (0,h) (w,h) (w,0), every point on the curve.
inline std::string Rectangle(int w, int h) {
    std::string g;
    Put16(&g, 1); // contours
    Put16(&g, 0);
    Put16(&g, 0);
    Put16(&g, w);
    Put16(&g, h);
    Put16(&g, 3); // last point of the contour
    Put16(&g, 0); // no instructions
    g.append(4, '\x01');
    for (int dx : {0, 0, w, 0}) {
        Put16(&g, dx);
    }
    for (int dy : {0, h, 0, -h}) {
        Put16(&g, dy);
    }
    return g;
}

} // namespace rectangle_font

// The font file's bytes. Glyph 0 is empty, glyph 1 is the space and glyphs 2
// to 224 are codes 33 to 255; each advances by its width plus 1 unit.
inline std::string RectangleFont(const RectangleFontShape &shape) {
    using namespace rectangle_font;
    const int kGlyphs = 225;
    struct Table {
        const char *tag;
        std::string bytes;
    };
    std::vector<Table> tables;

    // cmap: one format 4 subtable, codes 32..255 to glyphs 1..224.
    std::string cmap;
    Put16(&cmap, 0);
    Put16(&cmap, 1);
    Put16(&cmap, 3); // Windows, Unicode BMP
    Put16(&cmap, 1);
    Put32(&cmap, 12);
    const int segments = 2;
    Put16(&cmap, 4);
    Put16(&cmap, 16 + segments * 8);
    Put16(&cmap, 0);
    Put16(&cmap, segments * 2);
    Put16(&cmap, 4); // search range, entry selector, range shift for two segments
    Put16(&cmap, 1);
    Put16(&cmap, 0);
    Put16(&cmap, 255); // end codes
    Put16(&cmap, 0xFFFF);
    Put16(&cmap, 0);
    Put16(&cmap, 32); // start codes
    Put16(&cmap, 0xFFFF);
    Put16(&cmap, 1 - 32); // deltas
    Put16(&cmap, 1);
    Put16(&cmap, 0); // range offsets
    Put16(&cmap, 0);
    tables.push_back({"cmap", cmap});

    std::string glyf;
    std::string loca;
    std::string hmtx;
    int widest = 0;
    int tallest = 0;
    for (int glyph = 0; glyph < kGlyphs; ++glyph) {
        Put32(&loca, static_cast<uint32_t>(glyf.size()));
        int w = glyph == 1 ? shape.spaceWidth : shape.otherWidth;
        int h = glyph == 1 ? shape.spaceHeight : shape.otherHeight;
        if (glyph > 0) {
            glyf += Rectangle(w, h);
            widest = w > widest ? w : widest;
            tallest = h > tallest ? h : tallest;
        }
        Put16(&hmtx, glyph > 0 ? w + 1 : 0);
        Put16(&hmtx, 0);
    }
    Put32(&loca, static_cast<uint32_t>(glyf.size()));

    tables.push_back({"glyf", glyf});

    std::string head;
    Put32(&head, 0x00010000);
    Put32(&head, 0x00010000);
    Put32(&head, 0); // checksum adjustment, left 0
    Put32(&head, 0x5F0F3CF5);
    Put16(&head, 0);
    Put16(&head, shape.unitsPerEm);
    head.append(16, '\0'); // created, modified
    Put16(&head, 0);
    Put16(&head, 0);
    Put16(&head, widest);
    Put16(&head, tallest);
    Put16(&head, 0); // style
    Put16(&head, 8); // smallest readable size
    Put16(&head, 2); // direction hint
    Put16(&head, 1); // long offsets in loca
    Put16(&head, 0);
    tables.push_back({"head", head});

    std::string hhea;
    Put32(&hhea, 0x00010000);
    Put16(&hhea, shape.unitsPerEm); // ascender
    Put16(&hhea, 0);                // descender
    Put16(&hhea, 0);                // line gap
    Put16(&hhea, widest + 1);
    Put16(&hhea, 0);
    Put16(&hhea, 0);
    Put16(&hhea, widest);
    Put16(&hhea, 1); // caret slope rise and run: upright
    Put16(&hhea, 0);
    hhea.append(12, '\0');
    Put16(&hhea, kGlyphs); // one metric per glyph
    tables.push_back({"hhea", hhea});
    tables.push_back({"hmtx", hmtx});
    tables.push_back({"loca", loca});

    std::string maxp;
    Put32(&maxp, 0x00010000);
    Put16(&maxp, kGlyphs);
    Put16(&maxp, 4); // points
    Put16(&maxp, 1); // contours
    maxp.append(4, '\0');
    Put16(&maxp, 2); // zones
    maxp.append(16, '\0');
    tables.push_back({"maxp", maxp});

    // The tables were added in the order of their tags, as the directory wants.
    const int count = static_cast<int>(tables.size());
    std::string font;
    Put32(&font, 0x00010000);
    Put16(&font, count);
    Put16(&font, 64); // search range, entry selector, range shift for 7 tables
    Put16(&font, 2);
    Put16(&font, count * 16 - 64);
    size_t offset = 12 + 16 * tables.size();
    for (const Table &t : tables) {
        font.append(t.tag, 4);
        Put32(&font, Checksum(t.bytes));
        Put32(&font, static_cast<uint32_t>(offset));
        Put32(&font, static_cast<uint32_t>(t.bytes.size()));
        offset += (t.bytes.size() + 3) & ~static_cast<size_t>(3);
    }
    for (const Table &t : tables) {
        font += t.bytes;
        font.resize((font.size() + 3) & ~static_cast<size_t>(3), '\0');
    }
    return font;
}
