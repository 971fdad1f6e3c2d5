/*
 * Moves the hold and fade on by one frame and derives both slot weights, which add up to 1, from
 * the fade value.
 */
#include "CrossFade.h"

void AdvanceCrossFade(CrossFade *fade, AppState *app) {
    if (app->framesLeft > 0) {
        app->framesLeft--;
        if (app->framesLeft <= 0) {
            // Mid-fade neither test holds, so a 't' then changes nothing.
            if (fade->value >= 1.0f) {
                fade->value = 1.0f;
                fade->step = -kFadeStep;
            }
            if (fade->value <= 0.0f) {
                fade->value = 0.0f;
                fade->step = kFadeStep;
            }
        }
    }

    fade->value += fade->step;

    // During a hold the value rests at 0 or 1; testing the step keeps framesLeft and pendingLoad
    // from being set again each frame.
    if (fade->step != 0.0f) {
        if (fade->value >= 1.0f) {
            app->framesLeft = kPictureFrames;
            fade->value = 1.0f;
            fade->step = 0.0f;
            app->pendingLoad = 1;
        }
        if (fade->value <= 0.0f) {
            app->framesLeft = kPictureFrames;
            fade->value = 0.0f;
            fade->step = 0.0f;
            app->pendingLoad = 0;
        }
    }

    app->weights[0] = fade->value;
    app->weights[1] = 1.0f - fade->value;
}

float QuoteZoom(float weight) {
    // Linear: weight 0.5 gives 1.05.
    return static_cast<float>(1.0 + 0.1 * (1.0 - static_cast<double>(weight)));
}
