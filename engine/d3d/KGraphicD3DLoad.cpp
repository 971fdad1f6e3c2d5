// KGraphicD3D loading: pictures decoded by the imaging kit (chosen by the
// extension the file's own name holds, its folders aside, case-sensitively:
// ".tga", ".jpg", ".bmp", ".png")
// written row by row into a square power-of-two managed texture of
// ARGB8888, ARGB4444 or RGB555; keyed pictures drawn by the kit into an
// off-screen plain surface with a source colour key; and the fast BltFast
// copies of such surfaces to the back buffer.
//
// Leaves out: ".gif" and any case folding of the extension, a check that the
// kit decoded anything (a file it cannot read loads as its reported size).
#include <cstring>
#include <new>

#include "KBlitGeometry.h"
#include "KGraphicD3D.h"
#include "KImage.h"
#include "KPictureFile.h"
#include "KTexelRow.h"

namespace {

// The texture of an upload in one of its three texel layouts.
void DescribeTexture(DDSURFACEDESC2 *desc, int side, KTexelLayout format) {
    memset(desc, 0, sizeof *desc);
    desc->dwSize = sizeof *desc;
    desc->dwFlags =
        DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
    desc->dwWidth = static_cast<DWORD>(side);
    desc->dwHeight = static_cast<DWORD>(side);
    desc->ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    desc->ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    DDPIXELFORMAT &pf = desc->ddpfPixelFormat;
    pf.dwSize = sizeof pf;
    switch (format) {
    case K_TEXELS_ARGB8888:
    case K_TEXELS_RGBA8888: // OpenGL's byte order; no upload here asks for it
        pf.dwFlags = DDPF_RGB | DDPF_ALPHAPIXELS;
        pf.dwRGBBitCount = 32;
        pf.dwRGBAlphaBitMask = 0xFF000000;
        pf.dwRBitMask = 0x00FF0000;
        pf.dwGBitMask = 0x0000FF00;
        pf.dwBBitMask = 0x000000FF;
        break;
    case K_TEXELS_ARGB4444:
        pf.dwFlags = DDPF_RGB | DDPF_ALPHAPIXELS;
        pf.dwRGBBitCount = 16;
        pf.dwRGBAlphaBitMask = 0xF000;
        pf.dwRBitMask = 0x0F00;
        pf.dwGBitMask = 0x00F0;
        pf.dwBBitMask = 0x000F;
        break;
    case K_TEXELS_RGB555:
        pf.dwFlags = DDPF_RGB;
        pf.dwRGBBitCount = 16;
        pf.dwRBitMask = 0x7C00;
        pf.dwGBitMask = 0x03E0;
        pf.dwBBitMask = 0x001F;
        break;
    }
}

LONG ClampToLong(int64_t v) {
    if (v > 2147483647)
        return 2147483647;
    if (v < -2147483647 - 1)
        return -2147483647 - 1;
    return static_cast<LONG>(v);
}

} // namespace

KImage *KGraphicD3D::DecodePictureFile(const char *file) {
    return KPictureFile::Decode(file, KImage::FormatForFileName(file, false));
}

KImage *KGraphicD3D::DecodePictureMemory(const char *name, const void *data, int size) {
    // A negative size would turn into a huge size_t for the decoder.
    if (!data || size < 0)
        return nullptr;
    const int format = KImage::FormatForFileName(name, false);
    if (format == K_IMAGE_NONE)
        return nullptr;
    return new (std::nothrow) KImage(data, static_cast<size_t>(size), format);
}

bool KGraphicD3D::UploadFromFile32(const char *file, const char *maskFile) {
    return UploadTexture(file, nullptr, 0, true, maskFile, true, false);
}

bool KGraphicD3D::UploadFromMemory32(const char *name, const void *data, int size) {
    return UploadTexture(name, data, size, false, nullptr, true, false);
}

bool KGraphicD3D::UploadFromFile16(const char *file, const char *maskFile, bool alphaFlag) {
    return UploadTexture(file, nullptr, 0, true, maskFile, false, alphaFlag);
}

bool KGraphicD3D::UploadFromMemory16(const char *name, const void *data, int size, bool alphaFlag) {
    return UploadTexture(name, data, size, false, nullptr, false, alphaFlag);
}

