// The renderer-independent part of both window procedures: the message hook,
// then the event record and the event callback. Each renderer's window
// procedure calls Filter first and returns 0 when it answers false.
#pragma once

#include <windows.h>

#include "KWindowEvent.h"

class KWindowEventFilter {
public:
    // Fills the record for one message (mouse position from KUserInput).
    static void BuildEvent(UINT message, WPARAM wParam, LPARAM lParam, KWindowEvent *event);
    // Runs the hook and the callback (either may be null). False when one of
    // them stopped the message.
    static bool Filter(HWND window, UINT message, WPARAM wParam, LPARAM lParam, KMessageHook hook,
                       KEventCallback callback);
};
