// Helper for the end-to-end scripts: writes a rectangle font (see
// RectangleFont.h) to a file.
//   MakeRectangleFont OUT UNITS_PER_EM SPACE_W SPACE_H OTHER_W OTHER_H
// Exits 0 when the file was written, 2 on bad arguments, 1 on a failed write.
#include <cstdio>
#include <cstdlib>

#include "RectangleFont.h"

int main(int argc, char **argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: MakeRectangleFont OUT UNITS_PER_EM SPACE_W SPACE_H OTHER_W "
                             "OTHER_H\n");
        return 2;
    }
    const RectangleFontShape shape = {std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                                      std::atoi(argv[5]), std::atoi(argv[6])};
    const std::string font = RectangleFont(shape);
    FILE *file = std::fopen(argv[1], "wb");
    if (!file)
        return 1;
    const bool written = std::fwrite(font.data(), 1, font.size(), file) == font.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}
