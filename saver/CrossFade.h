// The slideshow's frame clock: the countdown of a hold, the fade between the
// two picture slots and the slot weights, advanced once per frame. It touches
// no window, so every frame of the timeline can be checked on its own.
#pragma once

#include "AppState.h"

struct CrossFade {
    float value = 0.0f; // 0 shows slot 1 alone, 1 shows slot 0 alone
    float step = 0.0f;  // +kFadeStep, -kFadeStep or 0 while holding
};

// Counts the hold down, starts or ends a fade, and sets app.weights; marks in
// app.pendingLoad the slot that a fade has just freed.
void AdvanceCrossFade(CrossFade *fade, AppState *app);

// View zoom for a quotation of the given weight: 1.1 invisible, 1.0 visible.
float QuoteZoom(float weight);
