// The "/p" road: the "LOGO" bitmap drawn, unscaled from its top-left corner,
// into a child of the host's preview window until that window goes away.
#pragma once

#include <windows.h>

ATOM RegisterPreviewClass(HINSTANCE instance);
LRESULT CALLBACK PreviewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Runs the preview in host; returns at once when host is no window or the
// preview window cannot be made. Always 0.
int RunPreview(HINSTANCE instance, HWND host);
