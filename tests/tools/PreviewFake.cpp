// Stands in for the saver on the preview road, for the check that the
// preview host tells a crashed saver from one that ended cleanly: with
// "/p <window>" it makes its preview child ("THEPREVIEW", titled "my
// preview") over the window's client area and, once the window is gone,
// ends with 0; with PREVIEW_FAKE_END=broken-stack it breaks its stack
// instead, which Wine ends by SIGSEGV.
//
//   PreviewFake /p WINDOW
#include "BreakStack.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

HWND g_host = nullptr;

LRESULT CALLBACK PreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        if (!IsWindow(g_host))
            DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3 || std::strcmp(argv[1], "/p") != 0) {
        std::fprintf(stderr, "usage: PreviewFake /p WINDOW\n");
        return 2;
    }
    g_host = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(argv[2], nullptr, 10)));
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = PreviewProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "THEPREVIEW";
    RegisterClassA(&windowClass);
    RECT client = {};
    GetClientRect(g_host, &client);
    HWND preview =
        CreateWindowExA(0, "THEPREVIEW", "my preview", WS_CHILD | WS_VISIBLE, 0, 0, client.right,
                        client.bottom, g_host, nullptr, windowClass.hInstance, nullptr);
    if (preview == nullptr) {
        std::fprintf(stderr, "PreviewFake: no preview window (%lu)\n",
                     static_cast<unsigned long>(GetLastError()));
        return 3;
    }
    SetTimer(preview, 1, 50, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    const char *end = std::getenv("PREVIEW_FAKE_END");
    if (end != nullptr && std::strcmp(end, "broken-stack") == 0) {
        std::printf("PreviewFake: breaking the stack\n");
        BreakStack();
    }
    return 0;
}
