// Direct3D window: the view built from 4 x 4 matrices, the z-buffer clip
// rectangle, the brightness darkening, the frame flip, the message pump with
// the minimised wait and the lost-surface rebuild, the window procedure and
// the small window operations.
#include "KRenderWindowD3D.h"

#include "KClock.h"
#include "KDesktop.h"
#include "KFrameLimiter.h"
#include "KGraphicD3D.h"
#include "KMatrix4.h"
#include "KScreenshot.h"
#include "KUserInput.h"
#include "KWindowEventFilter.h"

namespace {

uint32_t g_d3dLastFlipTime = 0;
int g_d3dScreenshotCounter = 0;

// How long a frame without a device waits for messages while a rebuild is
// due, so the application's loop does not spin.
const DWORD kRetryWaitMs = 10;

D3DMATRIX *AsD3D(KMatrix4 *matrix) {
    return reinterpret_cast<D3DMATRIX *>(matrix);
}

uint32_t ColourByte(float value) {
    return static_cast<uint32_t>(static_cast<int32_t>(value * 255.0f));
}

} // namespace

void KRenderWindowD3D::ResetView() {
    SetView(0.0f, 0.0f, 0.0f, 1.0f, false);
}

void KRenderWindowD3D::SetView(float offsetX, float offsetY, float angle, float zoom, bool clear) {
    if (!device)
        return;
    device->SetRenderTarget(backBuffer, 0);
    device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    D3DVIEWPORT7 viewport = {0,    0,   static_cast<DWORD>(width), static_cast<DWORD>(height),
                             0.0f, 1.0f};
    device->SetViewport(&viewport);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    // Switching the depth test off also ends a clip rectangle.
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_COLORVERTEX, TRUE);

    if (clear) {
        D3DRECT whole = {0, 0, width, height};
        if (depthBuffer) {
            KMatrix4 flipZ;
            MakeIdentityMatrix(&flipZ);
            flipZ.m33 = -1.0f;
            device->SetTransform(D3DTRANSFORMSTATE_VIEW, AsD3D(&flipZ));
            device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, AsD3D(&flipZ));
            device->SetTransform(D3DTRANSFORMSTATE_WORLD, AsD3D(&flipZ));
            device->Clear(1, &whole, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            device->Clear(1, &whole, D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        }
        device->Clear(1, &whole, D3DCLEAR_TARGET, clearColor, 1.0f, 0);
    }

    // z from -100 to 100: everything drawn at z 0 ends at depth 0.5.
    KMatrix4 projection;
    MakeOrthoMatrix(&projection, width, height, -100.0f, 100.0f);
    device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, AsD3D(&projection));

    // Pictures give screen points as (x, -y): the first translation puts the
    // window centre at the origin with y up; the offset comes after rotation
    // and zoom, so it does not turn with the view.
    KMatrix4 centre, rotation, scaling, offset;
    MakeTranslationMatrix(&centre, static_cast<float>(-(width / 2)), static_cast<float>(height / 2),
                          0.0f);
    MakeRotationZMatrix(&rotation, angle);
    MakeScalingMatrix(&scaling, zoom, zoom, 0.0f);
    MakeTranslationMatrix(&offset, offsetX, offsetY, 0.0f);
    KMatrix4 view =
        MultiplyMatrix(MultiplyMatrix(MultiplyMatrix(centre, rotation), scaling), offset);
    device->SetTransform(D3DTRANSFORMSTATE_VIEW, AsD3D(&view));
}

void KRenderWindowD3D::SetClearColor(float r, float g, float b, float a) {
    clearColor =
        (ColourByte(a) << 24) | (ColourByte(r) << 16) | (ColourByte(g) << 8) | ColourByte(b);
}

void KRenderWindowD3D::SetClipRect(int x1, int y1, int x2, int y2) {
    // The mask lives in the z-buffer; without one there is nothing to clip
    // with, and drawing stays unclipped.
    if (!device || !zBufferSurface)
        return;
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.0f, 0);
    D3DRECT inside = {x1, y1, x2, y2};
    device->Clear(1, &inside, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    // Depth 0.5 passes inside (below 1.0) and fails outside (not below 0.0);
    // with writes off the mask lasts until the next SetView.
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESS);
}

