// Writes the fuzz targets' seed corpus into FOLDER/TARGET/: small pictures of
// each format in the variants the kit reads (made with the kit tests' own
// fixture writers, plus progressive and arithmetic-coded JPEGs through
// libjpeg), small fonts (made with the font tests' writers) for the glyph
// atlas, paragraphs for the text layout and quotation files. Every seed is made here, so
// the corpus needs no files of its own.
//
// Usage: make_seeds FOLDER
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "HostileFont.h"
#include "KImageTestFiles.h"
#include "RectangleFont.h"

#include <jpeglib.h>
#include <png.h>

using namespace kimagetest;

namespace {

// Set by main before the first seed function runs, since Write builds each path from it.
std::string g_root;

// Stores one seed as g_root/target/name, replacing a file already there. The mkdir results go
// unread: a folder that exists is fine, and one that could not be made shows when fopen fails.
// mkdir makes a single level, so the parent of g_root must exist.
void Write(const std::string &target, const std::string &name, const Bytes &bytes) {
    std::string folder = g_root + "/" + target;
    mkdir(g_root.c_str(), 0755);
    mkdir(folder.c_str(), 0755);
    std::string path = folder + "/" + name;
    FILE *f = fopen(path.c_str(), "wb");
    // The tests stop at the first failure, so a null f never reaches fwrite or fclose. The result
    // of fclose counts as well, because buffered bytes may be written only there and a full disk
    // may first show then.
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) {
        fprintf(stderr, "make_seeds: cannot write %s\n", path.c_str());
        exit(1);
    }
}

// Opaque colours worked out from the index, the same on every run: entry 0 is (0, 0, 255), entry 1
// is (37, 91, 242). As 37 is odd, the first channel repeats only after 256 entries, so no two
// colours of a palette up to that size are alike.
std::vector<KImageColor> Palette(int count) {
    std::vector<KImageColor> p;
    for (int i = 0; i < count; ++i)
        p.push_back(Rgba(i * 37 % 256, i * 91 % 256, 255 - i * 13 % 256, 255));
    return p;
}

