// KRenderWindowGL per frame: the 2D view, the flip with vertical sync,
// brightness and frame limiter, the inactive wait, the message pump, the
// window procedure and the screenshots.
#include <GL/gl.h>

#include <cstring>
#include <new>

#include "KBlitGeometry.h"
#include "KClock.h"
#include "KDesktop.h"
#include "KFrameLimiter.h"
#include "KGraphicGL.h"
#include "KRenderWindowGL.h"
#include "KScreenshot.h"
#include "KUserInput.h"
#include "KWindowEventFilter.h"

#ifndef GL_TEXTURE_RECTANGLE_NV
#define GL_TEXTURE_RECTANGLE_NV 0x84F5
#endif

uint32_t g_glLastFlipTime = 0;
int g_glScreenshotCounter = 0;

namespace {

// Left Shift must be down together with Print Screen or F12; the right Shift key is not looked at.
// FlipFrame and ProcessEvents each ask anew, so the answer can change within one frame.
bool ScreenshotKeysDown() {
    return KUserInput::IsKeyDown(K_VK_LSHIFT) &&
           (KUserInput::IsKeyDown(K_VK_SNAPSHOT) || KUserInput::IsKeyDown(K_VK_F12));
}

} // namespace

void KRenderWindowGL::ResetView() {
    SetView(0, 0, 0, 1.0f, false);
}

// OpenGL applies the last transform first: a vertex is shifted by the offset, moved so that the
// window centre is the origin, scaled, rotated and moved back. Zoom and rotation therefore pivot
// on the centre, and the offset turns with the angle.
void KRenderWindowGL::SetView(float offsetX, float offsetY, float angle, float zoom, bool clear) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    // glClear ignores the viewport but obeys the scissor test, so an active clip rectangle limits
    // what is cleared.
    if (clear) {
        glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Integer halving keeps the pivot on a whole pixel: a width of 801 gives 400.
    const float halfWidth = static_cast<float>(width / 2);
    const float halfHeight = static_cast<float>(height / 2);
    glLoadIdentity();
    glTranslatef(halfWidth, halfHeight, 0);
    glRotatef(angle, 0, 0, 1);
    // The zero z scale flattens every vertex to depth 0, inside the -100 to 100 range of the
    // projection.
    glScalef(zoom, zoom, 0);
    glTranslatef(-halfWidth, -halfHeight, 0);
    // The offset is divided by the zoom because the scale multiplies it again: 30 at zoom 2 is a
    // shift of 15 that ends up as 30 pixels. A zoom of 0 skips the division.
    if (zoom != 0)
        glTranslatef(offsetX / zoom, offsetY / zoom, 0);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, width, height);
    glEnable(GL_DITHER);
}

void KRenderWindowGL::SetClearColor(float r, float g, float b, float a) {
    clearColor[0] = r;
    clearColor[1] = g;
    clearColor[2] = b;
    clearColor[3] = a;
}

// Only raises the flag and posts WM_QUIT to the calling thread; the window is not destroyed here.
void KRenderWindowGL::Terminate() {
    quitRequested = true;
    PostQuitMessage(0);
}

// A strict comparison with this window alone. The wait in FlipFrame hands parentWindow to its
// foreground test as well.
bool KRenderWindowGL::HasFocus() {
    return GetForegroundWindow() == window;
}

void KRenderWindowGL::SetTitle(const char *title) {
    SetWindowTextA(window, title);
}

