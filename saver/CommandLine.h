// The three roads the screensaver host can start the program on.
#pragma once

#include <windows.h>

enum SaverRoad {
    kRoadSlideshow,
    kRoadSettings, // "/c"
    kRoadPreview,  // "/p <window handle>"
};

// "/c" is looked for first, then "/p", both case-sensitive anywhere in the
// line; a null line runs the slideshow.
SaverRoad ChooseRoad(const char *commandLine);

// The preview host: the decimal number from the line's third character on.
HWND PreviewHost(const char *commandLine);
