#include "WindowEvents.h"

#include "KRenderWindow.h"
#include "KUserInput.h"

bool MouseMoveEndsSaver(AppState *app, int32_t x, int32_t y) {
    if (app->lastMouseX == -1 && app->lastMouseY == -1) {
        app->lastMouseX = x;
        app->lastMouseY = y;
        return false;
    }
    // 64-bit, so a jump across the whole 16-bit range cannot wrap to a small
    // (or negative) distance.
    int64_t dx = static_cast<int64_t>(x) - app->lastMouseX;
    int64_t dy = static_cast<int64_t>(y) - app->lastMouseY;
    app->lastMouseX = x;
    app->lastMouseY = y;
    return dx * dx + dy * dy > kMouseMoveThreshold;
}

bool CharacterEndsSaver(AppState *app, uint8_t character) {
    if (character == 't') {
        // The next frame's countdown reaches 0 and starts a fade, unless one
        // is already running.
        app->framesLeft = 1;
        return false;
    }
    return true;
}

bool OnWindowEvent(KWindowEvent *event) {
    bool end = false;
    switch (event->type) {
    case K_EVENT_MOUSEMOVE:
        // The live pointer position, not the event's copy of it.
        end = MouseMoveEndsSaver(&g_app, KUserInput::GetMouseX(), KUserInput::GetMouseY());
        break;
    case K_EVENT_CHAR:
        end = CharacterEndsSaver(&g_app, event->character);
        break;
    default:
        break;
    }
    if (end && g_app.window) {
        g_app.window->Terminate();
    }
    return true;
}
