// A JPEG file of one flat colour at any size, written row by row with
// libjpeg, so that the test making a camera-sized picture holds one row of
// it and leaves the address space to the load it tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace largejpeg {

inline bool WriteFlat(const std::string &path, int width, int height, uint8_t red, uint8_t green,
                      uint8_t blue) {
    FILE *file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error); // a libjpeg error here ends the test program
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    for (int x = 0; x < width; ++x) {
        row[static_cast<size_t>(x) * 3] = red;
        row[static_cast<size_t>(x) * 3 + 1] = green;
        row[static_cast<size_t>(x) * 3 + 2] = blue;
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return fclose(file) == 0;
}

// A size the README says is shown, and how many such pictures are loaded and
// held together (two in a cross-fade).
struct LargeCase {
    int width;
    int height;
    int pictures;
};

// The largest sizes the README says are shown, and a 45-megapixel camera's.
inline std::vector<LargeCase> LargeCases() {
    return {{8192, 5464, 2}, {8192, 6144, 1}, {8192, 6144, 2}, {8192, 8192, 1}, {8192, 8192, 2}};
}

// A test name for a case, such as "8192x6144_2held".
inline std::string LargeCaseName(const LargeCase &c) {
    return std::to_string(c.width) + "x" + std::to_string(c.height) + "_" +
           std::to_string(c.pictures) + "held";
}

} // namespace largejpeg
