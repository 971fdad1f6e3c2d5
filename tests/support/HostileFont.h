// Small TrueType fonts, written in memory, whose glyphs cost FreeType far more
// than their size: composite glyphs nested thousands deep or shared many
// times over, and glyph programs that run the interpreter's instruction cap.
// Every code from 32 to 255 leads to the same costly glyph. Also a WOFF
// wrapping of any font, with one table that unpacks to as much as asked, and
// a Windows bitmap font, whose character map FreeType does not select.
#pragma once

#include <zlib.h>

#include <string>
#include <vector>

#include "RectangleFont.h"

namespace hostile_font {

using rectangle_font::CharMap;
using rectangle_font::FontLimits;
using rectangle_font::Put16;
using rectangle_font::Put32;
using rectangle_font::Table;

// A composite glyph record: `count` references to `component`, each placed at
// (0, 0), then the composite's own program when there is one.
inline std::string Composite(int component, int count, const std::string &program = {}) {
    std::string g;
    Put16(&g, -1);
    g.append(8, '\0'); // bounding box
    for (int i = 0; i < count; ++i) {
        int flags = 0x0002; // byte offsets as x and y
        if (i + 1 < count) {
            flags |= 0x0020; // more components
        } else if (!program.empty()) {
            flags |= 0x0100; // instructions after the last
        }
        Put16(&g, flags);
        Put16(&g, component);
        g.append(2, '\0');
    }
    if (!program.empty()) {
        Put16(&g, static_cast<int>(program.size()));
        g += program;
    }
    return g;
}

// The font: glyph 0 empty, glyph 1 the root that every code leads to; the
// rest as given. Every glyph advances by 10 units of 16.
inline std::string Font(std::vector<std::string> glyphs, const FontLimits &limits,
                        std::vector<Table> extra = {}) {
    glyphs.insert(glyphs.begin(), std::string());
    std::vector<int> advances(glyphs.size(), 10);
    // Codes 32..255 go to glyphs 1..224: glyphs past the given ones are
    // copies of the root.
    while (glyphs.size() < 225) {
        glyphs.push_back(glyphs[1]);
        advances.push_back(10);
    }
    return rectangle_font::TrueTypeFont(glyphs, advances, CharMap::kUnicode, limits,
                                        std::move(extra));
}

// Every glyph a chain of `depth` composites, each referring to the next, down
// to an empty glyph. (The root's copies refer into the same chain.)
inline std::string Chain(int depth) {
    std::vector<std::string> glyphs;
    // Glyph 1 is the root; the chain's links are glyphs 225 and above, past
    // the root's copies.
    glyphs.push_back(Composite(225, 1));
    for (int i = 0; i < 223; ++i) {
        glyphs.push_back(Composite(225, 1));
    }
    for (int level = 1; level < depth; ++level) {
        glyphs.push_back(Composite(225 + level, 1));
    }
    glyphs.push_back(std::string()); // the empty glyph at the bottom
    FontLimits limits;
    limits.maxComponentElements = 1;
    limits.maxComponentDepth = 16;
    return Font(glyphs, limits);
}

// Every glyph a composite of `fan` composites of `fan` ... (`levels` deep)
// of an empty glyph: fan^levels glyph loads for one character.
inline std::string FanOut(int fan, int levels) {
    std::vector<std::string> glyphs;
    for (int i = 0; i < 224; ++i) {
        glyphs.push_back(Composite(225, fan));
    }
    for (int level = 1; level < levels; ++level) {
        glyphs.push_back(Composite(225 + level, fan));
    }
    glyphs.push_back(std::string());
    FontLimits limits;
    limits.maxComponentElements = fan;
    limits.maxComponentDepth = levels;
    return Font(glyphs, limits);
}

// A font program of 20 functions, each calling the next twice, the last
// flipping points 0 to `points` - 1 of the glyph on the curve: called
// once, function 0 runs far past FreeType's cap of a million instructions.
inline std::string CappedFunctions(int points) {
    std::string fpgm;
    const int kFunctions = 20;
    for (int f = 0; f < kFunctions; ++f) {
        fpgm += {'\xB0', static_cast<char>(f), '\x2C'}; // PUSHB f, FDEF
        if (f + 1 < kFunctions) {
            for (int call = 0; call < 2; ++call) {
                fpgm += {'\xB0', static_cast<char>(f + 1), '\x2B'}; // PUSHB f+1, CALL
            }
        } else {
            // PUSHW low high, FLIPRGON
            fpgm += {'\xB9',
                     '\0',
                     '\0',
                     static_cast<char>((points - 1) >> 8),
                     static_cast<char>((points - 1) & 0xFF),
                     '\x81'};
        }
        fpgm += '\x2D'; // ENDF
    }
    return fpgm;
}

inline FontLimits ProgramLimits(int points) {
    FontLimits limits;
    limits.maxPoints = points;
    limits.maxFunctionDefs = 20;
    limits.maxStackElements = 64;
    limits.maxSizeOfInstructions = 16;
    limits.widest = 8;
    limits.tallest = 8;
    return limits;
}

// The program of every glyph: PUSHB 0, CALL.
inline std::string CallFunctionZero() {
    return std::string{'\xB0', '\0', '\x2B'};
}

// A name table giving only the family name, in UTF-16 for Windows.
inline std::string FamilyName(const std::string &family) {
    std::string name;
    Put16(&name, 0);
    Put16(&name, 1);
    Put16(&name, 6 + 12);
    Put16(&name, 3); // Windows, Unicode BMP, US English
    Put16(&name, 1);
    Put16(&name, 0x0409);
    Put16(&name, 1); // family
    Put16(&name, static_cast<int>(family.size() * 2));
    Put16(&name, 0);
    for (char c : family) {
        Put16(&name, static_cast<unsigned char>(c));
    }
    return name;
}

// Every glyph an 8 x 8 rectangle of `points` points whose program runs the
// instruction cap, flipping all of its points at every step. A family
// name, when given, goes in a name table: FreeType hints the fonts of some
// families whatever it is asked.
inline std::string InstructionCap(int points, const std::string &family = {}) {
    std::vector<std::string> glyphs;
    glyphs.push_back(rectangle_font::Rectangle(8, 8, points - 4, CallFunctionZero()));
    FontLimits limits = ProgramLimits(points);
    limits.maxComponentElements = 0;
    std::vector<Table> extra = {{"fpgm", CappedFunctions(points)}};
    if (!family.empty()) {
        extra.push_back({"name", FamilyName(family)});
    }
    return Font(glyphs, limits, extra);
}

// Every glyph a composite of `count` references to one glyph whose program
// runs the instruction cap: each reference runs it again.
inline std::string ReferencesToCappedGlyph(int count, int points) {
    std::vector<std::string> glyphs;
    for (int i = 0; i < 224; ++i) {
        glyphs.push_back(Composite(225, count));
    }
    glyphs.push_back(rectangle_font::Rectangle(8, 8, points - 4, CallFunctionZero()));
    FontLimits limits = ProgramLimits(points);
    limits.maxComponentElements = count;
    limits.maxComponentDepth = 1;
    return Font(glyphs, limits, {{"fpgm", CappedFunctions(points)}});
}

// A CFF INDEX of these objects, with 4-byte offsets.
inline std::string CffIndex(const std::vector<std::string> &objects) {
    std::string index;
    Put16(&index, static_cast<int>(objects.size()));
    if (objects.empty()) {
        return index;
    }
    index.push_back('\x04');
    uint32_t offset = 1;
    Put32(&index, offset);
    for (const std::string &object : objects) {
        offset += static_cast<uint32_t>(object.size());
        Put32(&index, offset);
    }
    for (const std::string &object : objects) {
        index += object;
    }
    return index;
}

// A DICT operand as a 5-byte integer, so that offsets can be filled in
// without changing the DICT's length.
inline std::string CffInteger(uint32_t value) {
    std::string out(1, '\x1D');
    Put32(&out, value);
    return out;
}

// A charstring number from -107 to 107, one byte.
inline char CffSmall(int value) {
    return static_cast<char>(value + 139);
}

// An OpenType font with CFF outlines (Type 2 charstrings) whose glyphs cost
// the charstring interpreter tens of millions of operations a load: twelve
// global subroutines, each calling the next four times, run 16.8 million
// operations from the first, within FreeType's limit of 20 million a
// charstring. Glyphs 34 and 35 ('A' and 'B', which the predefined charset
// and standard encoding give codes 65 and 66) draw a square and run them;
// every other glyph is an accented character (the implied seac of endchar)
// made of those two, and so runs them twice a load. With one subroutine
// (`subroutines` 1) the same font costs nothing: a plain CFF face.
inline std::string CffFanOut(int subroutines = 12) {
    const int kSubrs = subroutines;
    const int kBias = 107; // for fewer than 1240 subroutines
    std::vector<std::string> subrs;
    for (int k = 0; k < kSubrs; ++k) {
        std::string subr;
        if (k + 1 < kSubrs) {
            for (int call = 0; call < 4; ++call) {
                subr += {CffSmall(k + 1 - kBias), '\x1D'}; // callgsubr
            }
        }
        subr += '\x0B'; // return
        subrs.push_back(subr);
    }
    const int kGlyphs = 225;
    std::vector<std::string> charstrings;
    for (int glyph = 0; glyph < kGlyphs; ++glyph) {
        std::string cs;
        if (glyph == 34 || glyph == 35) {
            cs += {CffSmall(2), CffSmall(2), '\x15'};                   // rmoveto
            cs += {CffSmall(8), CffSmall(0), CffSmall(0), CffSmall(8)}; // two lines
            cs += {CffSmall(-8), CffSmall(0), '\x05'};                  // rlineto
            cs += {CffSmall(0 - kBias), '\x1D'};                        // callgsubr 0
        } else if (glyph > 0) {
            cs += {CffSmall(0), CffSmall(0), CffSmall(65), CffSmall(66)}; // seac A B
        }
        cs += '\x0E'; // endchar
        charstrings.push_back(cs);
    }
    const std::string privateDict = {CffSmall(0), '\x14'}; // defaultWidthX 0

    const std::string header = {'\x01', '\x00', '\x04', '\x04'};
    const std::string names = CffIndex({"Hostile"});
    const std::string strings = CffIndex({});
    const std::string globalSubrs = CffIndex(subrs);
    const std::string charstringIndex = CffIndex(charstrings);
    // Top DICT: CharStrings offset (17), Private size and offset (18).
    const size_t topSize = 5 + 1 + 5 + 5 + 1;
    const size_t topIndexSize = 2 + 1 + 8 + topSize;
    const uint32_t charstringsAt = static_cast<uint32_t>(
        header.size() + names.size() + topIndexSize + strings.size() + globalSubrs.size());
    const uint32_t privateAt = charstringsAt + static_cast<uint32_t>(charstringIndex.size());
    const std::string top = CffInteger(charstringsAt) + '\x11' +
                            CffInteger(static_cast<uint32_t>(privateDict.size())) +
                            CffInteger(privateAt) + '\x12';
    const std::string cff =
        header + names + CffIndex({top}) + strings + globalSubrs + charstringIndex + privateDict;

    std::vector<Table> tables;
    tables.push_back({"CFF ", cff});
    tables.push_back({"cmap", rectangle_font::Cmap(CharMap::kUnicode)});
    FontLimits limits;
    limits.unitsPerEm = 16;
    limits.widest = 10;
    limits.tallest = 10;
    rectangle_font::AddMetrics(std::vector<int>(kGlyphs, 12), limits, &tables);
    std::string maxp;
    Put32(&maxp, 0x00005000);
    Put16(&maxp, kGlyphs);
    tables.push_back({"maxp", maxp});
    return rectangle_font::Sfnt(0x4F54544F, tables); // 'OTTO'
}

// A font of embedded bitmaps only, one strike of `ppem` pixels: every glyph
// a compound bitmap of `fan` compounds of `fan` ... (`levels` deep) of an
// empty compound, fan^levels bitmap loads for one character.
inline std::string BitmapFanOut(int fan, int levels, int ppem) {
    const int kCodes = 224;
    const int glyphs = 1 + kCodes + levels; // glyph 0, the codes', the levels below
    // EBDT: format 9 (big metrics, then components) for every glyph but 0.
    std::string ebdt;
    Put32(&ebdt, 0x00020000);
    std::vector<uint32_t> offsets; // into EBDT, glyphs 1 .. glyphs - 1, and the end
    for (int glyph = 1; glyph < glyphs; ++glyph) {
        offsets.push_back(static_cast<uint32_t>(ebdt.size()));
        // 1 x 1, bearings 0, 0 and 1, advance 8.
        ebdt += {'\x01', '\x01', '\x00', '\x01', '\x08', '\x00', '\x00', '\x08'};
        const int below = glyph <= kCodes ? 1 + kCodes : glyph + 1;
        const int components = glyph + 1 < glyphs ? fan : 0;
        Put16(&ebdt, components);
        for (int i = 0; i < components; ++i) {
            Put16(&ebdt, below);
            ebdt.append(2, '\0');
        }
    }
    offsets.push_back(static_cast<uint32_t>(ebdt.size()));

    // EBLC: one strike, one index subtable of format 1 over glyphs 1 ..
    std::string subtable;
    Put16(&subtable, 1); // index format
    Put16(&subtable, 9); // image format
    Put32(&subtable, 0); // image data from EBDT's start
    for (uint32_t offset : offsets) {
        Put32(&subtable, offset);
    }
    std::string array;
    Put16(&array, 1);
    Put16(&array, glyphs - 1);
    Put32(&array, 8); // the subtable right after this one entry
    const std::string index = array + subtable;

    std::string eblc;
    Put32(&eblc, 0x00020000);
    Put32(&eblc, 1);
    Put32(&eblc, 8 + 48); // the index array after the one size record
    Put32(&eblc, static_cast<uint32_t>(index.size()));
    Put32(&eblc, 1);
    Put32(&eblc, 0);
    for (int direction = 0; direction < 2; ++direction) {
        // ascender, descender, widest, caret slope 1/0, then zeros
        eblc += {static_cast<char>(ppem), '\0', '\x08', '\x01', '\x00'};
        eblc.append(7, '\0');
    }
    Put16(&eblc, 1);
    Put16(&eblc, glyphs - 1);
    eblc += {static_cast<char>(ppem), static_cast<char>(ppem), '\x01', '\x01'};
    eblc += index;

    std::vector<Table> tables;
    tables.push_back({"EBDT", ebdt});
    tables.push_back({"EBLC", eblc});
    tables.push_back({"cmap", rectangle_font::Cmap(CharMap::kUnicode)});
    FontLimits limits;
    limits.unitsPerEm = ppem;
    limits.widest = 8;
    limits.tallest = 8;
    rectangle_font::AddMetrics(std::vector<int>(glyphs, 8), limits, &tables);
    std::string maxp;
    Put32(&maxp, 0x00005000);
    Put16(&maxp, glyphs);
    tables.push_back({"maxp", maxp});
    return rectangle_font::Sfnt(0x00010000, tables);
}

inline std::vector<std::pair<std::string, std::string>> Tables(const std::string &sfnt);

// The same compound bitmaps embedded in a font of outlines: each glyph also
// an 8 x 8 rectangle.
inline std::string BitmapsOverOutlines(int fan, int levels, int ppem) {
    std::vector<Table> bitmaps;
    for (const auto &table : Tables(BitmapFanOut(fan, levels, ppem))) {
        if (table.first == "EBDT" || table.first == "EBLC") {
            bitmaps.push_back({table.first == "EBDT" ? "EBDT" : "EBLC", table.second});
        }
    }
    const int glyphs = 1 + 224 + levels;
    std::vector<std::string> outlines(glyphs, rectangle_font::Rectangle(8, 8));
    outlines[0].clear();
    FontLimits limits;
    limits.unitsPerEm = ppem;
    limits.widest = 8;
    limits.tallest = 8;
    return rectangle_font::TrueTypeFont(outlines, std::vector<int>(glyphs, 9), CharMap::kUnicode,
                                        limits, bitmaps);
}

// A Windows bitmap font (FNT version 2, as a .fon holds it) of codes 32 to
// 255 at 24 pixels, for the Windows code page (charset 0): FreeType gives it
// a character map of its own code page, not Unicode, and selects none. The
// glyph of code c is 1 + c % 8 pixels wide, all set.
inline std::string WindowsBitmapFont() {
    auto put16 = [](std::string *out, int value) {
        out->push_back(static_cast<char>(value & 0xFF));
        out->push_back(static_cast<char>((value >> 8) & 0xFF));
    };
    auto put32 = [&](std::string *out, uint32_t value) {
        put16(out, static_cast<int>(value & 0xFFFF));
        put16(out, static_cast<int>(value >> 16));
    };
    const int first = 32, last = 255, rows = 24;
    const int entries = last - first + 2; // and the sentinel
    const uint32_t bitsAt = 118 + 4 * entries;
    const uint32_t nameAt = bitsAt + rows * (last - first + 1);
    const std::string family = "Hostile";
    const uint32_t size = nameAt + static_cast<uint32_t>(family.size()) + 1;
    std::string fnt;
    put16(&fnt, 0x0200);
    put32(&fnt, size);
    fnt.append(60, '\0'); // copyright
    put16(&fnt, 0);       // raster
    put16(&fnt, 18);      // points
    put16(&fnt, 96);      // dots per inch, vertically and horizontally
    put16(&fnt, 96);
    put16(&fnt, 20); // ascent
    put16(&fnt, 0);  // leadings
    put16(&fnt, 0);
    fnt.append(3, '\0'); // italic, underline, strike-out
    put16(&fnt, 400);
    fnt.push_back('\0'); // charset: the Windows code page
    put16(&fnt, 0);      // variable width
    put16(&fnt, rows);
    fnt.push_back('\0');
    put16(&fnt, 4); // average and largest width
    put16(&fnt, 8);
    fnt.push_back(static_cast<char>(first));
    fnt.push_back(static_cast<char>(last));
    fnt.push_back('\0'); // default character (relative), break character
    fnt.push_back('\0');
    put16(&fnt, 1); // bytes a row
    put32(&fnt, 0); // device
    put32(&fnt, nameAt);
    put32(&fnt, 0);
    put32(&fnt, bitsAt);
    fnt.push_back('\0');
    for (int code = first; code <= last + 1; ++code) {
        put16(&fnt, code <= last ? 1 + code % 8 : 0);
        put16(&fnt, static_cast<int>(bitsAt + rows * (code - first)));
    }
    for (int code = first; code <= last; ++code) {
        fnt.append(rows, static_cast<char>(0xFF << (7 - code % 8)));
    }
    fnt += family;
    fnt.push_back('\0');
    return fnt;
}

// The sfnt's tables, read back from its directory.
inline std::vector<std::pair<std::string, std::string>> Tables(const std::string &sfnt) {
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(sfnt[at])) << 24 |
               static_cast<uint32_t>(static_cast<uint8_t>(sfnt[at + 1])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(sfnt[at + 2])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(sfnt[at + 3]));
    };
    const int count = static_cast<uint8_t>(sfnt[4]) << 8 | static_cast<uint8_t>(sfnt[5]);
    std::vector<std::pair<std::string, std::string>> tables;
    for (int i = 0; i < count; ++i) {
        const size_t entry = 12 + 16 * static_cast<size_t>(i);
        tables.emplace_back(sfnt.substr(entry, 4), sfnt.substr(u32(entry + 8), u32(entry + 12)));
    }
    return tables;
}

