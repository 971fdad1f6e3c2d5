// The record a window procedure hands to the application's event callback,
// and the callback types of the window interface.
#pragma once

#include <windows.h>

#include <cstdint>

enum KWindowEventType {
    K_EVENT_NONE = 0,
    K_EVENT_MOUSEMOVE = 1,
    K_EVENT_MOUSEUP = 2,
    K_EVENT_MOUSEDOWN = 3,
    K_EVENT_CHAR = 5,
    K_EVENT_KEYDOWN = 6,
    K_EVENT_KEYUP = 7,
    K_EVENT_DOUBLECLICK = 8,
    K_EVENT_MOUSEWHEEL = 11,
    K_EVENT_CONTEXTMENU = 12,
};

// Built afresh for every message; lives only for the duration of the callback.
struct KWindowEvent {
    int32_t type;
    int32_t mouseX; // pointer position when the message is handled, client pixels
    int32_t mouseY;
    int32_t button; // 1 left, 2 right, 3 middle
    int16_t wheelDelta;
    uint8_t character; // typed character, scan code (key down) or virtual key (key up)
    int32_t virtualKey;
    uint32_t message;
    int32_t keyCode;
    int32_t lParam;
};

// Both return true to let the message go on; false makes the window procedure
// return 0 with no further handling.
typedef bool (*KMessageHook)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
typedef bool (*KEventCallback)(KWindowEvent *event);

struct KDisplayMode {
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
    int32_t frequency;
};

// Returning false stops the display-mode enumeration.
typedef bool (*KDisplayModeCallback)(KDisplayMode *mode);
