// KRenderWindowGL creation: window class and styles, pixel format, rendering
// context, extension and software-renderer tests, display-mode switches, the
// full-screen toggle, the accelerator probe and the small accessors.
#include "KRenderWindowGL.h"

#include <GL/gl.h>

#include <cstring>

#include "KClock.h"
#include "KDesktop.h"
#include "KGraphicGL.h"
#include "KSystem.h"
#include "KUserInput.h"

// Null until a Create finds GL_EXT_swap_control in the extension string and looks up the entry
// point. It is one pointer for the whole program, so a later Create that finds the extension
// overwrites it.
KSwapIntervalProc g_swapIntervalProc = nullptr;
// Scratch record that ForEachDisplayMode refills before each callback. The callback gets a pointer
// to this one object, so it must copy the fields it wants to keep.
KDisplayMode g_glDisplayMode = {0, 0, 0, 0};

namespace {

const char kWindowClassName[] = "Tarn windowTitle";
// The engine's banner, the probe window's title.
const char kEngineBanner[] = "http://www.tarn-games.example  Tarn Game Library.";
const int kIconResource = 160;
// Without WS_THICKFRAME and WS_MAXIMIZEBOX the user cannot resize the window, so the drawing area
// keeps the size given to Create.
const DWORD kWindowedStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
const DWORD kFullscreenStyle = WS_POPUP | WS_VISIBLE;
const DWORD kChildStyle = WS_POPUP | WS_CHILD | WS_VISIBLE;
const int kProbeSide = 256;
const int kProbePosition = 30;
const size_t kDriverStringSize = 2048;

// A lower-cased copy of a driver string, at most kDriverStringSize - 1 bytes;
// a missing string is empty.
void LowerDriverString(GLenum name, char *out) {
    // glGetString returns null when no context is current, so after a failed CreateGLContext the
    // result here is an empty string.
    const char *text = reinterpret_cast<const char *>(glGetString(name));
    size_t i = 0;
    if (text != nullptr) {
        for (; i < kDriverStringSize - 1 && text[i] != '\0'; i++) {
            char c = text[i];
            // Folds ASCII letters only, whatever the locale: 'G' is 71 - 65 + 97 = 103, 'g'.
            // Create can then search with lower-case literals.
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            out[i] = c;
        }
    }
    out[i] = '\0';
}

} // namespace

KRenderWindowGL::KRenderWindowGL() {
    Init(false);
}

KRenderWindowGL::KRenderWindowGL(bool depthBuffer) {
    Init(depthBuffer);
}

// Shared by both constructors and opens no window. The null handles matter: the destructor tests
// them to decide what there is to release.
void KRenderWindowGL::Init(bool depthBuffer) {
    parentWindow = nullptr;
    clearColor[0] = clearColor[1] = clearColor[2] = clearColor[3] = 0;
    memset(&savedDesktopMode, 0, sizeof savedDesktopMode);
    desktopModeSaved = false;
    glContext = nullptr;
    deviceContext = nullptr;
    window = nullptr;
    messageHook = nullptr;
    eventCallback = nullptr;
    probeMode = false;
    contextReady = false;
    hasSwapControl = false;
    fullscreen = false;
    width = 0;
    height = 0;
    bitsPerPixel = 0;
    frameInterval = 0;
    textureRectangle = false;
    accelerated = false;
    this->depthBuffer = depthBuffer;
    brightness = 1.0f;
    quitRequested = false;
    softwareCursor = false;
    KClock::Init();
}

