/*
 * Defines the text constants and the one shared g_app record.
 */
#include "AppState.h"

const char kWindowTitle[] = "Ambergate.";
const char kSlideshowAddress[] = "www.wendmere.example";

AppState g_app;
