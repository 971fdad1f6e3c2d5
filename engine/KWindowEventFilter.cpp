// The part of the window procedure both renderers share: the raw message
// hook, then the event record and the event callback.
#include "KWindowEventFilter.h"

#include <cstring>

#include "KKeyCode.h"
#include "KUserInput.h"

namespace {

// The button numbers are 1 left, 2 right and 3 middle; a move passes 0, so its record names no
// button.
void SetMouse(KWindowEvent *event, int32_t type, int32_t button) {
    event->type = type;
    event->button = button;
}

void SetKey(KWindowEvent *event, int32_t type, WPARAM wParam) {
    event->type = type;
    event->virtualKey = (int32_t)wParam;
    event->keyCode = KUserInput::KeyFromVirtualKey((int)wParam);
}

} // namespace

void KWindowEventFilter::BuildEvent(UINT message, WPARAM wParam, LPARAM lParam,
                                    KWindowEvent *event) {
    // Clearing first means fields a message doesn't set read as zero, such as wheelDelta on a key
    // press.
    memset(event, 0, sizeof(*event));
    event->type = K_EVENT_NONE;
    // Only the two key messages replace this value, through SetKey.
    event->keyCode = K_VK_NONE;
    event->message = message;
    event->lParam = (int32_t)lParam;
    // Where the pointer is now, not where the message says it was.
    event->mouseX = KUserInput::GetMouseX();
    event->mouseY = KUserInput::GetMouseY();

    switch (message) {
    case WM_MOUSEMOVE:
        SetMouse(event, K_EVENT_MOUSEMOVE, 0);
        break;
    case WM_LBUTTONUP:
        SetMouse(event, K_EVENT_MOUSEUP, 1);
        break;
    case WM_RBUTTONUP:
        SetMouse(event, K_EVENT_MOUSEUP, 2);
        break;
    case WM_MBUTTONUP:
        SetMouse(event, K_EVENT_MOUSEUP, 3);
        break;
    case WM_LBUTTONDOWN:
        SetMouse(event, K_EVENT_MOUSEDOWN, 1);
        break;
    case WM_RBUTTONDOWN:
        SetMouse(event, K_EVENT_MOUSEDOWN, 2);
        break;
    case WM_MBUTTONDOWN:
        SetMouse(event, K_EVENT_MOUSEDOWN, 3);
        break;
    case WM_LBUTTONDBLCLK:
        SetMouse(event, K_EVENT_DOUBLECLICK, 1);
        break;
    case WM_RBUTTONDBLCLK:
        SetMouse(event, K_EVENT_DOUBLECLICK, 2);
        break;
    case WM_CHAR:
        event->type = K_EVENT_CHAR;
        // Only the low byte is kept: 0x0141 would arrive as 0x41.
        event->character = (uint8_t)(wParam & 0xFF);
        break;
    case WM_KEYDOWN:
        SetKey(event, K_EVENT_KEYDOWN, wParam);
        // Bits 16 to 23 of lParam: 0x001E0001 gives 0x1E.
        event->character = (uint8_t)((lParam >> 16) & 0xFF); // the scan code
        break;
    case WM_KEYUP:
        SetKey(event, K_EVENT_KEYUP, wParam);
        event->character = (uint8_t)(wParam & 0xFF);
        break;
    case WM_MOUSEWHEEL:
        event->type = K_EVENT_MOUSEWHEEL;
        // The cast to a signed type keeps the direction: a high word of 0xFF88 becomes -120.
        event->wheelDelta = (int16_t)HIWORD(wParam);
        break;
    case WM_CONTEXTMENU:
        event->type = K_EVENT_CONTEXTMENU;
        break;
    // Other messages still reach the callback, as K_EVENT_NONE with the raw message number and
    // lParam.
    default:
        break;
    }
}

bool KWindowEventFilter::Filter(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                KMessageHook hook, KEventCallback callback) {
    // The hook goes first: when it refuses a message, no record is built and the callback doesn't
    // see it.
    if (hook && !hook(window, message, wParam, lParam))
        return false;
    if (callback) {
        KWindowEvent event;
        BuildEvent(message, wParam, lParam, &event);
        // The delta is handed to KUserInput before the callback runs, and stays handed over even
        // if the callback then stops the message. Without a callback it isn't passed on at all.
        if (message == WM_MOUSEWHEEL)
            KUserInput::SetWheelDelta(event.wheelDelta);
        if (!callback(&event))
            return false;
    }
    return true;
}
