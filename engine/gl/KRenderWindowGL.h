// KRenderWindowGL: the window over OpenGL 1.1 and WGL. One platform window of
// the class "Tarn windowTitle" with a double-buffered pixel format and a
// rendering context made current on the creating thread; a 2D orthographic
// view in window pixels; SwapBuffers with the swap-interval extension when the
// driver offers it; a one-message-per-frame pump; and the Shift+Print Screen /
// Shift+F12 screenshot. Creation, display modes and the context live in
// KRenderWindowGL.cpp; view, frames, the window procedure and screenshots in
// KRenderWindowGLFrame.cpp.
//
// Left out: rectangle textures (the flag is kept and handed on, nothing uses
// it), multisampling, and any display other than the primary one.
#pragma once

#include <windows.h>

#include <cstdint>

#include "KRenderWindow.h"

typedef BOOL(WINAPI *KSwapIntervalProc)(int interval);

// The driver's wglSwapIntervalEXT; null until a Create finds the extension.
extern KSwapIntervalProc g_swapIntervalProc;
// The record ForEachDisplayMode fills for every mode.
extern KDisplayMode g_glDisplayMode;
// KClock reading at the end of the last flip of any OpenGL window.
extern uint32_t g_glLastFlipTime;
// Number of the last hot-key screenshot ("screenshot%d.tga").
extern int g_glScreenshotCounter;

class KRenderWindowGL : public KRenderWindow {
public:
    KRenderWindowGL();
    explicit KRenderWindowGL(bool depthBuffer);

    void ResetView() override;
    void SetView(float offsetX, float offsetY, float angle, float zoom, bool clear) override;
    void SetClearColor(float r, float g, float b, float a) override;
    ~KRenderWindowGL() override;
    bool Create(int16_t width, int16_t height, int16_t bitsPerPixel, bool windowed,
                const char *title) override;
    void SetParentWindow(HWND parent) override;
    void Terminate() override;
    bool SetFullscreen(bool fullscreen) override;
    bool HasFocus() override;
    void SetTitle(const char *title) override;
    void FlipFrame(bool waitWhileInactive, bool resetView) override;
    void ProcessEvents() override;
    bool IsQuitRequested() override;
    bool SetQuitRequested(bool quit) override;
    HWND GetWindowHandle() override;
    void SetMaxFrameRate(int framesPerSecond) override;
    bool ApplyTextureRectangle() override;
    bool IsHardwareAccelerated() override;
    void SetTextureRectangle(bool enable) override;
    void SetBrightness(float brightness) override;
    int GetWidth() override;
    int GetHeight() override;
    void RestoreWindow() override;
    void MinimizeWindow() override;
    void SetSoftwareCursor(bool enable) override;
    bool SaveScreen(const char *path, int format, int width, int height) override;
    void SetClipRect(int x1, int y1, int x2, int y2) override;
    void SetMessageHook(KMessageHook hook) override;
    void SetEventCallback(KEventCallback callback) override;
    void ForEachDisplayMode(KDisplayModeCallback callback) override;
    void SetVisible(bool visible) override;
    bool IsVisible() override;

    static LRESULT CALLBACK WindowProcGL(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Read-only views of the state, for tests.
    bool IsFullscreen() const { return fullscreen; }
    int GetFrameInterval() const { return frameInterval; }
    bool HasSwapControl() const { return hasSwapControl; }
    float GetBrightness() const { return brightness; }

private:
    KRenderWindowGL(const KRenderWindowGL &) = delete;
    KRenderWindowGL &operator=(const KRenderWindowGL &) = delete;

    void Init(bool depthBuffer);
    bool CreateGLContext(int bitsPerPixel);
    int SetupPixelFormat(HDC dc, PIXELFORMATDESCRIPTOR *descriptor, uint8_t colourBits);
    bool SwitchDisplayMode(int16_t width, int16_t height, int16_t bitsPerPixel);
    // Reads the current mode into savedDesktopMode unless it already holds
    // the desktop's.
    void SaveDesktopMode();
    void RestoreDesktopMode();
    void DrawBrightnessQuad();
    // The frame about to be presented, kept while the screenshot hot-key is
    // down so that the saved file shows what was on screen.
    uint8_t *ReadBackBuffer();
    void RestoreBackBuffer(const uint8_t *frame);

    HWND parentWindow;
    float clearColor[4];
    DEVMODEA savedDesktopMode;
    // savedDesktopMode holds the desktop's own mode, read before the switch
    // now in force: a further switch (an activation, a toggle) keeps it
    // rather than save the window's own mode as the desktop's.
    bool desktopModeSaved;
    HGLRC glContext;
    HDC deviceContext;
    HWND window;
    KMessageHook messageHook;
    KEventCallback eventCallback;
    bool probeMode;
    bool contextReady;
    bool hasSwapControl;
    bool fullscreen;
    int16_t width;
    int16_t height;
    int16_t bitsPerPixel;
    int32_t frameInterval;
    bool textureRectangle;
    bool accelerated;
    bool depthBuffer;
    float brightness;
    bool quitRequested;
    bool softwareCursor;
};
