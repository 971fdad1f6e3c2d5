// The screensaver's process-wide record and its fixed layout and timing
// constants. Everything is counted in frames on an 800 x 600 screen.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "QuoteEntry.h"

class KFontRenderer;
class KGraphic;
class KRenderWindow;

const int kScreenWidth = 800;
const int kScreenHeight = 600;
const int kScreenBits = 32;
const int kPictureFrames = 7200;
const float kFadeStep = 0.05f;
const int kMouseMoveThreshold = 50;

// Slot value of AppState::pendingLoad meaning "nothing to load".
const int kNoPendingLoad = 2;

extern const char kWindowTitle[];
// The product's web address drawn on the bottom line of the slideshow.
extern const char kSlideshowAddress[];

struct AppState {
    std::vector<QuoteEntry> quotes;
    std::vector<int32_t> pictureNumbers;
    int32_t quoteBoxLeft[2] = {0, 0};
    int32_t quoteBoxTop[2] = {0, 0};
    int32_t quoteBoxRight[2] = {0, 0};
    KRenderWindow *window = nullptr;
    KGraphic *pictures[2] = {nullptr, nullptr};
    KFontRenderer *text = nullptr;
    KGraphic *atlas = nullptr;
    float weights[2] = {1.0f, 0.0f};
    int32_t quoteIndex[2] = {0, 0};
    int32_t nextPicture = 0;
    int32_t pictureCount = 0;
    int32_t nextQuote = 0;
    int32_t framesLeft = kPictureFrames;
    int32_t pendingLoad = kNoPendingLoad;
    RECT previewRect = {0, 0, 0, 0};
    HBITMAP logoBitmap = nullptr;
    int32_t lastMouseX = -1;
    int32_t lastMouseY = -1;
};

extern AppState g_app;
