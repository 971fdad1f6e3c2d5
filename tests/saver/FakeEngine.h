// Stand-ins for the engine's window and picture that record what the
// slideshow asks of them, so a frame can be checked without a screen.
#pragma once

#include <string>
#include <vector>

#include "KRenderWindow.h"
#include "NullGraphic.h"

// Records what drawing code does to a picture and a window, so that a test can run a frame and
// then compare lists of calls. FakeGraphic keeps the arguments of each blit, while FakeWindow
// keeps the order of its view, clear and flip calls and counts creations and terminations. The
// other overrides do nothing or give fixed answers. Both can report their own destruction through
// a flag that the test owns.
struct BlitCall {
    float sx1, sy1, sx2, sy2;
    int dx, dy;
    float angle, zoom, alpha;
};

class FakeGraphic : public NullGraphic {
public:
    FakeGraphic(float width, float height, bool *destroyed = nullptr)
        : width_(width), height_(height), destroyed_(destroyed) {}
    // The flag must outlive the picture, since it is written during destruction. A test can read
    // it afterwards to see whether the owner deleted the picture; with the default null nothing is
    // reported.
    ~FakeGraphic() override {
        if (destroyed_) {
            *destroyed_ = true;
        }
    }

    std::vector<BlitCall> blits;

    float GetWidth() override { return width_; }
    float GetHeight() override { return height_; }
    // The two bools and the last two floats are dropped, so a test cannot notice a change in them.
    void BlitAlphaRotoZoom(float sx1, float sy1, float sx2, float sy2, int16_t dx, int16_t dy,
                           float angle, float zoom, float alpha, bool, bool, float,
                           float) override {
        blits.push_back({sx1, sy1, sx2, sy2, dx, dy, angle, zoom, alpha});
    }

private:
    float width_;
    float height_;
    bool *destroyed_;
};

struct ViewCall {
    float zoom;
    bool clear;
};

class FakeWindow : public KRenderWindow {
public:
    // Passing false makes Create fail, which lets a test follow the path where no window can be
    // opened.
    explicit FakeWindow(bool createWorks = true, bool *destroyed = nullptr)
        : createWorks_(createWorks), destroyed_(destroyed) {}
    ~FakeWindow() override {
        if (destroyed_) {
            *destroyed_ = true;
        }
    }

    // One word per call, in order: "clear", "view", "reset", "flip".
    std::vector<std::string> calls;
    // Grows together with the "view" words in calls, so the n-th entry here belongs to the n-th
    // "view" there.
    std::vector<ViewCall> views;
    int terminateCount = 0;
    int createCount = 0;

    void ResetView() override { calls.push_back("reset"); }
    // Only zoom and clear are kept; the first three floats go unrecorded.
    void SetView(float, float, float, float zoom, bool clear) override {
        calls.push_back("view");
        views.push_back({zoom, clear});
    }
    void SetClearColor(float r, float g, float b, float a) override {
        // Only opaque black is recorded as "clear". Another colour leaves "clear?", which makes a
        // comparison with the expected words fail without a separate check.
        calls.push_back(r == 0 && g == 0 && b == 0 && a == 1 ? "clear" : "clear?");
    }
    bool Create(int16_t, int16_t, int16_t, bool, const char *) override {
        createCount++;
        return createWorks_;
    }
    void SetParentWindow(HWND) override {}
    void Terminate() override { terminateCount++; }
    bool SetFullscreen(bool) override { return false; }
    bool HasFocus() override { return true; }
    void SetTitle(const char *) override {}
    // The plain word stands for exactly one pair of arguments, waitWhileInactive false and
    // resetView true; other pairs leave "flip?".
    void FlipFrame(bool waitWhileInactive, bool resetView) override {
        calls.push_back(!waitWhileInactive && resetView ? "flip" : "flip?");
    }
    void ProcessEvents() override {}
    // Becomes true after the first Terminate and stays so. SetQuitRequested has no effect on it.
    bool IsQuitRequested() override { return terminateCount > 0; }
    bool SetQuitRequested(bool) override { return false; }
    HWND GetWindowHandle() override { return nullptr; }
    void SetMaxFrameRate(int) override {}
    bool ApplyTextureRectangle() override { return false; }
    bool IsHardwareAccelerated() override { return false; }
    void SetTextureRectangle(bool) override {}
    void SetBrightness(float) override {}
    int GetWidth() override { return 800; }
    int GetHeight() override { return 600; }
    void RestoreWindow() override {}
    void MinimizeWindow() override {}
    void SetSoftwareCursor(bool) override {}
    bool SaveScreen(const char *, int, int, int) override { return false; }
    void SetClipRect(int, int, int, int) override {}
    void SetMessageHook(KMessageHook) override {}
    void SetEventCallback(KEventCallback) override {}
    void ForEachDisplayMode(KDisplayModeCallback) override {}
    void SetVisible(bool) override {}
    bool IsVisible() override { return true; }

private:
    bool createWorks_;
    bool *destroyed_;
};