bool KGraphicD3D::UploadTexture(const char *name, const void *data, int size, bool fromFile,
                                const char *maskFile, bool is32, bool alphaFlag) {
    hasMask = false;
    const bool noDevice = !directDraw || !device;
    if (noDevice && !awaitingDevice) {
        fileName[0] = '\0';
        return false;
    }
    SetFileName(name);
    if (fromFile) {
        if (maskFile) {
            strncpy(maskFileName, maskFile, sizeof maskFileName - 1);
            maskFileName[sizeof maskFileName - 1] = '\0';
        } else {
            maskFileName[0] = '\0';
        }
    }
    if (noDevice) {
        // Kept for the restore that follows the window's next device.
        hasMask = fromFile && maskFile && maskFile[0] != '\0';
        return false;
    }

    KImage *image = fromFile ? DecodePictureFile(name) : DecodePictureMemory(name, data, size);
    if (!image) {
        fileName[0] = '\0';
        return false;
    }
    KImage *mask = nullptr;
    if (fromFile && maskFile && maskFile[0] != '\0') {
        mask = DecodePictureFile(maskFile);
        hasMask = true;
    }

    const int w = static_cast<uint16_t>(image->GetWidth());
    const int h = static_cast<uint16_t>(image->GetHeight());
    const bool pictureAlpha = image->HasAlpha() || image->GetBpp() == 32;
    const int side = KBlitGeometry::TextureSide(w, h, 1);
    textureWidth = static_cast<float>(side);
    textureHeight = static_cast<float>(side);
    width = static_cast<float>(w);
    height = static_cast<float>(h);

    KTexelLayout format = K_TEXELS_ARGB8888;
    if (!is32) {
        // The file and memory uploads disagree on when a 16-bit texture gets
        // alpha; both rules are kept as callers see them.
        const bool alpha = fromFile ? (alphaFlag || pictureAlpha) : (alphaFlag && pictureAlpha);
        format = alpha ? K_TEXELS_ARGB4444 : K_TEXELS_RGB555;
    }

    DDSURFACEDESC2 desc;
    DescribeTexture(&desc, side, format);
    if (side == 0 || FAILED(directDraw->CreateSurface(&desc, &surface, nullptr))) {
        // The name is kept, so the next restore tries again.
        surface = nullptr;
        delete image;
        delete mask;
        return false;
    }

    DDSURFACEDESC2 locked;
    memset(&locked, 0, sizeof locked);
    locked.dwSize = sizeof locked;
    const bool lockedOk = SUCCEEDED(surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr));
    if (!lockedOk || !locked.lpSurface) {
        // Nothing can be written: the picture is left without a surface and
        // keeps its name, as when the surface cannot be made. A lock that
        // succeeded is given back before the surface goes.
        if (lockedOk)
            surface->Unlock(nullptr);
        surface->Release();
        surface = nullptr;
        delete image;
        delete mask;
        return false;
    }

    // Row by row straight into the locked surface, surface row 0 the top of
    // the picture; texels right of or below the picture are not written.
    uint8_t *bits = static_cast<uint8_t *>(locked.lpSurface);
    const ptrdiff_t pitch = locked.lPitch;
    const KTexelKey key = {colorKeyEnabled, keyRed, keyGreen, keyBlue};
    for (int y = 0; y < h; ++y)
        KTexelRow::Convert(format, *image, mask, key, y, bits + static_cast<ptrdiff_t>(y) * pitch);
    surface->Unlock(nullptr);
    device->PreLoad(surface);
    delete image;
    delete mask;
    return true;
}

bool KGraphicD3D::LoadPicture(const char *file, bool newTrueColour, bool newHasAlpha) {
    FreePicture();
    trueColour = newTrueColour;
    hasAlpha = newHasAlpha;
    isKeyed = false;
    if (newTrueColour)
        return UploadFromFile32(file, nullptr);
    return UploadFromFile16(file, nullptr, newHasAlpha);
}

