// KRenderWindowD3D: the window over DirectDraw 7 and Direct3D 7. It owns the
// platform window, the DirectDraw and Direct3D objects, the primary surface,
// the back buffer it renders to (a surface of its own when windowed, the flip
// chain's back buffer in full screen), an optional z-buffer and the device,
// and hands them to KGraphicD3D so that every picture draws on this window.
// A scene stays open between frames; FlipFrame closes it, presents with Blt
// (windowed) or Flip (full screen), pumps one message and opens the next.
// A lost primary surface is noticed once a frame and rebuilt, and the
// pictures are then made again.
//
// Leaves out: putting a display mode back (neither the desktop depth it
// changes nor the full-screen mode), WM_PAINT and WM_ACTIVATEAPP handling of
// its own, and F12 as a screenshot key.
//
// Files: KRenderWindowD3D.cpp (construction, Create, surfaces, z-buffer,
// device, release, SetFullscreen), KRenderWindowD3DFrame.cpp (view, clip,
// brightness, FlipFrame, ProcessEvents, lost surfaces, window procedure,
// small operations), KRenderWindowD3DScreen.cpp (SaveScreen, display modes).
#pragma once

#include <windows.h>

#include <d3d.h>
#include <ddraw.h>

#include <cstdint>

#include "KRenderWindow.h"

// The window class of every Direct3D window; the screensaver looks for a
// running copy of itself by this name.
extern const char kD3DWindowClassName[];

class KRenderWindowD3D : public KRenderWindow {
public:
    explicit KRenderWindowD3D(bool depthBuffer);
    ~KRenderWindowD3D() override;

    void ResetView() override;
    void SetView(float offsetX, float offsetY, float angle, float zoom, bool clear) override;
    void SetClearColor(float r, float g, float b, float a) override;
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

    // How the window makes its DirectDraw object; DirectDrawCreateEx unless
    // replaced. Tests put a recording stand-in here to script the answers of
    // DirectDraw and Direct3D; null puts DirectDrawCreateEx back.
    typedef HRESULT(WINAPI *DirectDrawCreator)(GUID *driver, void **directDraw, REFIID iid,
                                               IUnknown *outer);
    static void SetDirectDrawCreator(DirectDrawCreator creator);

    // After a failed rebuild of lost surfaces the window waits at least this
    // long between two further attempts.
    static const uint32_t kRebuildRetryMs = 500;

private:
    bool CreateMainWindow(int16_t width, int16_t height, int16_t bitsPerPixel, const char *title);
    bool RecreateMainWindow(int16_t width, int16_t height, int16_t bitsPerPixel, const char *title);
    // The two share everything but the style and the title copy.
    bool MakeWindow(DWORD windowedStyle, DWORD fullscreenStyle, int16_t bitsPerPixel,
                    const char *title);
    // Full screen, once the mode is set: the window over the whole new
    // screen and the pointer (read before the window was made) put back.
    void CoverScreen(const POINT *pointer);
    bool InitDirectX();
    bool InitWindowedSurfaces();
    bool InitFullscreenSurfaces();
    bool CreateDirectDraw();
    bool CreateZBuffer();
    static HRESULT CALLBACK ZBufferFormatCallback(DDPIXELFORMAT *offered, void *wanted);
    bool CreateD3DDevice();
    void ClearSurface(IDirectDrawSurface7 *surface);
    bool ReleaseDirectX();
    // The device, z-buffer, back buffer (windowed) and primary surface; the
    // DirectDraw and Direct3D objects stay.
    void ReleaseSurfaces();
    bool SwitchDisplayMode(int16_t bitsPerPixel);
    void DrawBrightnessQuad();
    // Lost-surface rebuild: surfaces, device and viewport again, then the
    // pictures. A failure leaves the window without a device and a retry due.
    void RebuildSurfaces();
    // Drops the half-made set and marks a retry as due.
    void RebuildFailed();
    // rebuildPending, and the pictures told whether a new device is coming.
    void SetRebuildPending(bool pending);
    // While a retry is due: pumps messages, waits a little and tries again
    // when DirectDraw lets it and the retry interval has passed.
    void RetryRebuild();
    // The pictures stop using this window's objects.
    void ForgetPictureDevice();
    void WaitWhileIconic();
    static LRESULT CALLBACK WindowProcD3D(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    DEVMODEA savedDesktopMode;
    bool visibleAtCreate;
    bool softwareCursor;
    char title[256];
    HWND parentWindow;
    HWND window;
    IDirectDraw7 *directDraw;
    IDirectDrawSurface7 *primarySurface;
    IDirectDrawSurface7 *backBuffer;
    IDirectDrawSurface7 *zBufferSurface;
    IDirect3D7 *direct3D;
    IDirect3DDevice7 *device;
    uint32_t clearColor;
    KMessageHook messageHook;
    KEventCallback eventCallback;
    int32_t frameInterval;
    bool depthBuffer;
    float brightness;
    bool fullscreen;
    int16_t width;
    int16_t height;
    int16_t bitsPerPixel;
    bool quitRequested;
    // A rebuild failed and is to be tried again (RetryRebuild).
    bool rebuildPending;
    uint32_t lastRebuildAttempt;

    KRenderWindowD3D(const KRenderWindowD3D &) = delete;
    KRenderWindowD3D &operator=(const KRenderWindowD3D &) = delete;
};