// Teardown runs against the order of creation: the context is detached and deleted, then the
// device context is released while its window still exists, then the window is destroyed.
KRenderWindowGL::~KRenderWindowGL() {
    KUserInput::FreeSoftwareCursor();
    messageHook = nullptr;
    eventCallback = nullptr;
    KUserInput::ShowPointer();
    // Only this window's own context is released from the thread: deleting
    // another window object (the accelerator probe, one never created) must
    // not leave the live window drawing into nothing.
    if (glContext != nullptr && wglGetCurrentContext() == glContext) {
        wglMakeCurrent(nullptr, nullptr);
    }
    if (glContext != nullptr)
        wglDeleteContext(glContext);
    glContext = nullptr;
    if (deviceContext != nullptr)
        ReleaseDC(window, deviceContext);
    deviceContext = nullptr;
    // IsWindow is false for null and for a window that has already been destroyed, so
    // DestroyWindow is not called on a dead handle.
    if (IsWindow(window)) {
        DestroyWindow(window);
        window = nullptr;
    }
    RestoreDesktopMode();
    quitRequested = true;
}

// Builds the window first, then its context, then reads what the driver offers. Returns false at
// once when no window could be made; otherwise the result is that of CreateGLContext. The handles
// stay in the members for the destructor.
bool KRenderWindowGL::Create(int16_t width, int16_t height, int16_t bitsPerPixel, bool windowed,
                             const char *title) {
    quitRequested = false;
    // The probe overrides its caller's arguments: the 640, 480, 16 passed by IsHardwareAccelerated
    // become 256, 256, -1. Windowed with depth -1 skips both SwitchDisplayMode calls, so probing
    // leaves the desktop's mode alone.
    if (probeMode) {
        width = kProbeSide;
        height = kProbeSide;
        bitsPerPixel = -1;
        windowed = true;
    }
    this->width = width;
    this->height = height;
    this->bitsPerPixel = bitsPerPixel;
    KGraphicGL::SetScreenSize(width, height, bitsPerPixel);

    DWORD style;
    if (!windowed) {
        fullscreen = true;
        SwitchDisplayMode(width, height, bitsPerPixel);
        style = kFullscreenStyle;
    } else {
        fullscreen = false;
        // A size of -1 by -1 asks for a change of colour depth only; a depth of -1 keeps the
        // desktop as it is.
        if (bitsPerPixel != -1)
            SwitchDisplayMode(-1, -1, bitsPerPixel);
        style = kWindowedStyle;
    }
    // Read after any mode switch, so that the centring below uses the size now in force. In a
    // 640x480 full-screen mode the popup style adds no frame, and (640 - 640) / 2 puts the window
    // at 0.
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);

    HINSTANCE instance = GetModuleHandleA(nullptr);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    WNDCLASSA windowClass;
    memset(&windowClass, 0, sizeof windowClass);
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = WindowProcGL;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconResource));
    // With no class cursor, Windows does not put a pointer shape of its own back on every mouse
    // move.
    windowClass.hCursor = nullptr;
    windowClass.hbrBackground =
        static_cast<HBRUSH>(GetStockObject(probeMode ? NULL_BRUSH : BLACK_BRUSH));
    windowClass.lpszClassName = kWindowClassName;
    RegisterClassA(&windowClass);

    RECT outer;
    SetRect(&outer, 0, 0, width, height);
    // Grows the client size by caption and borders, so the area left for drawing is exactly width
    // by height.
    AdjustWindowRect(&outer, style, FALSE);
    const int outerWidth = outer.right - outer.left;
    const int outerHeight = outer.bottom - outer.top;

    // The probe's style lacks WS_VISIBLE, so its window never appears on the screen during Create.
    if (probeMode) {
        window =
            CreateWindowExA(0, kWindowClassName, title, WS_POPUP, kProbePosition, kProbePosition,
                            kProbeSide, kProbeSide, nullptr, nullptr, instance, nullptr);
    } else if (parentWindow == nullptr) {
        window = CreateWindowExA(0, kWindowClassName, title, style, (screenWidth - outerWidth) / 2,
                                 (screenHeight - outerHeight) / 2, outerWidth, outerHeight, nullptr,
                                 nullptr, instance, nullptr);
    } else {
        // A child window takes the size of the parent's client area, not the outer size computed
        // above.
        RECT parentRect;
        memset(&parentRect, 0, sizeof parentRect);
        GetClientRect(parentWindow, &parentRect);
        window = CreateWindowExA(
            0, kWindowClassName, title, kChildStyle, 0, 0, parentRect.right - parentRect.left,
            parentRect.bottom - parentRect.top, parentWindow, nullptr, instance, nullptr);
    }
    if (window == nullptr)
        return false;

    // Lets a window procedure find its object from the handle. Messages sent inside
    // CreateWindowExA come before this line and still read 0 here.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (!probeMode) {
        SetTitle(title);
        UpdateWindow(window);
    }
    KUserInput::Init(window);

    const bool ok = CreateGLContext(bitsPerPixel);

    const char *extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    if (extensions != nullptr) {
        if (strstr(extensions, "GL_EXT_swap_control") != nullptr)
            hasSwapControl = true;
        if (strstr(extensions, "GL_EXT_texture_rectangle") != nullptr ||
            strstr(extensions, "GL_NV_texture_rectangle") != nullptr) {
            textureRectangle = true;
        }
    }
    ApplyTextureRectangle();
    if (hasSwapControl) {
        // Through a generic function pointer: PROC and the entry point's real
        // type differ, which is how wglGetProcAddress works.
        g_swapIntervalProc = reinterpret_cast<KSwapIntervalProc>(
            reinterpret_cast<void (*)()>(wglGetProcAddress("wglSwapIntervalEXT")));
        // A driver can list the extension and still return no entry point. Clearing the flag then
        // keeps the rule that hasSwapControl implies a callable pointer.
        if (g_swapIntervalProc == nullptr)
            hasSwapControl = false;
    }
    // The call at the top of Create ran before this window had a context. Repeating it applies the
    // texturing and shading state to the new one.
    KGraphicGL::SetScreenSize(width, height, bitsPerPixel);
    KUserInput::Init(window);
    KSystem::InitPaths();

    if (!probeMode) {
        // A new back buffer has undefined contents, so it is cleared to black before the first
        // flip shows it.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_LIGHTING);
        FlipFrame(true, true);
    }

    char vendor[kDriverStringSize];
    char renderer[kDriverStringSize];
    LowerDriverString(GL_VENDOR, vendor);
    LowerDriverString(GL_RENDERER, renderer);
    // From here on IsHardwareAccelerated answers from this window's own flag and creates no probe.
    contextReady = true;
    // SetupPixelFormat has set accelerated to true; this test takes it back. The software renderer
    // of Windows reports "Microsoft Corporation" and "GDI Generic", and either name is enough.
    if (strstr(vendor, "microsoft corporation") != nullptr ||
        strstr(renderer, "gdi generic") != nullptr) {
        accelerated = false;
    }

    ResetView();
    glViewport(0, 0, width, height);
    return ok;
}

