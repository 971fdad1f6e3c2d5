// Renderer-free arithmetic that both picture classes share: the side of a
// square power-of-two texture, overflow-checked buffer sizes, the largest
// picture the engine makes, and the table of blend-factor presets in each
// renderer's own constants. No platform calls.
#pragma once

#include <cstddef>
#include <cstdint>

// The factors of one KBlendMode preset, for both renderers.
struct KBlendFactors {
    uint16_t glSource; // OpenGL blend factor enums (GL_SRC_ALPHA ...)
    uint16_t glDestination;
    int d3dSource; // D3DBLEND values (D3DBLEND_SRCALPHA ...)
    int d3dDestination;
};

class KBlitGeometry {
public:
    // The largest texture side either renderer is asked for; a picture of
    // 65535 pixels a side (the 16-bit limit) still fits.
    static const int kMaxTextureSide = 65536;

    // The smallest power of two that is at least max(width, height) and at
    // least minSide (itself a power of two: 4 for OpenGL, 1 for Direct3D).
    // Sizes below 1 count as 0. Returns 0 when the side would exceed
    // kMaxTextureSide, so that no caller doubles past the int range.
    static int TextureSide(int width, int height, int minSide);

    // width * height * bytesPerPixel into *bytes. False, leaving *bytes as it
    // was, when an argument is negative or the product does not fit a size_t
    // (on the 32-bit target 65536 x 65536 x 4 does not).
    static bool BufferBytes(int width, int height, int bytesPerPixel, size_t *bytes);

    // The largest picture the engine makes from a file or from pixels, and
    // the imaging kit's caps: each side at most kMaxPictureSide pixels, the
    // 32-bit pixels at most kMaxPictureBytes. Both hold on the 32-bit target
    // without any product coming near 2^32.
    static const int kMaxPictureSide = 16384;
    static const size_t kMaxPictureBytes = 256u * 1024u * 1024u;

    // width * height * 4 into *bytes for a picture within those caps, each
    // side at least 1. False, leaving *bytes as it was, for any other size.
    static bool PictureBytes(int width, int height, size_t *bytes);

    // The factors of a KBlendMode (0 to 6). False, leaving *factors as it
    // was, for any other value.
    static bool BlendModeFactors(int mode, KBlendFactors *factors);
};