bool KGraphicD3D::LoadPictureFromMemory(const char *name, const void *data, int size,
                                        bool newTrueColour, bool newHasAlpha) {
    FreePicture();
    trueColour = newTrueColour;
    hasAlpha = newHasAlpha;
    isKeyed = false;
    if (newTrueColour)
        return UploadFromMemory32(name, data, size);
    return UploadFromMemory16(name, data, size, newHasAlpha);
}

bool KGraphicD3D::LoadPictureWithMask(const char *file, const char *maskFile, bool newTrueColour) {
    FreePicture();
    isKeyed = false;
    if (newTrueColour)
        return UploadFromFile32(file, maskFile);
    return UploadFromFile16(file, maskFile, true);
}

bool KGraphicD3D::LoadKeyedPicture(const char *file, int newKeyX, int newKeyY) {
    if (!BeginKeyedLoad(file, newKeyX, newKeyY))
        return false;
    return LoadKeyedImage(DecodePictureFile(file), newKeyX, newKeyY);
}

bool KGraphicD3D::LoadKeyedPictureFromMemory(const char *name, const void *data, int size,
                                             int newKeyX, int newKeyY) {
    if (!BeginKeyedLoad(name, newKeyX, newKeyY))
        return false;
    return LoadKeyedImage(DecodePictureMemory(name, data, size), newKeyX, newKeyY);
}

bool KGraphicD3D::BeginKeyedLoad(const char *name, int newKeyX, int newKeyY) {
    isKeyed = true;
    if (!directDraw || !device) {
        if (awaitingDevice) {
            // Kept for the restore that follows the window's next device.
            SetFileName(name);
            keyX = newKeyX;
            keyY = newKeyY;
        } else {
            fileName[0] = '\0';
        }
        return false;
    }
    FreePicture();
    SetFileName(name);
    return true;
}

bool KGraphicD3D::LoadKeyedImage(KImage *image, int newKeyX, int newKeyY) {
    if (!image) {
        fileName[0] = '\0';
        return false;
    }
    const int w = image->GetWidth();
    const int h = image->GetHeight();
    textureWidth = static_cast<float>(w);
    textureHeight = static_cast<float>(h);
    // The picture's size is reported as for any other load.
    width = static_cast<float>(w);
    height = static_cast<float>(h);

    // No pixel format: the surface takes the display's.
    static const DWORD kPlacements[] = {
        DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY,
        DDSCAPS_OFFSCREENPLAIN | DDSCAPS_NONLOCALVIDMEM,
        DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY,
    };
    for (DWORD caps : kPlacements) {
        DDSURFACEDESC2 desc;
        memset(&desc, 0, sizeof desc);
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
        desc.dwWidth = static_cast<DWORD>(w);
        desc.dwHeight = static_cast<DWORD>(h);
        desc.ddsCaps.dwCaps = caps;
        if (directDraw->CreateSurface(&desc, &surface, nullptr) == DD_OK)
            break;
        surface = nullptr;
    }
    if (!surface) {
        fileName[0] = '\0';
        delete image;
        return false;
    }

    // What GetDC gave is given back, even a success without a context.
    HDC dc = nullptr;
    const bool gotDc = SUCCEEDED(surface->GetDC(&dc));
    const bool drawn = gotDc && dc;
    if (drawn)
        image->Draw(dc);
    if (gotDc)
        surface->ReleaseDC(dc);
    delete image;
    if (!drawn) {
        // A surface the picture never reached holds nothing worth keeping or
        // keying; the name stays, so a later restore tries again.
        surface->Release();
        surface = nullptr;
        return false;
    }

    keyX = newKeyX;
    keyY = newKeyY;
    if (keyX < 0 || keyY < 0)
        return true;

    DDSURFACEDESC2 locked;
    memset(&locked, 0, sizeof locked);
    locked.dwSize = sizeof locked;
    // Without the surface's memory no key can be read: the surface stays
    // without one (a lock that succeeded is still given back).
    if (FAILED(surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr)))
        return true;
    if (!locked.lpSurface) {
        surface->Unlock(nullptr);
        return true;
    }
    // The key is read at the depth the locked surface reports, the display's;
    // the screen depth the window handed over is the fallback (a window made
    // at the desktop's depth may hand over no real depth).
    const DWORD surfaceBits =
        (locked.dwFlags & DDSD_PIXELFORMAT) ? locked.ddpfPixelFormat.dwRGBBitCount : 0;
    const bool is32 = surfaceBits == 32 || ((surfaceBits != 16) && screenBitsPerPixel == 32);
    const ptrdiff_t bytes = is32 ? 4 : 2;
    const ptrdiff_t offset = static_cast<ptrdiff_t>(keyX) * bytes;
    // A key pixel outside the picture or the locked rows reads nothing and
    // sets no key.
    const bool inside = keyX < w && keyY < h && static_cast<DWORD>(keyY) < locked.dwHeight &&
                        offset + bytes <= static_cast<ptrdiff_t>(locked.lPitch);
    DWORD key = 0;
    if (inside) {
        const uint8_t *at = static_cast<const uint8_t *>(locked.lpSurface) +
                            static_cast<ptrdiff_t>(keyY) * locked.lPitch + offset;
        if (is32) {
            uint32_t value;
            memcpy(&value, at, 4);
            key = value;
        } else {
            uint16_t value;
            memcpy(&value, at, 2);
            key = value;
        }
    }
    surface->Unlock(nullptr);
    if (!inside)
        return true;
    // Bits outside the colour (and alpha) masks, such as the unused byte of
    // a 32-bit XRGB surface, hold anything; left in the key, the key would
    // match no pixel.
    const DDPIXELFORMAT &format = locked.ddpfPixelFormat;
    if (surfaceBits != 0 && (format.dwFlags & DDPF_RGB)) {
        DWORD used = format.dwRBitMask | format.dwGBitMask | format.dwBBitMask;
        if (format.dwFlags & DDPF_ALPHAPIXELS)
            used |= format.dwRGBAlphaBitMask;
        if (used != 0)
            key &= used;
    }

    DDCOLORKEY colourKey;
    colourKey.dwColorSpaceLowValue = key;
    colourKey.dwColorSpaceHighValue = key;
    surface->SetColorKey(DDCKEY_SRCBLT, &colourKey);
    return true;
}