// Stops at the first step that fails and leaves the handles obtained so far in the members, where
// the destructor releases them.
bool KRenderWindowGL::CreateGLContext(int bitsPerPixel) {
    deviceContext = GetDC(window);
    PIXELFORMATDESCRIPTOR descriptor;
    // The pixel format has to be set before wglCreateContext, which takes it from the device
    // context. The cast turns a depth of -1 into 255 colour bits in the request.
    if (SetupPixelFormat(deviceContext, &descriptor, static_cast<uint8_t>(bitsPerPixel)) == 0) {
        return false;
    }
    glContext = wglCreateContext(deviceContext);
    if (glContext == nullptr)
        return false;
    if (!wglMakeCurrent(deviceContext, glContext))
        return false;
    return true;
}

int KRenderWindowGL::SetupPixelFormat(HDC dc, PIXELFORMATDESCRIPTOR *descriptor,
                                      uint8_t colourBits) {
    for (int attempt = 0; attempt < 2; attempt++) {
        // The second attempt, when the first found nothing, gives up the
        // depth buffer.
        memset(descriptor, 0, sizeof *descriptor);
        descriptor->nSize = sizeof *descriptor;
        descriptor->nVersion = 1;
        descriptor->dwFlags = PFD_DOUBLEBUFFER;
        descriptor->iPixelType = PFD_TYPE_RGBA;
        descriptor->cColorBits = colourBits;
        // With depthBuffer set, the attempts ask for 16 bits and then 0; without it, both ask for
        // 0.
        descriptor->cDepthBits = (attempt == 0 && depthBuffer) ? 16 : 0;
        descriptor->iLayerType = PFD_MAIN_PLANE;
        const int index = ChoosePixelFormat(dc, descriptor);
        if (index != 0 || attempt == 1) {
            accelerated = true;
            if (index != 0)
                SetPixelFormat(dc, index, descriptor);
            return index;
        }
    }
    return 0;
}