// The order matters: the cursor is drawn before the brightness quad and so is dimmed with the
// picture, and the quad comes last before the swap. Both steps reset the view, even when resetView
// is false.
void KRenderWindowGL::FlipFrame(bool waitWhileInactive, bool resetView) {
    if (softwareCursor) {
        ResetView();
        KUserInput::DrawSoftwareCursor();
    }
    // Taken before the swap, so the limiter gets a time that precedes any wait for vertical sync
    // and the message handling.
    const uint32_t now = KClock::Milliseconds();
    // A negative interval leaves the swap interval alone here; SetMaxFrameRate has already set it
    // to 0 in that case.
    if (frameInterval >= 0 && hasSwapControl)
        g_swapIntervalProc(1);
    if (brightness < 1.0f)
        DrawBrightnessQuad();

    // OpenGL leaves the back buffer undefined after a swap, and the hot-key
    // below saves the back buffer: keep the frame being presented and put it
    // back, so the file shows what was on screen.
    uint8_t *presented = ScreenshotKeysDown() ? ReadBackBuffer() : nullptr;
    SwapBuffers(deviceContext);
    if (presented != nullptr) {
        RestoreBackBuffer(presented);
        delete[] presented;
    }

    // Does not clear: ResetView passes false, so a back buffer just restored survives for the
    // screenshot in ProcessEvents.
    if (resetView)
        ResetView();
    ProcessEvents();

    KFrameLimiter::Hold(frameInterval, now, &g_glLastFlipTime);

    // While the window is in the background this blocks in GetMessageA instead of drawing frames.
    // The window is tested again after each message, since a dispatched one may have destroyed it
    // or brought it forward.
    if (waitWhileInactive && IsWindow(window) && !KDesktop::IsInForeground(window, parentWindow)) {
        for (;;) {
            MSG message;
            const BOOL got = GetMessageA(&message, nullptr, 0, 0);
            // -1 reports an error and leaves message unusable, so the wait ends.
            if (got == -1)
                break;
            if (got != 0) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            if (!IsWindow(window) || KDesktop::IsInForeground(window, parentWindow))
                break;
        }
        KClock::Resync();
    }
}

// The caller owns the array and frees it with delete[]. Null means no context, an empty window, a
// size BufferBytes refuses or no memory; FlipFrame then presents without restoring.
uint8_t *KRenderWindowGL::ReadBackBuffer() {
    size_t bytes = 0;
    if (glContext == nullptr || width < 1 || height < 1 ||
        !KBlitGeometry::BufferBytes(width, height, 4, &bytes)) {
        return nullptr;
    }
    uint8_t *frame = new (std::nothrow) uint8_t[bytes];
    if (frame == nullptr)
        return nullptr;
    glReadBuffer(GL_BACK);
    // RGBA rows are multiples of 4 bytes, so this alignment adds no padding and the buffer needs
    // just width * height * 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame);
    return frame;
}

void KRenderWindowGL::RestoreBackBuffer(const uint8_t *frame) {
    // Scissor, texturing, blending and depth test all act on glDrawPixels and would alter the
    // copy. Only the scissor test is put back; the other three stay off.
    const bool scissor = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    g_boundTexture = -1;
    // Both matrices are saved because FlipFrame may have been asked to keep the current view.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The raster position goes through the matrices, so they are set up first. It lands on the
    // lower left corner, where glReadPixels began, and the rows match without flipping.
    glRasterPos2i(0, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDrawPixels(width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
}

// Blends black over the whole window: brightness 0.75 gives alpha 0.25 and leaves 75% of each
// colour. A brightness below 0 would give an alpha above 1, which OpenGL clamps to full black.
void KRenderWindowGL::DrawBrightnessQuad() {
    ResetView();
    float alpha = 1.0f - brightness;
    if (alpha < 0)
        alpha = 0;
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE_NV);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0, 0, 0, alpha);
    glBegin(GL_QUADS);
    glVertex3i(0, height, 0);
    glVertex3i(width, height, 0);
    glVertex3i(width, 0, 0);
    glVertex3i(0, 0, 0);
    glEnd();
    glDisable(GL_BLEND);
    // The current colour persists and tints later drawing, so it goes back to opaque white.
    glColor4f(1, 1, 1, 1);
    g_boundTexture = -1;
}

