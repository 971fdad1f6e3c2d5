// Helper for the end-to-end scripts: writes a progressive JPEG of many scans
// that carry no data (see HostileJpeg.h) to a file.
//   MakeManyScanJpeg OUT WIDTH HEIGHT COMPONENTS SCANS
// Exits 0 when the file was written, 2 on bad arguments, 1 on a failed write.
#include <cstdio>
#include <cstdlib>

#include "HostileJpeg.h"

int main(int argc, char **argv) {
    const int width = argc == 6 ? std::atoi(argv[2]) : 0;
    const int height = argc == 6 ? std::atoi(argv[3]) : 0;
    const int components = argc == 6 ? std::atoi(argv[4]) : 0;
    const int scans = argc == 6 ? std::atoi(argv[5]) : -1;
    if (width < 1 || width > 65535 || height < 1 || height > 65535 ||
        (components != 1 && components != 3 && components != 4) || scans < 0) {
        std::fprintf(stderr, "usage: MakeManyScanJpeg OUT WIDTH HEIGHT COMPONENTS(1|3|4) SCANS\n");
        return 2;
    }
    const std::vector<uint8_t> jpeg = hostile_jpeg::ManyScans(width, height, components, scans);
    FILE *file = std::fopen(argv[1], "wb");
    if (!file)
        return 1;
    const bool written = std::fwrite(jpeg.data(), 1, jpeg.size(), file) == jpeg.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}
