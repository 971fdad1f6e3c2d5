// A minimal TrueType font whose glyphs are plain rectangles, written in
// memory: just the tables FreeType needs to open a face and render codes 32 to
// 255 (head, hhea, maxp, hmtx, cmap, loca, glyf). The space is one rectangle,
// every other code another, so a test can give a face any glyph sizes it
// likes, however unreasonable. The pieces (tables, glyph records, the file's
// assembly) also build the hostile fonts of HostileFont.h.
#pragma once

#include <algorithm>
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

// One closed contour (0,0) (0,h) (w,h) (w,0), every point on the curve; the
// contour goes on with `extraPoints` more points at (w,0), and the glyph
// carries `instructions` as its program.
inline std::string Rectangle(int w, int h, int extraPoints = 0,
                             const std::string &instructions = std::string()) {
    std::string g;
    Put16(&g, 1); // contours
    Put16(&g, 0);
    Put16(&g, 0);
    Put16(&g, w);
    Put16(&g, h);
    Put16(&g, 3 + extraPoints); // last point of the contour
    Put16(&g, static_cast<int>(instructions.size()));
    g += instructions;
    g.append(4, '\x01');
    // The extra points repeat the last one: x and y the same, no bytes.
    for (int left = extraPoints; left > 0; left -= 256) {
        g.push_back('\x39'); // on the curve, x same, y same, repeated
        g.push_back(static_cast<char>(std::min(left, 256) - 1));
    }
    for (int dx : {0, 0, w, 0}) {
        Put16(&g, dx);
    }
    for (int dy : {0, h, 0, -h}) {
        Put16(&g, dy);
    }
    return g;
}

// Where the glyphs' cmap leads: a Windows Unicode map, only a Macintosh
// Roman map, only a Windows symbol map, or no cmap table at all.
enum class CharMap { kUnicode, kMacRoman, kSymbol, kNone };

struct Table {
    const char *tag;
    std::string bytes;
};

// A cmap of one subtable sending codes 32..255 to glyph (code - 31); the
// symbol map sends 0xF020..0xF0FF there, as Windows symbol fonts do.
inline std::string Cmap(CharMap kind) {
    std::string cmap;
    Put16(&cmap, 0);
    Put16(&cmap, 1);
    if (kind == CharMap::kMacRoman) {
        Put16(&cmap, 1); // Macintosh, Roman
        Put16(&cmap, 0);
        Put32(&cmap, 12);
        Put16(&cmap, 0); // format 0: one byte a code
        Put16(&cmap, 262);
        Put16(&cmap, 0);
        for (int code = 0; code < 256; ++code) {
            cmap.push_back(static_cast<char>(code < 32 ? 0 : code - 31));
        }
        return cmap;
    }
    const int first = kind == CharMap::kSymbol ? 0xF020 : 32;
    Put16(&cmap, 3); // Windows, Unicode BMP or symbol
    Put16(&cmap, kind == CharMap::kSymbol ? 0 : 1);
    Put32(&cmap, 12);
    const int segments = 2;
    Put16(&cmap, 4);
    Put16(&cmap, 16 + segments * 8);
    Put16(&cmap, 0);
    Put16(&cmap, segments * 2);
    Put16(&cmap, 4); // search range, entry selector, range shift for two segments
    Put16(&cmap, 1);
    Put16(&cmap, 0);
    Put16(&cmap, first + 223); // end codes
    Put16(&cmap, 0xFFFF);
    Put16(&cmap, 0);
    Put16(&cmap, first); // start codes
    Put16(&cmap, 0xFFFF);
    Put16(&cmap, (1 - first) & 0xFFFF); // deltas
    Put16(&cmap, 1);
    Put16(&cmap, 0); // range offsets
    Put16(&cmap, 0);
    return cmap;
}

// What a font of these glyphs declares in maxp and head besides its glyphs.
struct FontLimits {
    int unitsPerEm = 16;
    int widest = 0; // font units
    int tallest = 0;
    int maxPoints = 4;
    int maxFunctionDefs = 0;
    int maxStackElements = 0;
    int maxSizeOfInstructions = 0;
    int maxComponentElements = 0;
    int maxComponentDepth = 0;
};

