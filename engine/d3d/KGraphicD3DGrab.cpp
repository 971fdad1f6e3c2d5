// KGraphicD3D from the screen and from pixel arrays: the back buffer copied
// pixel by pixel into a managed A8R8G8B8 texture of the screen's own size
// (from 32-bit and 16-bit back buffers), a texture from the caller's array,
// a rectangle of the back buffer blitted into the texture, and the wait for
// the device to finish.
//
// Leaves out: a transparent-colour pass and keeping the caller's array
// (UpdateFromPixels does nothing).
#include <cstring>

#include "KBlitGeometry.h"
#include "KGraphicD3D.h"

namespace {

// Builds the object's texture from the back buffer or from a pixel array, and copies back-buffer
// rectangles into a texture that already exists. Both building routes describe a surface, create
// it, lock it, write it row by row by its pitch and record its size in the shared fields. If
// creating or locking fails, the surface pointer ends up null, and CopyFromScreen refuses to run
// on that. Grabs and rectangle copies end the scene and begin it again, so they belong inside an
// open scene.
void DescribeARGB8888(DDSURFACEDESC2 *desc, int w, int h) {
    memset(desc, 0, sizeof *desc);
    desc->dwSize = sizeof *desc;
    desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = static_cast<DWORD>(w);
    desc->dwHeight = static_cast<DWORD>(h);
    desc->ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    // A managed texture is placed in video memory by Direct3D itself, so no memory location is
    // requested here.
    desc->ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    DDPIXELFORMAT &pf = desc->ddpfPixelFormat;
    pf.dwSize = sizeof pf;
    pf.dwFlags = DDPF_RGB | DDPF_ALPHAPIXELS;
    pf.dwRGBBitCount = 32;
    // These masks fix the layout that GrabScreen and MakeFromPixels pack by hand: alpha in the top
    // byte, blue in the lowest. Change them only together with both loops.
    pf.dwRGBAlphaBitMask = 0xFF000000;
    pf.dwRBitMask = 0x00FF0000;
    pf.dwGBitMask = 0x0000FF00;
    pf.dwBBitMask = 0x000000FF;
}

// True means the caller now owes an Unlock; false means no lock is held, so the caller must not
// unlock.
bool LockWhole(IDirectDrawSurface7 *target, DDSURFACEDESC2 *locked) {
    memset(locked, 0, sizeof *locked);
    locked->dwSize = sizeof *locked;
    if (FAILED(target->Lock(nullptr, locked, DDLOCK_WAIT, nullptr)))
        return false;
    if (!locked->lpSurface) {
        target->Unlock(nullptr);
        return false;
    }
    return true;
}

int Smaller(int a, int b) {
    return a < b ? a : b;
}

} // namespace

