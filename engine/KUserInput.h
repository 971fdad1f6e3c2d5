// One view of the keyboard and the mouse: engine key codes over Windows
// virtual keys, the pointer in client coordinates of the window created last,
// the pointer's visibility, and a software cursor drawn as a picture.
#pragma once

#include <windows.h>

#include <cstdint>

#include "KKeyCode.h"

class KGraphic;

struct KKeyEntry {
    int32_t code;
    uint16_t virtualKey;
};

// Entry i has code i; the last is {K_VK_NONE, 9999}, no key.
extern KKeyEntry g_keyTable[K_KEY_TABLE_SIZE];

// The software cursor's arrow, 16 x 16 pixels in the layout MakeFromPixels
// takes, its tip at the top-left pixel.
const int K_CURSOR_SIZE = 16;
extern const uint32_t kCursorImage[K_CURSOR_SIZE * K_CURSOR_SIZE];

extern HWND g_inputWindow;
extern int16_t g_wheelDelta;
extern KGraphic *g_softwareCursor;

class KUserInput {
public:
    // Makes window the input window and clears the keyboard state.
    static void Init(HWND window);
    // The key is down now; false for a code outside the table.
    static bool IsKeyDown(int keyCode);
    // Polls until the key is up, handling no messages.
    static void WaitKeyReleased(int keyCode);
    // The key code of a virtual key; K_VK_NONE when the table has none.
    static int KeyFromVirtualKey(int virtualKey);
    // The pointer in client coordinates of the input window.
    static int16_t GetMouseX();
    static int16_t GetMouseY();
    static void SetWheelDelta(int16_t delta);
    // Leave the pointer visible (hidden) whatever the display count was.
    static void ShowPointer();
    static void HidePointer();
    // Draws the arrow with its tip at the pointer, making its picture first.
    static void DrawSoftwareCursor();
    // Deletes the arrow's picture; the next draw makes it again.
    static void FreeSoftwareCursor();
};
