// KImage: drawing into a Windows device context, the kit's only platform
// call. The pixel store already is a bottom-up 32-bit DIB, so it goes to the
// device in one SetDIBitsToDevice; alpha is not blended.
#include <cstring>

#include "KImage.h"

bool KImage::Draw(HDC dc) const {
    if (!dc || !bits_)
        return false;
    BITMAPINFO info;
    memset(&info, 0, sizeof(info));
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = height_; // positive: rows from the bottom
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    int lines =
        SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(width_), static_cast<DWORD>(height_), 0, 0,
                          0, static_cast<UINT>(height_), bits_, &info, DIB_RGB_COLORS);
    return lines > 0;
}
