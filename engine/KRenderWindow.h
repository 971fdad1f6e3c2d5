// The engine's window: a platform window with its rendering context, a 2D view
// in screen pixels, a frame flip, a message pump and a quit flag. Abstract;
// KRenderWindowGL and KRenderWindowD3D implement it. The order of the virtual
// operations is fixed (the destructor is the fourth) and must not change.
#pragma once

#include <windows.h>

#include <cstdint>

#include "KWindowEvent.h"

class KRenderWindow {
public:
    virtual void ResetView() = 0;
    virtual void SetView(float offsetX, float offsetY, float angle, float zoom, bool clear) = 0;
    virtual void SetClearColor(float r, float g, float b, float a) = 0;
    virtual ~KRenderWindow() {}
    virtual bool Create(int16_t width, int16_t height, int16_t bitsPerPixel, bool windowed,
                        const char *title) = 0;
    virtual void SetParentWindow(HWND parent) = 0;
    virtual void Terminate() = 0;
    virtual bool SetFullscreen(bool fullscreen) = 0;
    virtual bool HasFocus() = 0;
    virtual void SetTitle(const char *title) = 0;
    virtual void FlipFrame(bool waitWhileInactive, bool resetView) = 0;
    virtual void ProcessEvents() = 0;
    virtual bool IsQuitRequested() = 0;
    virtual bool SetQuitRequested(bool quit) = 0;
    virtual HWND GetWindowHandle() = 0;
    virtual void SetMaxFrameRate(int framesPerSecond) = 0;
    virtual bool ApplyTextureRectangle() = 0;
    virtual bool IsHardwareAccelerated() = 0;
    virtual void SetTextureRectangle(bool enable) = 0;
    virtual void SetBrightness(float brightness) = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual void RestoreWindow() = 0;
    virtual void MinimizeWindow() = 0;
    virtual void SetSoftwareCursor(bool enable) = 0;
    virtual bool SaveScreen(const char *path, int format, int width, int height) = 0;
    virtual void SetClipRect(int x1, int y1, int x2, int y2) = 0;
    virtual void SetMessageHook(KMessageHook hook) = 0;
    virtual void SetEventCallback(KEventCallback callback) = 0;
    virtual void ForEachDisplayMode(KDisplayModeCallback callback) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() = 0;
};
