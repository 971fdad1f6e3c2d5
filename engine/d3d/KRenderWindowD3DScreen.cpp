// Direct3D window: the screen save, read through the back buffer's device
// context, and the display-mode walk.
#include "KRenderWindowD3D.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "KBlitGeometry.h"
#include "KDesktop.h"
#include "KGraphicD3D.h"
#include "KScreenshot.h"

namespace {

KDisplayMode g_d3dDisplayMode;

} // namespace

bool KRenderWindowD3D::SaveScreen(const char *path, int format, int width, int height) {
    // Without a device there is no back buffer to read.
    if (!device || !backBuffer)
        return false;
    const bool thumbnail = width > 0 && height > 0;
    if (!thumbnail) {
        width = this->width;
        height = this->height;
    }
    // The size may be the caller's: one the kit could not save is refused
    // before anything is grabbed or drawn.
    size_t bytes = 0;
    uint32_t *pixels = nullptr;
    if (KBlitGeometry::PictureBytes(width, height, &bytes)) {
        pixels = new (std::nothrow) uint32_t[bytes / 4]();
    }
    if (!pixels)
        return false;
    device->EndScene();

    // The grab ends the scene itself and opens the next one; the thumbnail
    // and the read happen inside that one.
    KGraphicD3D *grab = new KGraphicD3D();
    grab->GrabScreen(nullptr);
    if (thumbnail) {
        grab->BlitStretch(0.0f, 0.0f, this->width, this->height, 0.0f, 0.0f, width, height, 1.0f,
                          0.0f, false, false, 0.0f, 0.0f);
    }
    delete grab;

    // Rows go bottom-up, red in bits 16 to 23, alpha 0: the kit's own order,
    // so the saved picture stands upright.
    HDC dc = nullptr;
    if (backBuffer->GetDC(&dc) == DD_OK && dc) {
        for (int y = 0; y < height; y++) {
            uint32_t *row = pixels + static_cast<size_t>(height - 1 - y) * width;
            for (int x = 0; x < width; x++) {
                const COLORREF colour = GetPixel(dc, x, y);
                row[x] = (static_cast<uint32_t>(GetRValue(colour)) << 16) |
                         (static_cast<uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
            }
        }
        backBuffer->ReleaseDC(dc);
    }

    // An unknown format or a failing save is not reported.
    KScreenshot::SaveBgra(path, format, reinterpret_cast<const uint8_t *>(pixels), width, height);
    delete[] pixels;

    device->BeginScene();
    return true;
}

void KRenderWindowD3D::ForEachDisplayMode(KDisplayModeCallback callback) {
    if (!callback)
        return;
    for (DWORD i = 0;; i++) {
        DEVMODEA mode;
        KDesktop::ClearDisplaySettings(&mode);
        if (!EnumDisplaySettingsA(nullptr, i, &mode))
            return;
        g_d3dDisplayMode.width = mode.dmPelsWidth;
        g_d3dDisplayMode.height = mode.dmPelsHeight;
        g_d3dDisplayMode.bitsPerPixel = mode.dmBitsPerPel;
        g_d3dDisplayMode.frequency = mode.dmDisplayFrequency;
        if (!callback(&g_d3dDisplayMode))
            return;
    }
}
