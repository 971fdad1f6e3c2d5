// Direct3D window: construction, Create, the surface sets, the z-buffer, the
// device, the release of everything and the full-screen switch.
#include "KRenderWindowD3D.h"

#include <cstdio>
#include <cstring>

#include "KClock.h"
#include "KDesktop.h"
#include "KGraphicD3D.h"
#include "KUserInput.h"

const char kD3DWindowClassName[] = "http://www.tarn-games.example  Tarn Game Library.";

namespace {

const int kIconResource = 160;

KRenderWindowD3D::DirectDrawCreator g_directDrawCreator = nullptr;

// Set by ZBufferFormatCallback when a device type offered the wanted format.
bool g_zBufferFormatFound = false;

template <typename T> void ReleaseAndClear(T *&object) {
    if (object) {
        object->Release();
        object = nullptr;
    }
}

} // namespace

void KRenderWindowD3D::SetDirectDrawCreator(DirectDrawCreator creator) {
    g_directDrawCreator = creator;
}

KRenderWindowD3D::KRenderWindowD3D(bool depthBuffer)
    : visibleAtCreate(true), softwareCursor(false), parentWindow(nullptr), window(nullptr),
      directDraw(nullptr), primarySurface(nullptr), backBuffer(nullptr), zBufferSurface(nullptr),
      direct3D(nullptr), device(nullptr), clearColor(0), messageHook(nullptr),
      eventCallback(nullptr), frameInterval(0), depthBuffer(depthBuffer), brightness(1.0f),
      fullscreen(false), width(0), height(0), bitsPerPixel(0), quitRequested(false),
      rebuildPending(false), lastRebuildAttempt(0) {
    memset(&savedDesktopMode, 0, sizeof(savedDesktopMode));
    title[0] = '\0';
}

KRenderWindowD3D::~KRenderWindowD3D() {
    softwareCursor = false;
    ReleaseDirectX();
    fullscreen = false;
    clearColor = 0;
    // Cleared before the window goes, so its WM_DESTROY reaches neither.
    eventCallback = nullptr;
    messageHook = nullptr;
    frameInterval = 0;
    brightness = 1.0f;
    if (window && IsWindow(window))
        DestroyWindow(window);
    window = nullptr;
}

bool KRenderWindowD3D::Create(int16_t width, int16_t height, int16_t bitsPerPixel, bool windowed,
                              const char *title) {
    this->width = width;
    this->height = height;
    this->bitsPerPixel = bitsPerPixel;
    fullscreen = !windowed;
    return CreateMainWindow(width, height, bitsPerPixel, title);
}

bool KRenderWindowD3D::CreateMainWindow(int16_t width, int16_t height, int16_t bitsPerPixel,
                                        const char *title) {
    (void)width;
    (void)height;
    const DWORD visible = visibleAtCreate ? WS_VISIBLE : 0;
    const char *caption = title ? title : "";
    snprintf(this->title, sizeof(this->title), "%s", caption);
    return MakeWindow(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | visible, WS_POPUP | visible,
                      bitsPerPixel, caption);
}

bool KRenderWindowD3D::RecreateMainWindow(int16_t width, int16_t height, int16_t bitsPerPixel,
                                          const char *title) {
    (void)width;
    (void)height;
    return MakeWindow(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, WS_POPUP | WS_VISIBLE,
                      bitsPerPixel, title);
}

bool KRenderWindowD3D::MakeWindow(DWORD windowedStyle, DWORD fullscreenStyle, int16_t bitsPerPixel,
                                  const char *title) {
    // The desktop depth changes first, full screen included, so the screen
    // size read below is the one after the change.
    if (bitsPerPixel != -1)
        SwitchDisplayMode(bitsPerPixel);

    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);

    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = {};
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = WindowProcD3D;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconResource));
    windowClass.hCursor = nullptr;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kD3DWindowClassName;

    SetCursor(LoadCursorA(nullptr, IDC_ARROW));

    DWORD style = fullscreen ? fullscreenStyle : windowedStyle;
    if (parentWindow)
        style = WS_POPUP | WS_CHILD | WS_VISIBLE;

    // Fails harmlessly when an earlier window of this process registered it.
    RegisterClassA(&windowClass);

    RECT outer;
    SetRect(&outer, 0, 0, width, height);
    AdjustWindowRect(&outer, style, FALSE);
    const int outerWidth = outer.right - outer.left;
    const int outerHeight = outer.bottom - outer.top;

    // Read before the window exists, while it cannot yet have skewed the
    // platform's idea of the pointer (see CoverScreen).
    POINT pointer = {0, 0};
    const bool pointerKnown = GetCursorPos(&pointer) != FALSE;

    if (parentWindow) {
        window = CreateWindowExA(0, kD3DWindowClassName, title, style, 0, 0, width, height,
                                 parentWindow, nullptr, instance, nullptr);
    } else {
        window = CreateWindowExA(0, kD3DWindowClassName, title, style,
                                 (screenWidth - outerWidth) / 2, (screenHeight - outerHeight) / 2,
                                 outerWidth, outerHeight, nullptr, nullptr, instance, nullptr);
    }
    if (!window)
        return false;

    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    KUserInput::Init(window);
    if (!InitDirectX())
        return false;
    if (fullscreen && !parentWindow)
        CoverScreen(pointerKnown ? &pointer : nullptr);
    return true;
}

