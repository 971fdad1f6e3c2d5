// The full-screen slideshow: start-up, the frame loop and the teardown,
// written against the engine's abstract window and picture interfaces.
#pragma once

#include "AppState.h"
#include "CrossFade.h"

class KRenderWindow;

// Creates the window for the stored renderer choice and runs the slideshow
// in it. Always 0.
int RunSlideshow();

// Runs the slideshow in a window object that is not created yet, taking
// ownership of it. When the window cannot be created the slideshow ends at
// once, cleanly. Always 0.
int RunSlideshowIn(KRenderWindow *window);

// Each picture slot with a weight above 0, centred, the weight as alpha.
void DrawPictures(AppState *app);

// Each slot's quotation, shadow first, zoomed from 1.1 down to 1.0 as its
// weight rises; nothing while there are no quotations.
void DrawQuotations(AppState *app);

// One whole frame: clear, advance the fade, pictures, quotations, the web
// address, then present.
void DrawFrame(AppState *app, CrossFade *fade);