void KRenderWindowD3D::DrawBrightnessQuad() {
    if (!device)
        return;
    ResetView();
    float alpha = 1.0f - brightness;
    if (alpha < 0.0f)
        alpha = 0.0f;
    // The blend factors are those the last picture drawn left on the device.
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    const D3DCOLOR colour = static_cast<D3DCOLOR>(static_cast<int32_t>(alpha * 255.0f)) << 24;
    const float w = width;
    const float h = height;
    const float corners[6][2] = {{0, 0}, {w, 0}, {w, -h}, {w, -h}, {0, -h}, {0, 0}};
    D3DLVERTEX vertices[6];
    for (int i = 0; i < 6; i++) {
        vertices[i].x = corners[i][0];
        vertices[i].y = corners[i][1];
        vertices[i].z = 0.0f;
        vertices[i].dwReserved = 0;
        vertices[i].color = colour;
        vertices[i].specular = 0;
        vertices[i].tu = 0.0f;
        vertices[i].tv = 0.0f;
    }
    device->SetTexture(0, nullptr);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, vertices, 6, D3DDP_WAIT);
    KGraphicD3D::currentTexture = nullptr;
}

void KRenderWindowD3D::FlipFrame(bool waitWhileInactive, bool resetView) {
    if (!device) {
        if (rebuildPending)
            RetryRebuild();
        return;
    }
    if (softwareCursor) {
        ResetView();
        KUserInput::DrawSoftwareCursor();
    }
    if (brightness < 1.0f)
        DrawBrightnessQuad();
    device->EndScene();

    const uint32_t now = KClock::Milliseconds();
    if (primarySurface) {
        if (fullscreen) {
            primarySurface->Flip(nullptr, frameInterval >= 0 ? DDFLIP_WAIT : 0);
        } else {
            POINT origin = {0, 0};
            ClientToScreen(window, &origin);
            RECT source = {0, 0, width, height};
            RECT destination = {origin.x, origin.y, origin.x + width, origin.y + height};
            if (frameInterval >= 0)
                directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
            primarySurface->Blt(&destination, backBuffer, &source, DDBLT_WAIT, nullptr);
        }
    }

    if (resetView)
        ResetView();
    ProcessEvents();
    // A device rebuilt in ProcessEvents has its scene open already.
    if (device)
        device->BeginScene();
    KFrameLimiter::Hold(frameInterval, now, &g_d3dLastFlipTime);

    if (waitWhileInactive && !KDesktop::IsInForeground(window, parentWindow)) {
        MSG message;
        do {
            if (GetMessageA(&message, nullptr, 0, 0) > 0) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        } while (!KDesktop::IsInForeground(window, parentWindow) && IsWindow(window));
        KClock::Resync();
    }
}

void KRenderWindowD3D::ProcessEvents() {
    if (KUserInput::IsKeyDown(K_VK_LSHIFT) && KUserInput::IsKeyDown(K_VK_SNAPSHOT)) {
        KScreenshot::SaveNumbered(this, &g_d3dScreenshotCounter);
    }

    MSG message;
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }

    WaitWhileIconic();

    // Only the primary surface is tested, once a frame.
    if (primarySurface && primarySurface->IsLost() == DDERR_SURFACELOST && !IsQuitRequested()) {
        RebuildSurfaces();
    }
}