void KRenderWindowD3D::CoverScreen(const POINT *pointer) {
    // The window was made centred on the desktop as it was before the mode
    // change; it now covers the new screen. Exclusive mode set the z-order,
    // which stays.
    SetWindowPos(window, nullptr, 0, 0, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    if (!pointer)
        return;
    // Under Wine, pointer events that the X server sent while the window was
    // still centred are read against its new place: for a moment the pointer
    // seems off by the window's old offset, and the saver would end on the
    // first small move. Those events are taken in here (no message is
    // handled), and a pointer put back where it was makes Wine drop any older
    // one still to come.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
    POINT now;
    if (GetCursorPos(&now) && (now.x != pointer->x || now.y != pointer->y))
        SetCursorPos(pointer->x, pointer->y);
}

bool KRenderWindowD3D::SwitchDisplayMode(int16_t bitsPerPixel) {
    const DWORD depth = bitsPerPixel <= 0 ? 16 : static_cast<DWORD>(bitsPerPixel);

    savedDesktopMode.dmSize = KDesktop::kDisplaySettingsSize;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &savedDesktopMode);

    DEVMODEA request;
    KDesktop::ClearDisplaySettings(&request);
    request.dmFields = DM_BITSPERPEL | DM_DISPLAYFREQUENCY;
    request.dmBitsPerPel = depth;
    request.dmDisplayFrequency = savedDesktopMode.dmDisplayFrequency;
    if (ChangeDisplaySettingsA(&request, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL)
        return true;

    // Some drivers refuse the refresh rate they report: ask for the depth alone.
    savedDesktopMode.dmSize = KDesktop::kDisplaySettingsSize;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &savedDesktopMode);
    request.dmFields = DM_BITSPERPEL;
    request.dmDisplayFrequency = 0;
    return ChangeDisplaySettingsA(&request, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

bool KRenderWindowD3D::InitDirectX() {
    if (fullscreen ? !InitFullscreenSurfaces() : !InitWindowedSurfaces())
        return false;
    if (!CreateD3DDevice())
        return false;
    D3DVIEWPORT7 viewport = {0,    0,   static_cast<DWORD>(width), static_cast<DWORD>(height),
                             0.0f, 1.0f};
    if (FAILED(device->SetViewport(&viewport)))
        return false;
    KGraphicD3D::SetDevice(directDraw, device, backBuffer, width, height, bitsPerPixel);
    return true;
}

bool KRenderWindowD3D::CreateDirectDraw() {
    // The pair the window already holds is used again; half a pair (its
    // Direct3D object was refused) is dropped and both are made anew.
    if (directDraw && direct3D)
        return true;
    ReleaseAndClear(direct3D);
    ReleaseAndClear(directDraw);
    DirectDrawCreator create = g_directDrawCreator ? g_directDrawCreator : DirectDrawCreateEx;
    void *created = nullptr;
    if (FAILED(create(nullptr, &created, IID_IDirectDraw7, nullptr)) || !created)
        return false;
    directDraw = static_cast<IDirectDraw7 *>(created);
    void *d3d = nullptr;
    if (FAILED(directDraw->QueryInterface(IID_IDirect3D7, &d3d)) || !d3d)
        return false;
    direct3D = static_cast<IDirect3D7 *>(d3d);
    return true;
}

bool KRenderWindowD3D::InitWindowedSurfaces() {
    if (!CreateDirectDraw())
        return false;
    if (FAILED(directDraw->SetCooperativeLevel(window, DDSCL_NORMAL)))
        return false;

    DDSURFACEDESC2 primaryDesc;
    memset(&primaryDesc, 0, sizeof(primaryDesc));
    primaryDesc.dwSize = sizeof(primaryDesc);
    primaryDesc.dwFlags = DDSD_CAPS;
    primaryDesc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY;
    if (FAILED(directDraw->CreateSurface(&primaryDesc, &primarySurface, nullptr))) {
        primarySurface = nullptr;
        return false;
    }

    DDSURFACEDESC2 backDesc;
    memset(&backDesc, 0, sizeof(backDesc));
    backDesc.dwSize = sizeof(backDesc);
    backDesc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    backDesc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
    backDesc.dwWidth = width;
    backDesc.dwHeight = height;
    if (FAILED(directDraw->CreateSurface(&backDesc, &backBuffer, nullptr))) {
        backBuffer = nullptr;
        return false;
    }

    if (depthBuffer && !CreateZBuffer())
        return false;

    IDirectDrawClipper *clipper = nullptr;
    if (FAILED(directDraw->CreateClipper(0, &clipper, nullptr)) || !clipper)
        return false;
    clipper->SetHWnd(0, window);
    primarySurface->SetClipper(clipper);
    // The primary surface keeps its own reference.
    clipper->Release();

    ClearSurface(primarySurface);
    ClearSurface(backBuffer);
    return true;
}

bool KRenderWindowD3D::InitFullscreenSurfaces() {
    if (!CreateDirectDraw())
        return false;
    if (FAILED(directDraw->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT |
                                                           DDSCL_EXCLUSIVE | DDSCL_FPUSETUP))) {
        return false;
    }
    if (bitsPerPixel <= 0)
        bitsPerPixel = 16;
    if (FAILED(directDraw->SetDisplayMode(width, height, bitsPerPixel, 0, 0))) {
        // Shown nowhere to the user; a debugger sees it.
        char text[80];
        snprintf(text, sizeof(text), "Could not switch screen to %dx%d %d bits", width, height,
                 bitsPerPixel);
        OutputDebugStringA(text);
        return false;
    }

    DDSURFACEDESC2 primaryDesc;
    memset(&primaryDesc, 0, sizeof(primaryDesc));
    primaryDesc.dwSize = sizeof(primaryDesc);
    primaryDesc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    primaryDesc.dwBackBufferCount = 1;
    primaryDesc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX |
                                 DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
    if (FAILED(directDraw->CreateSurface(&primaryDesc, &primarySurface, nullptr))) {
        primarySurface = nullptr;
        return false;
    }

    DDSCAPS2 backCaps;
    memset(&backCaps, 0, sizeof(backCaps));
    backCaps.dwCaps = DDSCAPS_BACKBUFFER;
    if (FAILED(primarySurface->GetAttachedSurface(&backCaps, &backBuffer))) {
        backBuffer = nullptr;
        return false;
    }

    if (depthBuffer && !CreateZBuffer())
        return false;

    primarySurface->SetClipper(nullptr);
    backBuffer->SetClipper(nullptr);
    ClearSurface(primarySurface);
    ClearSurface(backBuffer);
    return true;
}

void KRenderWindowD3D::ClearSurface(IDirectDrawSurface7 *surface) {
    if (!surface)
        return;
    DDBLTFX fx;
    memset(&fx, 0, sizeof(fx));
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = 0;
    surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

HRESULT CALLBACK KRenderWindowD3D::ZBufferFormatCallback(DDPIXELFORMAT *offered, void *wanted) {
    if (!offered || !wanted)
        return D3DENUMRET_CANCEL;
    DDPIXELFORMAT *format = static_cast<DDPIXELFORMAT *>(wanted);
    // Exact flags: a format that adds a stencil part is passed over.
    if (offered->dwFlags == format->dwFlags) {
        memcpy(format, offered, sizeof(DDPIXELFORMAT));
        g_zBufferFormatFound = true;
        return D3DENUMRET_CANCEL;
    }
    return D3DENUMRET_OK;
}

bool KRenderWindowD3D::CreateZBuffer() {
    struct Search {
        const GUID *deviceType;
        DWORD memory;
    };
    const Search searches[] = {
        {&IID_IDirect3DTnLHalDevice, DDSCAPS_VIDEOMEMORY},
        {&IID_IDirect3DHALDevice, DDSCAPS_VIDEOMEMORY},
        {&IID_IDirect3DMMXDevice, DDSCAPS_SYSTEMMEMORY},
        {&IID_IDirect3DRGBDevice, DDSCAPS_SYSTEMMEMORY},
    };

    g_zBufferFormatFound = false;
    DDPIXELFORMAT format;
    memset(&format, 0, sizeof(format));
    format.dwSize = sizeof(format);
    format.dwFlags = DDPF_ZBUFFER;

    // With no format offered the bare template (no depth named) goes to video memory.
    DWORD memory = DDSCAPS_VIDEOMEMORY;
    for (const Search &search : searches) {
        direct3D->EnumZBufferFormats(*search.deviceType, ZBufferFormatCallback, &format);
        if (g_zBufferFormatFound) {
            memory = search.memory;
            break;
        }
    }

    DDSURFACEDESC2 desc;
    memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | memory;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddpfPixelFormat = format;
    if (FAILED(directDraw->CreateSurface(&desc, &zBufferSurface, nullptr))) {
        zBufferSurface = nullptr;
        return false;
    }
    return backBuffer->AddAttachedSurface(zBufferSurface) == DD_OK;
}

bool KRenderWindowD3D::CreateD3DDevice() {
    if (device) {
        device->EndScene();
        ReleaseAndClear(device);
    }
    // The MMX device is not tried.
    const GUID *const types[] = {&IID_IDirect3DTnLHalDevice, &IID_IDirect3DHALDevice,
                                 &IID_IDirect3DRGBDevice};
    for (const GUID *type : types) {
        if (SUCCEEDED(direct3D->CreateDevice(*type, backBuffer, &device)) && device)
            break;
        device = nullptr;
    }
    if (!device)
        return false;

    D3DVIEWPORT7 viewport = {0,    0,   static_cast<DWORD>(width), static_cast<DWORD>(height),
                             0.0f, 1.0f};
    if (FAILED(device->SetViewport(&viewport)))
        return false;
    KGraphicD3D::SetDevice(directDraw, device, backBuffer, width, height, bitsPerPixel);
    // The scene stays open until FlipFrame closes it.
    device->BeginScene();
    return true;
}

void KRenderWindowD3D::ForgetPictureDevice() {
    // Pictures must not go on using objects released here; another window's
    // objects are left alone.
    if (KGraphicD3D::device == device || KGraphicD3D::directDraw == directDraw ||
        KGraphicD3D::backBuffer == backBuffer) {
        KGraphicD3D::SetDevice(nullptr, nullptr, nullptr, width, height, bitsPerPixel);
    }
}

void KRenderWindowD3D::ReleaseSurfaces() {
    if (device) {
        device->EndScene();
        ReleaseAndClear(device);
    }
    ReleaseAndClear(zBufferSurface);
    // In full screen the back buffer belongs to the primary's flip chain.
    if (fullscreen) {
        backBuffer = nullptr;
    } else {
        ReleaseAndClear(backBuffer);
    }
    ReleaseAndClear(primarySurface);
}

bool KRenderWindowD3D::ReleaseDirectX() {
    if (device || directDraw || backBuffer)
        ForgetPictureDevice();
    // No EndScene before the release here.
    ReleaseAndClear(device);
    ReleaseAndClear(direct3D);
    ReleaseAndClear(zBufferSurface);
    if (!fullscreen)
        ReleaseAndClear(backBuffer);
    ReleaseAndClear(primarySurface);
    ReleaseAndClear(directDraw);
    backBuffer = nullptr;
    SetRebuildPending(false);
    return true;
}

bool KRenderWindowD3D::SetFullscreen(bool fullscreen) {
    if (fullscreen == this->fullscreen)
        return this->fullscreen;
    ReleaseDirectX();
    brightness = 1.0f;
    // Its WM_DESTROY sets the quit flag and posts WM_QUIT; the flag is
    // cleared below, the WM_QUIT stays queued.
    if (window && IsWindow(window))
        DestroyWindow(window);
    window = nullptr;
    this->fullscreen = fullscreen;
    memset(&savedDesktopMode, 0, sizeof(savedDesktopMode));
    // The pictures are made again only on a device: a new window whose
    // DirectX objects could not all be made is tried again like a failed
    // lost-surface rebuild, and that rebuild restores them.
    if (RecreateMainWindow(width, height, bitsPerPixel, title)) {
        KGraphicD3D::RestoreAll();
    } else if (window) {
        RebuildFailed();
    }
    quitRequested = false;
    return true;
}