// An sfnt file of these tables (sorted here by tag, as the directory wants)
// with that version tag: 0x00010000 for TrueType outlines, 'OTTO' for CFF.
inline std::string Sfnt(uint32_t version, std::vector<Table> tables) {
    std::sort(tables.begin(), tables.end(), [](const Table &a, const Table &b) {
        return std::string(a.tag, 4) < std::string(b.tag, 4);
    });
    const int tableCount = static_cast<int>(tables.size());
    int power = 1;
    int log2 = 0;
    while (power * 2 <= tableCount) {
        power *= 2;
        ++log2;
    }
    std::string font;
    Put32(&font, version);
    Put16(&font, tableCount);
    Put16(&font, power * 16);
    Put16(&font, log2);
    Put16(&font, tableCount * 16 - power * 16);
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

// head, hhea and hmtx for glyphs of these advances.
inline void AddMetrics(const std::vector<int> &advances, const FontLimits &limits,
                       std::vector<Table> *tables) {
    std::string head;
    Put32(&head, 0x00010000);
    Put32(&head, 0x00010000);
    Put32(&head, 0); // checksum adjustment, left 0
    Put32(&head, 0x5F0F3CF5);
    Put16(&head, 0);
    Put16(&head, limits.unitsPerEm);
    head.append(16, '\0'); // created, modified
    Put16(&head, 0);
    Put16(&head, 0);
    Put16(&head, limits.widest);
    Put16(&head, limits.tallest);
    Put16(&head, 0); // style
    Put16(&head, 8); // smallest readable size
    Put16(&head, 2); // direction hint
    Put16(&head, 1); // long offsets in loca
    Put16(&head, 0);
    tables->push_back({"head", head});

    std::string hhea;
    Put32(&hhea, 0x00010000);
    Put16(&hhea, limits.unitsPerEm); // ascender
    Put16(&hhea, 0);                 // descender
    Put16(&hhea, 0);                 // line gap
    Put16(&hhea, limits.widest + 1);
    Put16(&hhea, 0);
    Put16(&hhea, 0);
    Put16(&hhea, limits.widest);
    Put16(&hhea, 1); // caret slope rise and run: upright
    Put16(&hhea, 0);
    hhea.append(12, '\0');
    Put16(&hhea, static_cast<int>(advances.size())); // one metric per glyph
    tables->push_back({"hhea", hhea});

    std::string hmtx;
    for (int advance : advances) {
        Put16(&hmtx, advance);
        Put16(&hmtx, 0);
    }
    tables->push_back({"hmtx", hmtx});
}

// The file's bytes from the glyph records (an empty record is an empty
// glyph), their advances and the tables given besides (fpgm, prep).
inline std::string TrueTypeFont(const std::vector<std::string> &glyphs,
                                const std::vector<int> &advances, CharMap kind,
                                const FontLimits &limits,
                                std::vector<Table> extra = std::vector<Table>()) {
    const int count = static_cast<int>(glyphs.size());
    std::vector<Table> tables = std::move(extra);
    if (kind != CharMap::kNone) {
        tables.push_back({"cmap", Cmap(kind)});
    }
    std::string glyf;
    std::string loca;
    for (int glyph = 0; glyph < count; ++glyph) {
        Put32(&loca, static_cast<uint32_t>(glyf.size()));
        glyf += glyphs[glyph];
        glyf.resize((glyf.size() + 3) & ~static_cast<size_t>(3), '\0');
    }
    Put32(&loca, static_cast<uint32_t>(glyf.size()));
    tables.push_back({"glyf", glyf});
    tables.push_back({"loca", loca});
    AddMetrics(advances, limits, &tables);

    std::string maxp;
    Put32(&maxp, 0x00010000);
    Put16(&maxp, count);
    Put16(&maxp, limits.maxPoints);
    Put16(&maxp, 1);                // contours
    Put16(&maxp, limits.maxPoints); // composite points and contours
    Put16(&maxp, 1);
    Put16(&maxp, 2); // zones
    Put16(&maxp, 0); // twilight points
    Put16(&maxp, 0); // storage
    Put16(&maxp, limits.maxFunctionDefs);
    Put16(&maxp, 0); // instruction definitions
    Put16(&maxp, limits.maxStackElements);
    Put16(&maxp, limits.maxSizeOfInstructions);
    Put16(&maxp, limits.maxComponentElements);
    Put16(&maxp, limits.maxComponentDepth);
    tables.push_back({"maxp", maxp});
    return Sfnt(0x00010000, std::move(tables));
}

} // namespace rectangle_font

// The font file's bytes. Glyph 0 is empty, glyph 1 is the space and glyphs 2
// to 224 are codes 33 to 255; each advances by its width plus 1 unit.
inline std::string RectangleFont(const RectangleFontShape &shape,
                                 rectangle_font::CharMap kind = rectangle_font::CharMap::kUnicode) {
    using namespace rectangle_font;
    const int kGlyphs = 225;
    std::vector<std::string> glyphs;
    std::vector<int> advances;
    FontLimits limits;
    limits.unitsPerEm = shape.unitsPerEm;
    for (int glyph = 0; glyph < kGlyphs; ++glyph) {
        int w = glyph == 1 ? shape.spaceWidth : shape.otherWidth;
        int h = glyph == 1 ? shape.spaceHeight : shape.otherHeight;
        glyphs.push_back(glyph > 0 ? Rectangle(w, h) : std::string());
        advances.push_back(glyph > 0 ? w + 1 : 0);
        if (glyph > 0) {
            limits.widest = std::max(limits.widest, w);
            limits.tallest = std::max(limits.tallest, h);
        }
    }
    return TrueTypeFont(glyphs, advances, kind, limits);
}