// Changes size and depth when both sizes are positive, otherwise the depth alone. A depth of zero
// or less counts as 16. Each request is tried with a refresh rate first and then without one.
bool KRenderWindowGL::SwitchDisplayMode(int16_t width, int16_t height, int16_t bitsPerPixel) {
    const DWORD depth = bitsPerPixel > 0 ? bitsPerPixel : 16;
    DEVMODEA request;
    KDesktop::ClearDisplaySettings(&request);
    const bool sized = width > 0 && height > 0;
    // Must come before the change, while the desktop's mode can still be read; the depth-only
    // branch below also takes its refresh rate from the saved record.
    SaveDesktopMode();
    if (sized) {
        request.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
        request.dmDisplayFrequency = 75;
    } else {
        request.dmFields = DM_BITSPERPEL | DM_DISPLAYFREQUENCY;
        request.dmDisplayFrequency = savedDesktopMode.dmDisplayFrequency;
    }
    request.dmBitsPerPel = depth;
    // A size of -1 becomes a huge DWORD here, which does no harm: without DM_PELSWIDTH and
    // DM_PELSHEIGHT in dmFields, both values are ignored.
    request.dmPelsWidth = static_cast<DWORD>(width);
    request.dmPelsHeight = static_cast<DWORD>(height);
    // CDS_FULLSCREEN makes the change temporary, so it is not stored as the user's desktop
    // setting.
    if (ChangeDisplaySettingsA(&request, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL)
        return true;

    // The refused attempt changed nothing: the saved mode is still the
    // desktop's.
    request.dmFields = sized ? (DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT) : DM_BITSPERPEL;
    // dmDisplayFrequency still holds its value, but without its flag the driver picks the rate.
    return ChangeDisplaySettingsA(&request, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

void KRenderWindowGL::SaveDesktopMode() {
    // While an earlier switch of this window is in force the current mode
    // is the window's own; the desktop's, saved before it, stays.
    if (desktopModeSaved)
        return;
    savedDesktopMode.dmSize = KDesktop::kDisplaySettingsSize;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &savedDesktopMode);
    desktopModeSaved = true;
}

void KRenderWindowGL::RestoreDesktopMode() {
    // The platform may have written a size of its own into the saved record.
    savedDesktopMode.dmSize = KDesktop::kDisplaySettingsSize;
    ChangeDisplaySettingsA(&savedDesktopMode, CDS_FULLSCREEN);
    // Lets the next switch save the desktop's mode afresh.
    desktopModeSaved = false;
}

// Returns the state in force after the call, not success: false means windowed, also when windowed
// was asked for. Without a live window nothing changes.
bool KRenderWindowGL::SetFullscreen(bool fullscreen) {
    if (fullscreen == this->fullscreen)
        return this->fullscreen;
    if (!IsWindow(window))
        return this->fullscreen;
    if (!fullscreen) {
        // Comes first so that GetSystemMetrics below reports the desktop's size and the window is
        // centred on that.
        RestoreDesktopMode();
        RECT outer;
        SetRect(&outer, 0, 0, width, height);
        AdjustWindowRect(&outer, kWindowedStyle, FALSE);
        const int outerWidth = outer.right - outer.left;
        const int outerHeight = outer.bottom - outer.top;
        // Replaces the whole style word. Both top-level styles contain WS_VISIBLE, so the window
        // stays shown through the toggle.
        SetWindowLongPtrA(window, GWL_STYLE, kWindowedStyle);
        MoveWindow(window, (GetSystemMetrics(SM_CXSCREEN) - outerWidth) / 2,
                   (GetSystemMetrics(SM_CYSCREEN) - outerHeight) / 2, outerWidth, outerHeight,
                   TRUE);
        UpdateWindow(window);
        this->fullscreen = false;
        return false;
    }
    // Uses the values stored by Create. A window created with depth -1 therefore goes full screen
    // in 16 bits.
    SwitchDisplayMode(width, height, bitsPerPixel);
    SetWindowLongPtrA(window, GWL_STYLE, kFullscreenStyle);
    MoveWindow(window, 0, 0, width, height, TRUE);
    UpdateWindow(window);
    this->fullscreen = true;
    return true;
}

// Before Create has finished on this object, the answer comes from a throwaway window with its own
// context. contextReady stays false here, so each such call probes again.
bool KRenderWindowGL::IsHardwareAccelerated() {
    if (!contextReady) {
        KRenderWindowGL *probe = new KRenderWindowGL();
        // Has to be set before Create, which reads it to choose size, style and brush.
        probe->probeMode = true;
        probe->Create(640, 480, 16, true, kEngineBanner);
        accelerated = probe->accelerated;
        delete probe;
    }
    quitRequested = false;
    return accelerated;
}

// Hands over the modes in the system's order until the callback returns false or
// EnumDisplaySettingsA has no mode with that index. A null callback does nothing.
void KRenderWindowGL::ForEachDisplayMode(KDisplayModeCallback callback) {
    if (callback == nullptr)
        return;
    for (DWORD mode = 0;; mode++) {
        DEVMODEA record;
        KDesktop::ClearDisplaySettings(&record);
        if (!EnumDisplaySettingsA(nullptr, mode, &record))
            return;
        g_glDisplayMode.width = static_cast<int32_t>(record.dmPelsWidth);
        g_glDisplayMode.height = static_cast<int32_t>(record.dmPelsHeight);
        g_glDisplayMode.bitsPerPixel = static_cast<int32_t>(record.dmBitsPerPel);
        g_glDisplayMode.frequency = static_cast<int32_t>(record.dmDisplayFrequency);
        if (!callback(&g_glDisplayMode))
            return;
    }
}

// Create reads this when it makes the window, so a parent set later does not move an existing one.
void KRenderWindowGL::SetParentWindow(HWND parent) {
    parentWindow = parent;
}

bool KRenderWindowGL::ApplyTextureRectangle() {
    KGraphicGL::SetRectangleTextureSupport(textureRectangle);
    return textureRectangle;
}

// Only stores the flag; ApplyTextureRectangle passes it on. Create can raise it but does not lower
// it, so false set beforehand becomes true if the driver lists the extension.
void KRenderWindowGL::SetTextureRectangle(bool enable) {
    textureRectangle = enable;
}

void KRenderWindowGL::SetBrightness(float brightness) {
    this->brightness = brightness;
}

// The width given to Create, 0 before that; it is not read back from the window.
int KRenderWindowGL::GetWidth() {
    return width;
}

int KRenderWindowGL::GetHeight() {
    return height;
}

void KRenderWindowGL::SetMessageHook(KMessageHook hook) {
    messageHook = hook;
}

void KRenderWindowGL::SetEventCallback(KEventCallback callback) {
    eventCallback = callback;
}

void KRenderWindowGL::SetVisible(bool visible) {
    ShowWindow(window, visible ? SW_SHOW : SW_HIDE);
}

bool KRenderWindowGL::IsVisible() {
    return IsWindowVisible(window) != 0;
}

// Takes corners in pixels with y down, while glScissor wants the lower-left corner with y up. At
// height 480, the corners (10, 20) and (110, 70) give x 10, y 480 - 70 = 410, width 100, height
// 50. The second corner must not lie left of or above the first: OpenGL rejects negative sizes.
// The test stays enabled afterwards.
void KRenderWindowGL::SetClipRect(int x1, int y1, int x2, int y2) {
    glScissor(x1, height - y2, x2 - x1, y2 - y1);
    glEnable(GL_SCISSOR_TEST);
}