void BmpSeeds() {
    struct Case {
        const char *name;
        int bitCount, headerSize, compression, maskCount;
        bool topDown;
        // In the order red, green, blue, alpha; empty braces give four zeros. bmp32-v4 has red in
        // the low byte, where the other 32-bit cases with masks have blue.
        uint32_t masks[4];
    } cases[] = {
        {"bmp24", 24, 40, 0, 3, false, {}},
        {"bmp24-top", 24, 40, 0, 3, true, {}},
        {"bmp24-core", 24, 12, 0, 3, false, {}},
        {"bmp32", 32, 40, 0, 3, false, {}},
        {"bmp16", 16, 40, 0, 3, false, {}},
        {"bmp16-565", 16, 40, 3, 3, false, {0xF800, 0x07E0, 0x001F, 0}},
        {"bmp32-fields-alpha", 32, 56, 3, 3, false, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
        {"bmp32-v4", 32, 108, 3, 3, true, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}},
        {"bmp32-v5", 32, 124, 0, 3, false, {}},
        {"bmp32-52", 32, 52, 3, 3, false, {0xFF0000, 0xFF00, 0xFF, 0}},
        {"bmp32-mask4", 32, 40, 6, 4, false, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
    };
    for (const Case &c : cases) {
        BmpOptions o;
        o.bitCount = c.bitCount;
        o.headerSize = c.headerSize;
        o.compression = static_cast<uint32_t>(c.compression);
        o.maskCount = c.maskCount;
        o.topDown = c.topDown;
        for (int i = 0; i < 4; ++i)
            o.masks[i] = c.masks[i];
        // Seven pixels take 21 bytes at 24 bits and 14 at 16. Neither is a multiple of four, so
        // these rows need BMP's padding.
        Write("kit_bmp", c.name, BmpFile(Gradient(7, 5, c.bitCount == 32), o));
    }
    for (int bits : {1, 4, 8}) {
        for (int header : {12, 40}) {
            // As many colours as the depth can index: 2, 16 or 256. The 12-byte header goes with
            // palette entries of three bytes, the 40-byte one with entries of four, so both sizes
            // are covered at each depth.
            std::vector<KImageColor> palette = Palette(1 << bits);
            BmpOptions o;
            o.bitCount = bits;
            o.headerSize = header;
            Write("kit_bmp", "bmp" + std::to_string(bits) + "-" + std::to_string(header),
                  BmpFile(FromPalette(9, 4, palette), o, palette));
        }
    }
}

void TgaSeeds() {
    struct Case {
        const char *name;
        int type, depth, mapBits, mapFirst, alphaBits;
        bool fromTop, fromRight;
    } cases[] = {
        {"tga2-24", 2, 24, 24, 0, 0, false, false},    {"tga2-32", 2, 32, 24, 0, 8, true, false},
        {"tga2-16", 2, 16, 24, 0, 1, false, true},     {"tga2-15", 2, 15, 24, 0, 0, false, false},
        {"tga10-24", 10, 24, 24, 0, 0, false, false},  {"tga10-32", 10, 32, 24, 0, 8, true, true},
        {"tga3-8", 3, 8, 24, 0, 0, false, false},      {"tga11-8", 11, 8, 24, 0, 0, true, false},
        {"tga1-8", 1, 8, 24, 0, 0, false, false},      {"tga9-8", 9, 8, 32, 2, 0, false, false},
        {"tga1-8-map16", 1, 8, 16, 0, 0, true, false},
    };
    for (const Case &c : cases) {
        TgaOptions o;
        o.type = c.type;
        o.depth = c.depth;
        o.mapBits = c.mapBits;
        o.mapFirst = c.mapFirst;
        o.alphaBits = c.alphaBits;
        o.fromTop = c.fromTop;
        o.fromRight = c.fromRight;
        // Types 9 and 11 are the run-length forms of 1 and 3, so each pair needs the same kind of
        // picture.
        bool mapped = c.type == 1 || c.type == 9;
        bool grey = c.type == 3 || c.type == 11;
        std::vector<KImageColor> palette = Palette(12);
        Picture p = mapped ? FromPalette(9, 6, palette) : Gradient(9, 6, c.depth == 32);
        // A grey file keeps one value per pixel, so green and blue take red's value to make the
        // picture one it can hold.
        if (grey)
            for (KImageColor &px : p.pixels)
                px.green = px.blue = px.red;
        Write("kit_tga", c.name, TgaFile(p, o, mapped ? palette : std::vector<KImageColor>()));
    }
}

void GifSeeds() {
    std::vector<KImageColor> palette = Palette(16);
    std::vector<uint8_t> indexes;
    // Each step adds 7 and each new row 1 more, modulo 16, so the indexes stay inside the
    // 16-colour palette and neighbours differ. Row 0 starts 0, 7, 14, 5; row 1 starts at i = 11
    // with (77 + 1) % 16 = 14.
    for (int i = 0; i < 11 * 9; ++i)
        indexes.push_back(static_cast<uint8_t>((i * 7 + i / 11) % 16));
    // The picture is 11 by 9. gif-placed puts it at (5, 4) on a 20 by 16 screen, where it ends at
    // (16, 13) and fits. gif-clipped puts it at (3, 2) on an 8 by 6 screen, so only 5 by 4 of its
    // pixels lie on the screen.
    struct Case {
        const char *name;
        bool interlaced, localTable, clearWhenFull;
        int transparent, screenW, screenH, left, top;
    } cases[] = {
        {"gif", false, false, true, -1, 0, 0, 0, 0},
        {"gif-interlaced", true, false, true, -1, 0, 0, 0, 0},
        {"gif-transparent", false, true, true, 3, 0, 0, 0, 0},
        {"gif-placed", false, false, false, -1, 20, 16, 5, 4},
        {"gif-clipped", true, false, true, 2, 8, 6, 3, 2},
    };
    for (const Case &c : cases) {
        GifOptions o;
        o.interlaced = c.interlaced;
        o.localTable = c.localTable;
        o.clearWhenFull = c.clearWhenFull;
        o.transparent = c.transparent;
        o.screenWidth = c.screenW;
        o.screenHeight = c.screenH;
        o.left = c.left;
        o.top = c.top;
        Write("kit_gif", c.name, GifFile(indexes, 11, 9, palette, o));
    }
    // A long run of one colour: the LZW table fills and the codes grow.
    std::vector<uint8_t> flat(64 * 40, 1);
    Write("kit_gif", "gif-run", GifFile(flat, 64, 40, palette, GifOptions()));
}

void PngSeeds() {
    // The fifteen pairs of colour type and bit depth that PNG allows, with the samples per pixel
    // of each type. Each pair is written plain and interlaced.
    struct Case {
        int colorType, bitDepth, channels;
    } cases[] = {{0, 1, 1}, {0, 2, 1},  {0, 4, 1},  {0, 8, 1}, {0, 16, 1},
                 {2, 8, 3}, {2, 16, 3}, {3, 1, 1},  {3, 2, 1}, {3, 4, 1},
                 {3, 8, 1}, {4, 8, 2},  {4, 16, 2}, {6, 8, 4}, {6, 16, 4}};
    for (const Case &c : cases) {
        for (bool interlaced : {false, true}) {
            PngLayout s;
            s.width = 13;
            s.height = 9;
            s.colorType = c.colorType;
            s.bitDepth = c.bitDepth;
            s.interlaced = interlaced;
            // Bits rounded up to whole bytes: 13 pixels of one bit give (13 + 7) / 8 = 2 bytes, 13
            // of four 16-bit samples give 104.
            size_t rowBytes = (static_cast<size_t>(s.width) * c.bitDepth * c.channels + 7) / 8;
            for (int y = 0; y < s.height; ++y) {
                Bytes row(rowBytes);
                for (size_t i = 0; i < rowBytes; ++i)
                    row[i] = static_cast<uint8_t>(i * 29 + y * 53);
                s.rows.push_back(row);
            }
            // The row bytes are arbitrary, so an index may be as high as the depth can hold. A
            // palette of 1 << bitDepth entries keeps each one in range.
            if (c.colorType == 3) {
                s.palette = Palette(1 << c.bitDepth);
                s.paletteAlpha = {0, 128, 255};
                // PNG allows no more alpha entries than colours, so the two-colour palette of
                // depth 1 keeps just 0 and 128.
                s.paletteAlpha.resize(std::min<size_t>(3, s.palette.size()));
            }
            // Only grey and RGB can name a transparent colour: palettes carry alpha per entry, and
            // types 4 and 6 have an alpha channel. Tying it to interlaced gives each pair one seed
            // with it and one without. The value 1 fits even a depth of one bit.
            if (c.colorType == 0 || c.colorType == 2) {
                s.hasTransColor = interlaced;
                s.transGrey = s.transRed = 1;
            }
            std::string name = "png" + std::to_string(c.colorType) + "-" +
                               std::to_string(c.bitDepth) + (interlaced ? "-interlaced" : "");
            Write("kit_png", name, PngFile(s));
        }
    }
}

// A JPEG of made-up samples in the codings the plain seeds leave out:
// progressive scans, arithmetic coding, restart markers.
Bytes CodedJpeg(int width, int height, int components, J_COLOR_SPACE space, bool progressive,
                bool arithmetic, int restartRows, bool fullColour = false) {
    JpegCoding coding;
    coding.quality = 75;
    coding.progressive = progressive;
    coding.arithmetic = arithmetic;
    coding.restartRows = restartRows;
    coding.fullColour = fullColour; // the largest coefficient buffers per pixel
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(components);
    // Rows are made on request from y alone, so no full picture is held here. Values wrap at 256;
    // row 2 starts 22, 25, 28.
    return JpegFromRows(width, height, components, space, coding, [rowBytes](int y, uint8_t *row) {
        for (size_t i = 0; i < rowBytes; ++i)
            row[i] = static_cast<uint8_t>(i * 3 + y * 11);
    });
}

void JpegSeeds() {
    struct Case {
        const char *name;
        int components;
        J_COLOR_SPACE space;
        bool progressive, arithmetic;
        int restartRows;
    } cases[] = {
        {"jpeg-rgb", 3, JCS_RGB, false, false, 0},
        {"jpeg-grey", 1, JCS_GRAYSCALE, false, false, 0},
        {"jpeg-cmyk", 4, JCS_CMYK, false, false, 0},
        {"jpeg-progressive", 3, JCS_RGB, true, false, 0},
        {"jpeg-progressive-grey", 1, JCS_GRAYSCALE, true, false, 0},
        {"jpeg-arithmetic", 3, JCS_RGB, false, true, 0},
        {"jpeg-arithmetic-progressive", 3, JCS_RGB, true, true, 0},
        {"jpeg-restart", 3, JCS_RGB, false, false, 1},
    };
    // Neither 19 nor 13 is a multiple of eight, so the last blocks across and down are only partly
    // filled.
    for (const Case &c : cases)
        Write("kit_jpeg", c.name,
              CodedJpeg(19, 13, c.components, c.space, c.progressive, c.arithmetic, c.restartRows));
    // Here, and in the CMYK seed below, each side is one past a multiple of eight, so the last
    // block column and row hold a single line of real samples.
    Write("kit_jpeg", "jpeg-progressive-444", CodedJpeg(17, 9, 3, JCS_RGB, true, false, 0, true));
    Write("kit_jpeg", "jpeg-progressive-cmyk", CodedJpeg(9, 17, 4, JCS_CMYK, true, false, 0));
    // Width times height times four components, 512 bytes; the count must follow the sizes passed
    // to JpegFile.
    Bytes samples(16 * 8 * 4, 200);
    Write("kit_jpeg", "jpeg-cmyk-adobe", JpegFile(16, 8, 4, JCS_CMYK, samples, true, 90));
}

void FontSeeds() {
    auto write = [](const char *name, const std::string &font) {
        Write("glyph_atlas", name, Bytes(font.begin(), font.end()));
    };
    const std::string rectangles = RectangleFont({1000, 250, 0, 500, 700});
    write("truetype", rectangles);
    write("truetype-tall", RectangleFont({16, 4, 2, 10, 40}));
    // A composite tree within the atlas's bounds: two of two of a glyph.
    write("truetype-composite", hostile_font::FanOut(2, 2));
    write("truetype-chain", hostile_font::Chain(4));
    // The same numbers as the truetype seed, with another character map.
    write("truetype-mac-roman",
          RectangleFont({1000, 250, 0, 500, 700}, rectangle_font::CharMap::kMacRoman));
    write("cff", hostile_font::CffFanOut(1));
    write("woff", hostile_font::Woff(rectangles, 4096));
}

// Header as the text layout target reads it, then the records and the text.
Bytes Paragraph(int align, int xLeft, int xRight, int shift, int advance,
                const std::vector<std::vector<int>> &records, const std::string &text) {
    // The fields have no tags, so order and widths must match what the target reads; a mismatch
    // would not fail here but give other values. With two bytes per Append16 the header is 14
    // bytes and each record 9, so four records put the text at byte 50.
    Bytes b = {static_cast<uint8_t>(align), 0};
    Append16(b, static_cast<uint16_t>(xLeft));
    Append16(b, static_cast<uint16_t>(xRight));
    Append16(b, 20);
    Bytes rest = {4, 24, 4, 0, static_cast<uint8_t>(shift), static_cast<uint8_t>(records.size())};
    b.insert(b.end(), rest.begin(), rest.end());
    Append16(b, static_cast<uint16_t>(advance));
    // Each record needs five values, as r[i] is not checked. Their number goes into one header
    // byte, so 255 is the most it can state.
    for (const std::vector<int> &r : records) {
        // The cast makes '\xe9' byte 233 whether char is signed or not. Below, a negative value
        // such as -3 is stored as its 16-bit two's complement, 0xFFFD.
        b.push_back(static_cast<uint8_t>(r[0]));
        for (size_t i = 1; i < 5; ++i)
            Append16(b, static_cast<uint16_t>(r[i]));
    }
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

void TextSeeds() {
    const std::string quote = "The quick brown fox jumps over the lazy dog, and then it\n"
                              "rests a while in the shade of an old oak.";
    const std::vector<std::vector<int>> wide = {
        {' ', 5, 0, 0, 0}, {'W', 14, -1, 0, 14}, {'i', 3, 1, 2, 2}, {'\xe9', 8, 0, -3, 8}};
    for (int align = 0; align < 5; ++align)
        Write("text_layout", "align" + std::to_string(align),
              Paragraph(align, 100, 700, 0, 9, wide, quote));
    // This and the next two shrink the space between xLeft and xRight: 20, then 0, then a left
    // edge beyond the right one.
    Write("text_layout", "narrow", Paragraph(3, 10, 30, 0, 9, {}, quote));
    Write("text_layout", "no-width", Paragraph(3, 50, 50, 0, 9, {}, quote));
    Write("text_layout", "reversed", Paragraph(2, 700, 100, 0, 9, {}, quote));
    // 600 letters at an advance of 7 come to 4200, against 200 between the edges, and no space
    // offers a break before the end.
    Write("text_layout", "long-word",
          Paragraph(0, 0, 200, 0, 7, {}, std::string(600, 'm') + " end"));
    Write("text_layout", "spaces", Paragraph(3, 0, 300, 0, 7, {}, std::string(300, ' ') + "a b"));
    Write("text_layout", "large-glyphs", Paragraph(3, 0, 800, 12, 3, wide, quote));
    std::string accents;
    // 224 codes, from the space up. The newline is 10 and so left out, which keeps the text free
    // of forced breaks.
    for (int c = 32; c < 256; ++c)
        accents.push_back(static_cast<char>(c));
    Write("text_layout", "all-codes", Paragraph(1, 40, 760, 0, 6, wide, accents));
}

// A quotation file's body after the repeat byte the quote target reads.
// 2^repeatShift copies of the body.
Bytes Quotes(int repeatShift, const std::string &body) {
    // Shift 0 is stored as 0, others as 0xE8 plus the shift: 3 gives 0xEB, 19 gives 0xFB. The
    // largest that fits the byte is 23, as 24 would wrap to 0.
    Bytes b = {static_cast<uint8_t>(repeatShift ? 0xE8 + repeatShift : 0)};
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

void QuoteSeeds() {
    Write("quote_text", "plain",
          Quotes(0, "Stay a while.\tA. Walker\n\tLead tabs\t\tand runs\textra\r\nNo author\n"));
    // Two bytes on disk stand for 2^19 = 524288 empty lines. The next seed has no newline, so its
    // 4096 copies form one line of 20480 bytes.
    Write("quote_text", "blank-lines", Quotes(19, "\n"));
    Write("quote_text", "long-line", Quotes(12, "word "));
    Write("quote_text", "long-author", Quotes(0, "t\t" + std::string(300, 'a') + "\n"));
    // The length must be given, or the string would end at the first NUL and hold only "a". Nine
    // counts the literal's own closing NUL too, so each of the eight copies ends with one.
    Write("quote_text", "nul", Quotes(3, std::string("a\0b\tc\n\0\n", 9)));
    Write("quote_text", "many", Quotes(16, "q\ta\n"));
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    g_root = argv[1];
    BmpSeeds();
    TgaSeeds();
    GifSeeds();
    PngSeeds();
    JpegSeeds();
    FontSeeds();
    TextSeeds();
    QuoteSeeds();
    return 0;
}
