// Stands in for the screensaver host's preview: makes a window whose client
// area has the given size, starts the saver with "/p <its handle>", waits for
// the saver's preview window inside it and checks its place, reads the
// saver's "LOGO" bitmap from its resources, then destroys the host window and
// waits for the saver to end.
//
//   PreviewHost SAVER WIDTH HEIGHT
//
// Wine does not show what one process draws into a child of another
// process's window, so what the preview paints is checked in-process by the
// unit tests; here the cross-process road.
//
// Prints key=value lines; exits 0 when the preview filled the client area
// under the title "my preview", the logo is 152 x 112 at 24 bits, and the saver ended with 0 once
// the host window was gone, by asking to end (WatchedProcess.h: a saver that
// Wine ended by a signal reads as a clean end from its exit code alone).
#include "WatchedProcess.h"

#include <string>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

void PumpFor(DWORD milliseconds) {
    DWORD start = GetTickCount();
    do {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(10);
    } while (GetTickCount() - start < milliseconds);
}

} // namespace

// The ANSI arguments as the wide strings WatchedProcess starts programs by.
static std::wstring Widen(const char *text) {
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
    wide.resize(length - 1);
    return wide;
}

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
    BITMAP logoInfo = {};
    if (logo) {
        GetObjectA(logo, sizeof(logoInfo), &logoInfo);
    }
    printf("logo_size=%dx%d\nlogo_bits=%d\n", static_cast<int>(logoInfo.bmWidth),
           static_cast<int>(logoInfo.bmHeight), static_cast<int>(logoInfo.bmBitsPixel));

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = HostProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = "PreviewHostWindow";
    RegisterClassA(&windowClass);
    HWND host =
        CreateWindowExA(0, "PreviewHostWindow", "preview host", WS_POPUP | WS_VISIBLE, 60, 60,
                        width, height, nullptr, nullptr, windowClass.hInstance, nullptr);
    PumpFor(0);

    char commandLine[512];
    snprintf(commandLine, sizeof(commandLine), "\"%s\" /p %lu", saver,
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(host)));
    WatchedProcess process("PreviewHost");
    if (!process.Start(Widen(saver), Widen(commandLine))) {
        printf("started=0\n");
        return 1;
    }
    printf("started=1\n");

    // Read until the preview is in place with its title, for 15 s at most:
    // what was read last is what is reported.
    HWND preview = nullptr;
    RECT client = {};
    RECT placed = {};
    char title[64] = "";
    LONG style = 0;
    bool fills = false;
    bool titled = false;
    for (DWORD start = GetTickCount(); !(fills && titled) && GetTickCount() - start < 15000;) {
        PumpFor(50);
        preview = FindWindowExA(host, nullptr, "THEPREVIEW", nullptr);
        if (!preview)
            continue;
        GetClientRect(host, &client);
        GetWindowRect(preview, &placed);
        MapWindowPoints(nullptr, host, reinterpret_cast<POINT *>(&placed), 2);
        GetWindowTextA(preview, title, sizeof(title));
        style = GetWindowLongA(preview, GWL_STYLE);
        fills = EqualRect(&client, &placed) && IsWindowVisible(preview);
        titled = strcmp(title, "my preview") == 0;
    }
    printf("preview_window=%d\npreview_fills_host=%d\npreview_child=%d\npreview_title=%s\n",
           preview ? 1 : 0, fills ? 1 : 0, (style & WS_CHILD) ? 1 : 0, title);

    // The host goes; its child goes with it, and the saver must end.
    DestroyWindow(host);
    DWORD waited = WAIT_TIMEOUT;
    for (DWORD start = GetTickCount(); waited == WAIT_TIMEOUT && GetTickCount() - start < 15000;) {
        PumpFor(0);
        waited = WaitForSingleObject(process.Ended(), 50);
    }
    int exitCode = -1;
    if (waited == WAIT_TIMEOUT) {
        TerminateProcess(process.Process(), 99);
        printf("saver_ended=0\n");
    } else {
        exitCode = process.Result();
        printf("saver_ended=1\nsaver_exit=%d\n", exitCode);
    }
    bool ok = fills && titled && logoInfo.bmWidth == 152 && logoInfo.bmHeight == 112 &&
              logoInfo.bmBitsPixel == 24 && waited != WAIT_TIMEOUT && exitCode == 0;
    printf("result=%s\n", ok ? "ok" : "fail");
    return ok ? 0 : 1;
}