// Handles at most one message and returns at once if none waits. The null window handle takes
// messages for any window of this thread.
void KRenderWindowGL::ProcessEvents() {
    if (ScreenshotKeysDown()) {
        KScreenshot::SaveNumbered(this, &g_glScreenshotCounter);
    }
    MSG message;
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

bool KRenderWindowGL::IsQuitRequested() {
    return quitRequested;
}

bool KRenderWindowGL::SetQuitRequested(bool quit) {
    quitRequested = quit;
    return quitRequested;
}

HWND KRenderWindowGL::GetWindowHandle() {
    return window;
}

void KRenderWindowGL::SetMaxFrameRate(int framesPerSecond) {
    frameInterval = KFrameLimiter::IntervalFor(framesPerSecond);
    if (frameInterval < 0 && hasSwapControl)
        g_swapIntervalProc(0);
}

void KRenderWindowGL::RestoreWindow() {
    ShowWindow(window, SW_SHOWNORMAL);
}

void KRenderWindowGL::MinimizeWindow() {
    ShowWindow(window, SW_MINIMIZE);
}

void KRenderWindowGL::SetSoftwareCursor(bool enable) {
    softwareCursor = enable;
}

// The parameters hide the members of the same name, hence this->. Unless both are positive, the
// whole window is saved. A thumbnail is drawn scaled into the back buffer, read from there, and
// then covered by the grabbed frame.
bool KRenderWindowGL::SaveScreen(const char *path, int format, int width, int height) {
    // Without a context there are no pixels to read.
    if (glContext == nullptr)
        return false;
    const int windowWidth = this->width;
    const int windowHeight = this->height;
    const bool thumbnail = width > 0 && height > 0;
    if (!thumbnail) {
        width = windowWidth;
        height = windowHeight;
    }
    // The size may be the caller's: one the kit could not save is refused
    // before anything is grabbed or drawn.
    size_t bytes = 0;
    uint8_t *pixels = nullptr;
    if (KBlitGeometry::PictureBytes(width, height, &bytes)) {
        pixels = new (std::nothrow) uint8_t[bytes];
    }
    if (pixels == nullptr)
        return false;
    KGraphicGL *grab = new KGraphicGL();
    grab->GrabScreen(nullptr);
    if (thumbnail) {
        grab->BlitStretch(0, 0, static_cast<float>(windowWidth), static_cast<float>(windowHeight),
                          0, static_cast<float>(windowHeight - height), static_cast<float>(width),
                          static_cast<float>(windowHeight), 1, 0, false, false, 0, 0);
    }
    // glReadPixels leaves pixels outside the window undefined; zeroing first makes them black.
    memset(pixels, 0, bytes);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // What is on screen is opaque: the alpha the pixel format may keep (blending
    // writes it) is not part of the picture.
    for (size_t i = 3; i < bytes; i += 4) {
        pixels[i] = 255;
    }
    KScreenshot::SwapRedBlue(pixels, bytes / 4);
    KScreenshot::SaveBgra(path, format, pixels, width, height);
    delete[] pixels;
    // Puts the grabbed frame back over the thumbnail drawn above.
    grab->Blit(0, 0, static_cast<float>(windowWidth), static_cast<float>(windowHeight), 10, 10,
               false, false);
    delete grab;
    return true;
}

LRESULT CALLBACK KRenderWindowGL::WindowProcGL(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
    // Null until the object is stored in the window, so messages that arrive during creation must
    // cope without it.
    KRenderWindowGL *self =
        reinterpret_cast<KRenderWindowGL *>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self != nullptr && !KWindowEventFilter::Filter(window, message, wParam, lParam,
                                                       self->messageHook, self->eventCallback)) {
        return 0;
    }
    switch (message) {
    // WM_CLOSE does not reach DefWindowProcA, which would destroy the window; the owner sees the
    // flag through IsQuitRequested.
    case WM_DESTROY:
    case WM_CLOSE:
        if (self != nullptr)
            self->quitRequested = true;
        return 0;
    case WM_PAINT:
        if (self == nullptr || self->HasFocus())
            return 0;
        {
            PAINTSTRUCT paint;
            // Must precede FlipFrame: it validates the window, and FlipFrame pumps messages, so a
            // still pending WM_PAINT could re-enter this case. Passing false avoids blocking here
            // in the background.
            BeginPaint(window, &paint);
            self->FlipFrame(false, true);
            EndPaint(window, &paint);
        }
        return 0;
    case WM_ACTIVATEAPP:
        if (self == nullptr || self->probeMode)
            return 0;
        if (self->fullscreen && IsWindow(self->window)) {
            // wParam is zero when the application loses activation: the desktop gets its mode back
            // before the window is minimised. On return the window's own mode is set again.
            if (!wParam) {
                self->RestoreDesktopMode();
                ShowWindow(self->window, SW_MINIMIZE);
            } else {
                self->SwitchDisplayMode(self->width, self->height, self->bitsPerPixel);
            }
        }
        return 0;
    case WM_MOUSEWHEEL:
        // The high word is signed: 0xFF88 becomes -120, a notch towards the user.
        KUserInput::SetWheelDelta(static_cast<int16_t>(HIWORD(wParam)));
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