void KGraphicD3D::BlitFast(float sx1, float sy1, float sx2, float sy2, int16_t dx, int16_t dy) {
    FastCopy(sx1, sy1, sx2, sy2, dx, dy, DDBLTFAST_NOCOLORKEY);
}

void KGraphicD3D::BlitFastKeyed(float sx1, float sy1, float sx2, float sy2, int16_t dx,
                                int16_t dy) {
    FastCopy(sx1, sy1, sx2, sy2, dx, dy, DDBLTFAST_SRCCOLORKEY);
}

void KGraphicD3D::FastCopy(float sx1, float sy1, float sx2, float sy2, int16_t dx, int16_t dy,
                           DWORD flags) {
    if (!surface || !backBuffer)
        return;
    if (surface->IsLost() == DDERR_SURFACELOST) {
        RestoreSurface();
        return;
    }
    // In 64 bits: the truncated source values may lie anywhere in the int
    // range, and moving them by the position must not overflow.
    int64_t left = TruncateToInt(sx1);
    int64_t top = TruncateToInt(sy1);
    int64_t right = TruncateToInt(sx2);
    int64_t bottom = TruncateToInt(sy2);
    const int64_t endX = TruncateToInt(static_cast<float>(dx) + (sx2 - sx1));
    const int64_t endY = TruncateToInt(static_cast<float>(dy) + (sy2 - sy1));
    // Off the left or top edge the copy starts at 0 and leaves out what lies
    // beyond the edge, so the rest stays where it belongs.
    DWORD destX = static_cast<DWORD>(dx);
    DWORD destY = static_cast<DWORD>(dy);
    if (dx < 0) {
        left -= dx;
        destX = 0;
    }
    if (dy < 0) {
        top -= dy;
        destY = 0;
    }
    if (endX >= screenWidth)
        right -= endX - screenWidth;
    if (endY >= screenHeight)
        bottom -= endY - screenHeight;
    RECT source;
    source.left = ClampToLong(left);
    source.top = ClampToLong(top);
    source.right = ClampToLong(right);
    source.bottom = ClampToLong(bottom);
    backBuffer->BltFast(destX, destY, surface, &source, flags);
}
