// Stands in for the screensaver host's preview: makes a window whose client
// area has the given size, starts the saver with "/p <its handle>", waits for
// the saver's preview window inside it, reads the screen over the client area
// and compares it with the saver's own "LOGO" bitmap, then destroys the host
// window and waits for the saver to end.
//
//   PreviewHost SAVER WIDTH HEIGHT
//
// Prints key=value lines; exits 0 when the logo was drawn exactly (the part of
// it that fits) and the saver ended with 0 once the host window was gone.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

void Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void PumpFor(DWORD milliseconds) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds) {
        Pump();
        Sleep(10);
    }
}

// Top-down 32-bit pixels of a bitmap.
std::vector<uint32_t> Pixels(HDC dc, HBITMAP bitmap, int width, int height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
    return pixels;
}

std::vector<uint32_t> ReadScreen(int x, int y, int width, int height) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, x, y, SRCCOPY);
    SelectObject(memory, old);
    std::vector<uint32_t> pixels = Pixels(memory, bitmap, width, height);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

int Difference(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int d = abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff));
        worst = d > worst ? d : worst;
    }
    return worst;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: PreviewHost SAVER WIDTH HEIGHT\n");
        return 2;
    }
    const char *saver = argv[1];
    int width = atoi(argv[2]);
    int height = atoi(argv[3]);

    HMODULE saverModule = LoadLibraryExA(saver, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HBITMAP logo = saverModule ? static_cast<HBITMAP>(LoadImageA(saverModule, "LOGO", IMAGE_BITMAP,
                                                                 0, 0, LR_CREATEDIBSECTION))
                               : nullptr;
    if (!logo) {
        printf("logo_loaded=0\n");
        return 1;
    }
    BITMAP logoInfo;
    GetObjectA(logo, sizeof(logoInfo), &logoInfo);
    printf("logo_size=%dx%d\nlogo_bits=%d\n", static_cast<int>(logoInfo.bmWidth),
           static_cast<int>(logoInfo.bmHeight), static_cast<int>(logoInfo.bmBitsPixel));
    HDC screen = GetDC(nullptr);
    std::vector<uint32_t> logoPixels = Pixels(screen, logo, logoInfo.bmWidth, logoInfo.bmHeight);
    ReleaseDC(nullptr, screen);

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = HostProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = "PreviewHostWindow";
    RegisterClassA(&windowClass);
    HWND host =
        CreateWindowExA(WS_EX_TOPMOST, "PreviewHostWindow", "preview host", WS_POPUP | WS_VISIBLE,
                        60, 60, width, height, nullptr, nullptr, windowClass.hInstance, nullptr);
    ShowWindow(host, SW_SHOW);
    PumpFor(300);

    char commandLine[512];
    snprintf(commandLine, sizeof(commandLine), "\"%s\" /p %lu", saver,
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(host)));
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(saver, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        printf("started=0\n");
        return 1;
    }
    printf("started=1\n");

    HWND preview = nullptr;
    for (DWORD start = GetTickCount(); !preview && GetTickCount() - start < 15000;) {
        PumpFor(50);
        preview = FindWindowExA(host, nullptr, "THEPREVIEW", nullptr);
    }
    printf("preview_window=%d\n", preview ? 1 : 0);

    POINT origin = {0, 0};
    ClientToScreen(host, &origin);
    int compareWidth = width < logoInfo.bmWidth ? width : logoInfo.bmWidth;
    int compareHeight = height < logoInfo.bmHeight ? height : logoInfo.bmHeight;
    int mismatches = -1;
    for (DWORD start = GetTickCount(); preview && GetTickCount() - start < 10000;) {
        PumpFor(200);
        std::vector<uint32_t> shown = ReadScreen(origin.x, origin.y, width, height);
        mismatches = 0;
        for (int y = 0; y < compareHeight; y++) {
            for (int x = 0; x < compareWidth; x++) {
                if (Difference(shown[static_cast<size_t>(y) * width + x],
                               logoPixels[static_cast<size_t>(y) * logoInfo.bmWidth + x]) > 8) {
                    mismatches++;
                }
            }
        }
        if (mismatches == 0) {
            break;
        }
    }
    printf("compared=%dx%d\nmismatches=%d\n", compareWidth, compareHeight, mismatches);

    // The host goes; its child goes with it, and the saver must end.
    DestroyWindow(host);
    DWORD waited = WAIT_TIMEOUT;
    for (DWORD start = GetTickCount(); waited == WAIT_TIMEOUT && GetTickCount() - start < 15000;) {
        Pump();
        waited = WaitForSingleObject(process.hProcess, 50);
    }
    DWORD exitCode = STILL_ACTIVE;
    GetExitCodeProcess(process.hProcess, &exitCode);
    if (waited == WAIT_TIMEOUT) {
        TerminateProcess(process.hProcess, 99);
        printf("saver_ended=0\n");
    } else {
        printf("saver_ended=1\nsaver_exit=%lu\n", static_cast<unsigned long>(exitCode));
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    bool ok = preview && mismatches == 0 && waited != WAIT_TIMEOUT && exitCode == 0;
    printf("result=%s\n", ok ? "ok" : "fail");
    return ok ? 0 : 1;
}
