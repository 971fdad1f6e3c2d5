// A progressive JPEG written byte by byte whose scans carry no data: after
// one quantisation table, the frame header and one Huffman table come `scans`
// bare start-of-scan headers, each a DC scan of every component, then the end
// marker. libjpeg walks every block of the picture once per scan, so a small
// file of many scans asks for a great deal of work. Every pixel of the
// picture, were it decoded, is mid-grey.
#pragma once

#include <cstdint>
#include <vector>

namespace hostile_jpeg {

inline void PutMarker(std::vector<uint8_t> &b, uint8_t marker, size_t length) {
    b.push_back(0xFF);
    b.push_back(marker);
    b.push_back(static_cast<uint8_t>(length >> 8)); // the length counts its own two bytes
    b.push_back(static_cast<uint8_t>(length));
}

// width and height up to 65535; components 1 (grey), 3 (YCbCr) or 4 (CMYK),
// each sampled 1 x 1.
inline std::vector<uint8_t> ManyScans(int width, int height, int components, int scans) {
    std::vector<uint8_t> b = {0xFF, 0xD8};
    PutMarker(b, 0xDB, 2 + 1 + 64); // table 0, 8-bit entries, all 1
    b.push_back(0x00);
    b.insert(b.end(), 64, 1);
    PutMarker(b, 0xC2, 8 + 3 * static_cast<size_t>(components));
    b.push_back(8);
    b.push_back(static_cast<uint8_t>(height >> 8));
    b.push_back(static_cast<uint8_t>(height));
    b.push_back(static_cast<uint8_t>(width >> 8));
    b.push_back(static_cast<uint8_t>(width));
    b.push_back(static_cast<uint8_t>(components));
    for (int c = 1; c <= components; ++c)
        b.insert(b.end(), {static_cast<uint8_t>(c), 0x11, 0x00});
    PutMarker(b, 0xC4, 2 + 1 + 16 + 1); // DC table 0: one code of one bit, for 0
    b.push_back(0x00);
    b.push_back(1);
    b.insert(b.end(), 15, 0);
    b.push_back(0);
    for (int s = 0; s < scans; ++s) {
        PutMarker(b, 0xDA, 6 + 2 * static_cast<size_t>(components));
        b.push_back(static_cast<uint8_t>(components));
        for (int c = 1; c <= components; ++c)
            b.insert(b.end(), {static_cast<uint8_t>(c), 0x00});
        b.insert(b.end(), {0, 0, 0}); // spectral selection 0 to 0, no approximation
    }
    b.push_back(0xFF);
    b.push_back(0xD9);
    return b;
}

} // namespace hostile_jpeg
