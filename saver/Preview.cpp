/*
 * Shows a bitmap in a child window of another window and pumps messages until that child goes
 * away. RunPreview puts the host's client rectangle and the bitmap into g_app, and
 * PreviewWindowProc reads both from there at each WM_PAINT. The bitmap is loaded before the
 * message loop starts and deleted after it ends, so the paints that the loop dispatches find it in
 * place.
 */
#include "Preview.h"

#include "AppState.h"
#include "ResourceIds.h"

namespace {
const char kPreviewClass[] = "THEPREVIEW";
}

ATOM RegisterPreviewClass(HINSTANCE instance) {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = PreviewWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_SAVER));
    windowClass.hCursor = nullptr;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kPreviewClass;
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    return RegisterClassA(&windowClass);
}

LRESULT CALLBACK PreviewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC target = BeginPaint(window, &paint);
        HDC source = CreateCompatibleDC(target);
        // A bitmap can be copied from only while it is selected into a memory DC. The DC's own
        // bitmap is kept and put back before DeleteDC, which leaves the logo unselected so that
        // RunPreview can delete it later.
        HGDIOBJ previous = SelectObject(source, g_app.logoBitmap);
        const RECT &rect = g_app.previewRect;
        BitBlt(target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, source,
               0, 0, SRCCOPY);
        SelectObject(source, previous);
        DeleteDC(source);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY:
    case WM_CLOSE:
    case WM_QUIT:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

int RunPreview(HINSTANCE instance, HWND host) {
    // A number that names no window would leave the loop below waiting on a
    // queue where nothing ever arrives.
    if (!IsWindow(host)) {
        return 0;
    }
    // A client rectangle has its left and top at 0, so the same numbers serve as the child's place
    // inside the host and as the area to paint inside the child.
    GetClientRect(host, &g_app.previewRect);
    RegisterPreviewClass(instance);
    const RECT &rect = g_app.previewRect;
    HWND preview = CreateWindowExA(0, kPreviewClass, "my preview", WS_CHILD | WS_VISIBLE, rect.left,
                                   rect.top, rect.right - rect.left, rect.bottom - rect.top, host,
                                   nullptr, instance, nullptr);
    if (!preview) {
        return 0;
    }
    ShowWindow(preview, SW_SHOW);
    g_app.logoBitmap =
        static_cast<HBITMAP>(LoadImageA(instance, "LOGO", IMAGE_BITMAP, 0, 0, LR_DEFAULTSIZE));

    // Ends on WM_QUIT (0) and on the error (-1) that retrieval reports once
    // the preview window is gone.
    MSG message;
    while (GetMessageA(&message, preview, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }

    DeleteObject(g_app.logoBitmap);
    g_app.logoBitmap = nullptr;
    return 0;
}
