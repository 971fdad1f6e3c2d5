/*
 * Works out texture sides, byte counts and blend factors from plain integers, with no state kept
 * between calls. Sizes are widened, capped or checked so that they cannot overflow, and a refused
 * input yields 0 or false. Callers must test that result, since the out parameters are written
 * only on success.
 */
#include "KBlitGeometry.h"

#include <cstdint>

namespace {

// OpenGL blend factor enums, spelled out so that this file needs no GL header.
const uint16_t kGlZero = 0;
const uint16_t kGlOne = 1;
const uint16_t kGlSrcAlpha = 0x0302;
const uint16_t kGlOneMinusSrcAlpha = 0x0303;
const uint16_t kGlDstAlpha = 0x0304;

// D3DBLEND values.
const int kD3dZero = 1;
const int kD3dOne = 2;
const int kD3dSrcAlpha = 5;
const int kD3dInvSrcAlpha = 6;
const int kD3dDestAlpha = 7;

// Indexed directly by mode, so the row order matters: mode 1 gives source alpha and one minus
// source alpha.
const KBlendFactors kBlendTable[] = {
    {kGlSrcAlpha, kGlDstAlpha, kD3dSrcAlpha, kD3dDestAlpha},
    {kGlSrcAlpha, kGlOneMinusSrcAlpha, kD3dSrcAlpha, kD3dInvSrcAlpha},
    {kGlOne, kGlOneMinusSrcAlpha, kD3dOne, kD3dInvSrcAlpha},
    {kGlZero, kGlOneMinusSrcAlpha, kD3dZero, kD3dInvSrcAlpha},
    {kGlSrcAlpha, kGlOne, kD3dSrcAlpha, kD3dOne},
    {kGlOne, kGlZero, kD3dOne, kD3dZero},
    {kGlOneMinusSrcAlpha, kGlOne, kD3dInvSrcAlpha, kD3dOne},
};

} // namespace

int KBlitGeometry::TextureSide(int width, int height, int minSide) {
    int64_t wanted = width > height ? width : height;
    if (wanted < minSide)
        wanted = minSide;
    // 64 bits, because a side of 2^30 doubles to 2^31, past int. For 640 x 480 and minSide 4 the
    // loop stops at 1024.
    int64_t side = 1;
    while (side < wanted)
        side *= 2;
    if (side > kMaxTextureSide)
        return 0;
    return static_cast<int>(side);
}

bool KBlitGeometry::BufferBytes(int width, int height, int bytesPerPixel, size_t *bytes) {
    if (width < 0 || height < 0 || bytesPerPixel < 0)
        return false;
    size_t pixels = 0;
    size_t total = 0;
    if (__builtin_mul_overflow(static_cast<size_t>(width), static_cast<size_t>(height), &pixels) ||
        __builtin_mul_overflow(pixels, static_cast<size_t>(bytesPerPixel), &total)) {
        return false;
    }
    *bytes = total;
    return true;
}

bool KBlitGeometry::PictureBytes(int width, int height, size_t *bytes) {
    if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide)
        return false;
    // Both sides are at most 2^14, so the product is at most 2^30.
    const size_t total = static_cast<size_t>(width) * static_cast<size_t>(height) * 4u;
    // The side caps alone do not ensure this: 16384 x 16384 needs 1 GiB and is refused, while 8192
    // x 8192 is exactly 256 MiB and passes.
    if (total > kMaxPictureBytes)
        return false;
    *bytes = total;
    return true;
}

bool KBlitGeometry::BlendModeFactors(int mode, KBlendFactors *factors) {
    if (mode < 0 || mode >= static_cast<int>(sizeof kBlendTable / sizeof kBlendTable[0])) {
        return false;
    }
    *factors = kBlendTable[mode];
    return true;
}