// The callback, if given, sees each copied pixel's position and may change its colour through the
// three pointers before the texel is packed.
bool KGraphicD3D::GrabScreen(KPixelCallback callback) {
    // The old surface goes before any check, so a failed grab leaves no texture rather than the
    // previous picture.
    if (surface) {
        surface->Release();
        surface = nullptr;
    }
    if (!directDraw || !device || !backBuffer)
        return false;
    // The back buffer is locked outside the scene. Every return below this line has to call
    // BeginScene first, or the caller's later drawing falls outside a scene.
    device->EndScene();

    DDSURFACEDESC2 desc;
    DescribeARGB8888(&desc, screenWidth, screenHeight);
    desc.dwFlags |= DDSD_TEXTURESTAGE;
    desc.dwTextureStage = 0;
    if (screenWidth < 1 || screenHeight < 1 ||
        FAILED(directDraw->CreateSurface(&desc, &surface, nullptr))) {
        surface = nullptr;
        device->BeginScene();
        return false;
    }
    textureWidth = width = static_cast<float>(screenWidth);
    textureHeight = height = static_cast<float>(screenHeight);

    DDSURFACEDESC2 info;
    memset(&info, 0, sizeof info);
    info.dwSize = sizeof info;
    info.dwFlags = DDSD_PITCH;
    surface->GetSurfaceDesc(&info);
    DDSURFACEDESC2 texture;
    if (!LockWhole(surface, &texture)) {
        // Nothing can be written: the picture stays without a texture.
        surface->Release();
        surface = nullptr;
        device->BeginScene();
        return false;
    }
    DDSURFACEDESC2 screenInfo;
    memset(&screenInfo, 0, sizeof screenInfo);
    screenInfo.dwSize = sizeof screenInfo;
    screenInfo.dwFlags = DDSD_PITCH | DDSD_PIXELFORMAT;
    backBuffer->GetSurfaceDesc(&screenInfo);
    DDSURFACEDESC2 screen;
    // The texture is already locked at this point, so this failure path must unlock it before
    // releasing it.
    if (!LockWhole(backBuffer, &screen)) {
        surface->Unlock(nullptr);
        surface->Release();
        surface = nullptr;
        device->BeginScene();
        return false;
    }

    // Read and write only what both locked surfaces hold, whatever size the
    // window handed over.
    const int rows = Smaller(Smaller(screenHeight, static_cast<int>(screen.dwHeight)),
                             static_cast<int>(texture.dwHeight));
    const int columns = Smaller(Smaller(screenWidth, static_cast<int>(screen.dwWidth)),
                                static_cast<int>(texture.dwWidth));
    const DDPIXELFORMAT &format = screen.ddpfPixelFormat;
    const DWORD depth = format.dwRGBBitCount;
    for (int y = 0; y < rows; ++y) {
        // Rows are lPitch bytes apart, which can exceed the width times the pixel size, so each
        // row start is computed from the pitch.
        const uint8_t *from = static_cast<const uint8_t *>(screen.lpSurface) +
                              static_cast<ptrdiff_t>(y) * screen.lPitch;
        uint8_t *to =
            static_cast<uint8_t *>(texture.lpSurface) + static_cast<ptrdiff_t>(y) * texture.lPitch;
        for (int x = 0; x < columns; ++x) {
            int red = 0;
            int green = 0;
            int blue = 0;
            if (depth == 32) {
                const uint8_t *p = from + static_cast<ptrdiff_t>(x) * 4;
                blue = p[0];
                green = p[1];
                red = p[2];
            } else if (depth == 16) {
                uint16_t value;
                memcpy(&value, from + static_cast<ptrdiff_t>(x) * 2, 2);
                const DWORD p = value;
                // Low bits are not filled in: full red reads 248.
                if (format.dwGBitMask == 0x07E0) {
                    // In 5-6-5, red 0xF800 gives 31, then 248; green 0x07E0 gives 63, then 252.
                    red = static_cast<int>(((p & format.dwRBitMask) >> 11) << 3);
                    green = static_cast<int>(((p & format.dwGBitMask) >> 5) * 4);
                } else {
                    // In 5-5-5, red sits one bit lower: 0x7C00 gives 31, then 248. Green has five
                    // bits, so 0x03E0 also gives 248.
                    red = static_cast<int>(((p & format.dwRBitMask) >> 10) << 3);
                    green = static_cast<int>(((p & format.dwGBitMask) >> 5) * 8);
                }
                blue = static_cast<int>((p & format.dwBBitMask) << 3);
            }
            // Other depths copy nothing: the texel is black unless the
            // callback says otherwise.
            if (callback)
                callback(x, y, &red, &green, &blue);
            // Values from the callback wrap instead of clamping: 300 is stored as 44. Alpha is
            // always opaque.
            const uint32_t texel = 0xFF000000u | (static_cast<uint32_t>(red & 0xFF) << 16) |
                                   (static_cast<uint32_t>(green & 0xFF) << 8) |
                                   static_cast<uint32_t>(blue & 0xFF);
            memcpy(to + static_cast<ptrdiff_t>(x) * 4, &texel, 4);
        }
    }

    backBuffer->Unlock(nullptr);
    surface->Unlock(nullptr);
    device->BeginScene();
    return true;
}

bool KGraphicD3D::GrabScreenQuick() {
    return GrabScreen(nullptr);
}

