// The preview window: the logo copied unscaled from its top-left corner into
// the window, the quit on close, and a host number that names no window.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <vector>

#include "AppState.h"
#include "Preview.h"

namespace {

// Paints the preview in real windows and compares the screen with a computed pattern. MakeLogo
// fills a bitmap from Pattern, the preview's window procedure draws it, and ReadWindow fetches the
// pixels for comparison with Pattern again. The logo and the preview rectangle travel through the
// global g_app, so they must be set before painting. The tests also share the thread's message
// queue, so each quit message has to be taken out again.
const int kLogoWidth = 152;
const int kLogoHeight = 112;

// Red holds x and green holds y, both below 256 for this logo, so no two pixels share a colour and
// a shift or a scaling shows up as mismatches.
COLORREF Pattern(int x, int y) {
    return RGB(x, y, (x * 7 + y * 3) & 0xff);
}

HBITMAP MakeLogo() {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kLogoWidth;
    // A negative height makes the rows run from the top down, so row y starts at y * kLogoWidth.
    info.bmiHeader.biHeight = -kLogoHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    uint32_t *pixels = static_cast<uint32_t *>(bits);
    for (int y = 0; y < kLogoHeight; y++) {
        for (int x = 0; x < kLogoWidth; x++) {
            COLORREF c = Pattern(x, y);
            // A COLORREF has red in its lowest byte, while a 32-bit DIB pixel has blue there, so
            // the channels are put together anew.
            pixels[y * kLogoWidth + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        }
    }
    return bitmap;
}

// What the window shows, as COLORREFs, rows from the top.
std::vector<COLORREF> ReadWindow(HWND window, int width, int height) {
    HDC dc = GetDC(window);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            // A failed GetPixel returns CLR_INVALID, which the mask turns into white. Pattern
            // never gives white inside the logo, so the failure counts as a mismatch.
            pixels.push_back(GetPixel(dc, x, y) & 0xffffff);
        }
    }
    ReleaseDC(window, dc);
    return pixels;
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

class PreviewPaintTest : public ::testing::TestWithParam<SIZE> {};

TEST_P(PreviewPaintTest, ShowsTheLogoFromItsTopLeftCornerUnscaled) {
    const SIZE size = GetParam();
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA hostClass = {};
    hostClass.lpfnWndProc = HostProc;
    hostClass.hInstance = instance;
    hostClass.lpszClassName = "PreviewTestHost";
    // On the second size the class is already registered and this call fails. The result is
    // ignored because the existing class serves as well.
    RegisterClassA(&hostClass);
    // A popup without a border has a client area as large as the window, so the preview gets
    // exactly the size under test.
    HWND host = CreateWindowExA(0, "PreviewTestHost", "host", WS_POPUP | WS_VISIBLE, 20, 20,
                                size.cx, size.cy, nullptr, nullptr, instance, nullptr);
    ASSERT_NE(host, nullptr);

    g_app = AppState();
    g_app.logoBitmap = MakeLogo();
    GetClientRect(host, &g_app.previewRect);
    RegisterPreviewClass(instance);
    HWND preview = CreateWindowExA(0, "THEPREVIEW", "my preview", WS_CHILD | WS_VISIBLE, 0, 0,
                                   size.cx, size.cy, host, nullptr, instance, nullptr);
    ASSERT_NE(preview, nullptr);
    // Sends WM_PAINT straight to the window procedure, so the logo is drawn before the pixels are
    // read, without a message loop.
    UpdateWindow(preview);

    std::vector<COLORREF> shown = ReadWindow(preview, size.cx, size.cy);
    int mismatches = 0;
    // Only the area shared by window and logo is compared. At 100 x 80 that is the logo's upper
    // left part, which shows it is cropped and not shrunk.
    for (int y = 0; y < size.cy && y < kLogoHeight; y++) {
        for (int x = 0; x < size.cx && x < kLogoWidth; x++) {
            if (shown[y * size.cx + x] != Pattern(x, y)) {
                mismatches++;
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << size.cx << " x " << size.cy;

    // Destroying the host destroys its child window too.
    DestroyWindow(host);
    // Destroying the preview asks the loop to end.
    MSG message;
    bool quit = false;
    // Empties the whole queue and does not stop at WM_QUIT, so nothing is left for a later test.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        quit = quit || message.message == WM_QUIT;
    }
    EXPECT_TRUE(quit);
    DeleteObject(g_app.logoBitmap);
    g_app = AppState();
}

INSTANTIATE_TEST_SUITE_P(HostSizes, PreviewPaintTest,
                         ::testing::Values(SIZE{kLogoWidth, kLogoHeight}, SIZE{100, 80}));

TEST(PreviewTest, CloseAsksTheLoopToEnd) {
    for (UINT closing : {WM_CLOSE, WM_DESTROY}) {
        // Both messages are handled without a window, and each must post a quit of its own with
        // exit code 0.
        EXPECT_EQ(PreviewWindowProc(nullptr, closing, 0, 0), 0);
        MSG message;
        ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
        EXPECT_EQ(message.wParam, 0u);
    }
}

// The time limit shows that RunPreview returns without waiting in a message loop for a window that
// never comes.
TEST(PreviewTest, AHostThatIsNoWindowEndsAtOnce) {
    for (uintptr_t handle : {uintptr_t(0), uintptr_t(12345), uintptr_t(0x7fffffff)}) {
        DWORD start = GetTickCount();
        EXPECT_EQ(RunPreview(GetModuleHandleA(nullptr), reinterpret_cast<HWND>(handle)), 0);
        EXPECT_LT(GetTickCount() - start, 2000u);
    }
}

} // namespace