// The font as a WOFF file: its tables as they are, and after them a table
// 'zzzz' of `padBytes` zero bytes (a multiple of 4), zlib-packed, which
// FreeType ignores once unpacked. The header's uncompressed size counts it,
// as it must.
inline std::string Woff(const std::string &sfnt, uint32_t padBytes) {
    std::vector<std::pair<std::string, std::string>> tables = Tables(sfnt);
    std::vector<uint32_t> originalLengths;
    for (const auto &t : tables) {
        originalLengths.push_back(static_cast<uint32_t>(t.second.size()));
    }
    if (padBytes) {
        // Packed in pieces, so that no copy of the whole is ever held.
        std::string packed;
        z_stream z = {};
        deflateInit(&z, 9);
        std::vector<unsigned char> zeros(1 << 20, 0);
        std::vector<unsigned char> out(1 << 16);
        for (uint32_t left = padBytes; left > 0 || z.avail_in > 0;) {
            const uint32_t piece = left < zeros.size() ? left : (uint32_t)zeros.size();
            z.next_in = zeros.data();
            z.avail_in = piece;
            left -= piece;
            do {
                z.next_out = out.data();
                z.avail_out = (uInt)out.size();
                deflate(&z, left ? Z_NO_FLUSH : Z_FINISH);
                packed.append(reinterpret_cast<char *>(out.data()), out.size() - z.avail_out);
            } while (z.avail_out == 0);
        }
        deflateEnd(&z);
        tables.emplace_back("zzzz", packed);
        originalLengths.push_back(padBytes);
    }
    const int count = static_cast<int>(tables.size());
    uint32_t total = 12 + 16 * static_cast<uint32_t>(count);
    for (uint32_t length : originalLengths) {
        total += (length + 3) & ~3u;
    }
    std::string directory;
    std::string data;
    const uint32_t dataStart = 44 + 20 * static_cast<uint32_t>(count);
    for (int i = 0; i < count; ++i) {
        directory += tables[i].first;
        Put32(&directory, dataStart + static_cast<uint32_t>(data.size()));
        Put32(&directory, static_cast<uint32_t>(tables[i].second.size()));
        Put32(&directory, originalLengths[i]);
        Put32(&directory, rectangle_font::Checksum(tables[i].second));
        data += tables[i].second;
        data.resize((data.size() + 3) & ~static_cast<size_t>(3), '\0');
    }
    std::string woff = "wOFF";
    Put32(&woff, 0x00010000);
    Put32(&woff, dataStart + static_cast<uint32_t>(data.size()));
    Put16(&woff, count);
    Put16(&woff, 0);
    Put32(&woff, total);
    Put16(&woff, 1);
    Put16(&woff, 0);
    woff.append(20, '\0'); // no metadata, no private block
    return woff + directory + data;
}

} // namespace hostile_font