// Expects rows packed without gaps, pixelWidth values each. Arguments refused before FreePicture
// leave the current picture alone; a later failure has already lost it.
bool KGraphicD3D::MakeFromPixels(uint32_t *pixels, int pixelWidth, int pixelHeight,
                                 bool /*trueColour: always 32 bits here*/) {
    if (!pixels || pixelWidth < 1 || pixelHeight < 1 || !directDraw)
        return false;
    const int side = KBlitGeometry::TextureSide(pixelWidth, pixelHeight, 4);
    if (side == 0)
        return false;
    // A picture made again from pixels gives up its old surface.
    FreePicture();

    DDSURFACEDESC2 desc;
    DescribeARGB8888(&desc, side, side);
    if (FAILED(directDraw->CreateSurface(&desc, &surface, nullptr))) {
        surface = nullptr;
        return false;
    }
    DDSURFACEDESC2 info;
    memset(&info, 0, sizeof info);
    info.dwSize = sizeof info;
    info.dwFlags = DDSD_PITCH;
    surface->GetSurfaceDesc(&info);
    DDSURFACEDESC2 locked;
    if (!LockWhole(surface, &locked)) {
        surface->Release();
        surface = nullptr;
        return false;
    }
    // Only the picture's own area is written; texels of the square beyond it are left as created.
    const int rows = Smaller(pixelHeight, static_cast<int>(locked.dwHeight));
    const int columns = Smaller(pixelWidth, static_cast<int>(locked.dwWidth));
    for (int y = 0; y < rows; ++y) {
        const uint32_t *from = pixels + static_cast<size_t>(y) * static_cast<size_t>(pixelWidth);
        uint8_t *to =
            static_cast<uint8_t *>(locked.lpSurface) + static_cast<ptrdiff_t>(y) * locked.lPitch;
        for (int x = 0; x < columns; ++x) {
            // Red lowest in the array, blue lowest in A8R8G8B8: swap bytes 0 and 2.
            const uint32_t v = from[x];
            // For example, 0x80112233 keeps 0x80002200 and swaps 0x33 with 0x11, giving
            // 0x80332211.
            const uint32_t texel = (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
            memcpy(to + static_cast<ptrdiff_t>(x) * 4, &texel, 4);
        }
    }
    surface->Unlock(nullptr);
    // The square's side and the picture's size are stored separately because the picture may fill
    // only part of the texture.
    textureWidth = textureHeight = static_cast<float>(side);
    width = static_cast<float>(pixelWidth);
    height = static_cast<float>(pixelHeight);
    return true;
}

void KGraphicD3D::UpdateFromPixels() {}

// One rectangle serves as source and destination, so screen pixel (x, y) lands on texel (x, y). It
// isn't clipped here; a failed blit returns false.
bool KGraphicD3D::CopyFromScreen(int x, int y, int copyWidth, int copyHeight) {
    if (!surface || !device || !backBuffer)
        return false;
    int right = 0;
    int bottom = 0;
    // An edge past the int range, such as x = 2147483647 with width 1, is refused before the scene
    // is ended.
    if (__builtin_add_overflow(x, copyWidth, &right) ||
        __builtin_add_overflow(y, copyHeight, &bottom)) {
        return false;
    }
    device->EndScene();
    RECT area = {x, y, right, bottom};
    const HRESULT result = surface->Blt(&area, backBuffer, &area, DDBLT_WAIT, nullptr);
    device->BeginScene();
    return result == DD_OK;
}

bool KGraphicD3D::CopyFromScreen256() {
    return CopyFromScreen(0, 0, 256, 256);
}

// Locking with DDLOCK_WAIT holds the caller until the back buffer is no longer busy. No pixel is
// read, so the lock is given straight back.
void KGraphicD3D::FinishRendering() {
    if (!backBuffer)
        return;
    DDSURFACEDESC2 desc;
    memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    backBuffer->GetSurfaceDesc(&desc);
    if (SUCCEEDED(backBuffer->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr)))
        backBuffer->Unlock(nullptr);
}