void KRenderWindowD3D::WaitWhileIconic() {
    if (!window || !IsIconic(window))
        return;
    MSG message;
    do {
        // A WM_QUIT (0) is taken and dropped; it does not end the wait.
        if (GetMessageA(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    } while (IsIconic(window) && IsWindow(window));
    // The time spent minimised does not count.
    KClock::Resync();
}

void KRenderWindowD3D::RebuildSurfaces() {
    ForgetPictureDevice();
    ReleaseSurfaces();
    if (InitDirectX()) {
        SetRebuildPending(false);
        KGraphicD3D::RestoreAll();
        return;
    }
    RebuildFailed();
}

void KRenderWindowD3D::RebuildFailed() {
    // Nothing half made stays: the pictures lose the device and FlipFrame,
    // finding none, keeps the window responsive and tries again.
    ForgetPictureDevice();
    ReleaseSurfaces();
    SetRebuildPending(true);
    lastRebuildAttempt = KClock::Milliseconds();
}

void KRenderWindowD3D::SetRebuildPending(bool pending) {
    // Only a window that had a rebuild due speaks for the pictures; another
    // window's release leaves their wait alone.
    if (pending || rebuildPending)
        KGraphicD3D::awaitingDevice = pending;
    rebuildPending = pending;
}

void KRenderWindowD3D::RetryRebuild() {
    if (!window || !IsWindow(window)) {
        SetRebuildPending(false);
        return;
    }
    ProcessEvents();
    if (!rebuildPending)
        return;
    // DirectDraw says when it can hand out surfaces again: not while another
    // program holds the screen, or while this one is switched away.
    const HRESULT level = directDraw ? directDraw->TestCooperativeLevel() : DD_OK;
    const bool allowed = level == DD_OK || level == DDERR_WRONGMODE;
    if (allowed && !quitRequested &&
        KClock::Milliseconds() - lastRebuildAttempt >= kRebuildRetryMs) {
        RebuildSurfaces();
        if (!rebuildPending)
            return;
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kRetryWaitMs, QS_ALLINPUT);
}

LRESULT CALLBACK KRenderWindowD3D::WindowProcD3D(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
    // Null while CreateWindowExA is still sending its first messages.
    KRenderWindowD3D *self =
        reinterpret_cast<KRenderWindowD3D *>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self && !KWindowEventFilter::Filter(window, message, wParam, lParam, self->messageHook,
                                            self->eventCallback)) {
        return 0;
    }
    switch (message) {
    case WM_DESTROY:
    case WM_CLOSE:
        // WM_CLOSE does not destroy the window; the owner leaves its loop.
        if (self)
            self->quitRequested = true;
        PostQuitMessage(0);
        return 0;
    case WM_MOUSEWHEEL:
        KUserInput::SetWheelDelta(static_cast<int16_t>(HIWORD(wParam)));
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

void KRenderWindowD3D::SetParentWindow(HWND parent) {
    parentWindow = parent;
}

void KRenderWindowD3D::Terminate() {
    quitRequested = true;
}

bool KRenderWindowD3D::HasFocus() {
    return window && GetForegroundWindow() == window;
}

void KRenderWindowD3D::SetTitle(const char *title) {
    // The stored title stays, so a full-screen switch brings back Create's.
    if (window)
        SetWindowTextA(window, title);
}

bool KRenderWindowD3D::IsQuitRequested() {
    return quitRequested;
}

bool KRenderWindowD3D::SetQuitRequested(bool quit) {
    quitRequested = quit;
    return quitRequested;
}

HWND KRenderWindowD3D::GetWindowHandle() {
    return window;
}

void KRenderWindowD3D::SetMaxFrameRate(int framesPerSecond) {
    frameInterval = KFrameLimiter::IntervalFor(framesPerSecond);
}

bool KRenderWindowD3D::ApplyTextureRectangle() {
    return true;
}

bool KRenderWindowD3D::IsHardwareAccelerated() {
    return true;
}

void KRenderWindowD3D::SetTextureRectangle(bool enable) {
    (void)enable;
}

void KRenderWindowD3D::SetBrightness(float brightness) {
    this->brightness = brightness < 0.0f ? 0.0f : brightness;
}

int KRenderWindowD3D::GetWidth() {
    return width;
}

int KRenderWindowD3D::GetHeight() {
    return height;
}

void KRenderWindowD3D::RestoreWindow() {
    if (window)
        ShowWindow(window, SW_SHOWNORMAL);
}

void KRenderWindowD3D::MinimizeWindow() {
    if (window)
        ShowWindow(window, SW_MINIMIZE);
}

void KRenderWindowD3D::SetSoftwareCursor(bool enable) {
    softwareCursor = enable;
}

void KRenderWindowD3D::SetMessageHook(KMessageHook hook) {
    messageHook = hook;
}

void KRenderWindowD3D::SetEventCallback(KEventCallback callback) {
    eventCallback = callback;
}

void KRenderWindowD3D::SetVisible(bool visible) {
    if (window) {
        ShowWindow(window, visible ? SW_SHOW : SW_HIDE);
    } else {
        visibleAtCreate = visible;
    }
}

bool KRenderWindowD3D::IsVisible() {
    return window && IsWindowVisible(window) != 0;
}
