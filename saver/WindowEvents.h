// The slideshow's event callback and the exit rules behind it: a pointer
// movement longer than the threshold between two movement events ends the
// saver, a typed 't' starts the next fade, any other typed character ends it.
#pragma once

#include <cstdint>

#include "AppState.h"
#include "KWindowEvent.h"

// The screensaver's KEventCallback; never swallows a message.
bool OnWindowEvent(KWindowEvent *event);

// Records a pointer position; true when the move from the previous one is
// long enough to end the saver. The first position is only recorded.
bool MouseMoveEndsSaver(AppState *app, int32_t x, int32_t y);

// Applies a typed character; true when it ends the saver.
bool CharacterEndsSaver(AppState *app, uint8_t character);
