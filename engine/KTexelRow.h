// One row of a picture's texels, made from the imaging kit's row in the
// layout a renderer uploads: OpenGL's RGBA bytes, or Direct3D's ARGB8888,
// ARGB4444 and RGB555 texels. Both renderers give a texel the same alpha:
// the picture's own (255 when it has none); the blue of the mask pixel at the
// same place when there is a mask (0 where the mask does not reach); 0
// wherever the transparent colour is on and equals the pixel's red, green and
// blue. No platform calls.
#pragma once

#include <cstdint>

class KImage;

enum KTexelLayout {
    K_TEXELS_RGBA8888, // 4 bytes: red, green, blue, alpha (GL_RGBA, GL_UNSIGNED_BYTE)
    K_TEXELS_ARGB8888, // 32 bits A8 R8 G8 B8: bytes blue, green, red, alpha
    K_TEXELS_ARGB4444, // 16 bits A4 R4 G4 B4, each the channel's high bits
    K_TEXELS_RGB555,   // 16 bits X1 R5 G5 B5; the alpha is dropped
};

// The transparent colour; red, green and blue count only when enabled.
struct KTexelKey {
    bool enabled;
    uint8_t red, green, blue;
};

class KTexelRow {
public:
    static int BytesPerTexel(KTexelLayout layout);

    // Writes the picture's width texels of its row rowFromTop (0 is the top
    // row; the kit counts rows from the bottom) to out, and nothing past
    // them; a row outside the picture writes nothing. The mask, when given,
    // is read at the same kit row and column as the picture.
    static void Convert(KTexelLayout layout, const KImage &picture, const KImage *mask,
                        const KTexelKey &key, int rowFromTop, void *out);
};
