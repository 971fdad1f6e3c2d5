// Renderer-free part of a window's screen save: the hot-key's numbered files,
// the SaveScreen format numbers, and writing a frame that a renderer has read
// back as rows from the bottom. No platform calls of its own.
#pragma once

#include <cstddef>
#include <cstdint>

class KRenderWindow;

class KScreenshot {
public:
    // The imaging-kit format of a SaveScreen format: 0 BMP, 1 JPEG, 2 TGA,
    // 3 PNG; K_IMAGE_NONE (0) for any other value.
    static int ImageFormat(int saveFormat);

    // "screenshot<counter>.tga" into buffer (cut to size, always terminated).
    static void FileName(int counter, char *buffer, size_t size);

    // The screen-save hot-key's work: adds one to *counter, saves window as
    // "screenshot<counter>.tga" beside the program, then waits until Print
    // Screen and left Shift are let go, so that one press makes one file.
    static void SaveNumbered(KRenderWindow *window, int *counter);

    // Turns 4-byte red, green, blue, alpha pixels into blue, green, red,
    // alpha (and back) in place.
    static void SwapRedBlue(uint8_t *pixels, size_t pixelCount);

    // Writes width x height pixels of 4 bytes (blue, green, red, alpha), rows
    // from the bottom, to path in the format of saveFormat. An unknown format
    // writes nothing. Returns the imaging kit's result (false when nothing
    // was written).
    static bool SaveBgra(const char *path, int saveFormat, const uint8_t *bgra, int width,
                         int height);
};
