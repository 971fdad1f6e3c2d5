// Helper for the end-to-end scripts: writes one of the hostile fonts of
// HostileFont.h to a file.
//   MakeHostileFont OUT KIND
// KIND: chain (20,000 nested composites), fan-out (100 x 100 x 100 empty
// glyphs), instruction-cap (2000 points flipped up to the interpreter's cap),
// capped-references (200 references to a glyph that runs the cap), cff
// (subroutines run 34 million operations a character), woff (a WOFF that
// unpacks to 1 GiB).
// Exits 0 when the file was written, 2 on bad arguments, 1 on a failed write.
#include <cstdio>
#include <cstring>
#include <string>

#include "HostileFont.h"

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakeHostileFont OUT chain|fan-out|instruction-cap|"
                             "capped-references|cff|woff\n");
        return 2;
    }
    const std::string kind = argv[2];
    std::string font;
    if (kind == "chain") {
        font = hostile_font::Chain(20000);
    } else if (kind == "fan-out") {
        font = hostile_font::FanOut(100, 3);
    } else if (kind == "instruction-cap") {
        font = hostile_font::InstructionCap(2000);
    } else if (kind == "capped-references") {
        font = hostile_font::ReferencesToCappedGlyph(200, 200);
    } else if (kind == "cff") {
        font = hostile_font::CffFanOut();
    } else if (kind == "woff") {
        font = hostile_font::Woff(RectangleFont({16, 4, 4, 8, 10}), 1u << 30);
    } else {
        std::fprintf(stderr, "MakeHostileFont: unknown kind %s\n", argv[2]);
        return 2;
    }
    FILE *file = std::fopen(argv[1], "wb");
    if (!file)
        return 1;
    const bool written = std::fwrite(font.data(), 1, font.size(), file) == font.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}
