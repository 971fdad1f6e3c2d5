// KGraphicD3D: class statics, construction, the registry of live pictures,
// the device set-up, binding and the restore after lost surfaces, and the
// drawing settings (blend factors, filtering, wrapping, colours, scale).
#include "KGraphicD3D.h"

#include <cstring>

#include "KBlitGeometry.h"

IDirectDraw7 *KGraphicD3D::directDraw = nullptr;
IDirect3DDevice7 *KGraphicD3D::device = nullptr;
IDirectDrawSurface7 *KGraphicD3D::backBuffer = nullptr;
IDirectDrawSurface7 *KGraphicD3D::currentTexture = nullptr;
int32_t KGraphicD3D::screenWidth = 0;
int32_t KGraphicD3D::screenHeight = 0;
int32_t KGraphicD3D::screenBitsPerPixel = 0;
float KGraphicD3D::texelOffsetU = 0.0f;
float KGraphicD3D::texelOffsetV = 0.0f;
float KGraphicD3D::pixelOffsetX = -0.5f;
float KGraphicD3D::pixelOffsetY = -0.5f;
std::vector<KGraphicD3D *> KGraphicD3D::instances;
bool KGraphicD3D::awaitingDevice = false;

KGraphicD3D::KGraphicD3D() {
    isKeyed = false;
    restoreState = 0;
    width = 0.0f;
    height = 0.0f;
    textureWidth = 0.0f;
    textureHeight = 0.0f;
    KGraphicD3D::SetBlendMode(K_BLEND_ALPHA);
    colorKeyEnabled = false;
    wrapRepeat = false;
    KGraphicD3D::SetTextureWrap(false);
    surface = nullptr;
    keyRed = 0;
    keyGreen = 0;
    keyBlue = 0;
    modRed = 1.0f;
    modGreen = 1.0f;
    modBlue = 1.0f;
    modAlpha = 1.0f;
    modulate = false;
    drawAlpha = 1.0f;
    linearFiltering = false;
    filterValue = D3DTFG_POINT;
    KGraphicD3D::SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    fileName[0] = '\0';
    maskFileName[0] = '\0';
    scaleX = 1.0f;
    scaleY = 1.0f;
    hasMask = false;
    trueColour = false;
    hasAlpha = false;
    // Only a keyed load reads these, after setting them; zero keeps them defined.
    keyX = 0;
    keyY = 0;
    RegisterInstance();
}

KGraphicD3D::~KGraphicD3D() {
    UnregisterInstance();
    KGraphicD3D::FreePicture();
}

void KGraphicD3D::RegisterInstance() {
    instances.push_back(this);
}

void KGraphicD3D::UnregisterInstance() {
    for (size_t i = 0; i < instances.size(); ++i) {
        if (instances[i] == this) {
            instances.erase(instances.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void KGraphicD3D::SetDevice(IDirectDraw7 *newDirectDraw, IDirect3DDevice7 *newDevice,
                            IDirectDrawSurface7 *newBackBuffer, int width, int height,
                            int bitsPerPixel) {
    directDraw = newDirectDraw;
    device = newDevice;
    backBuffer = newBackBuffer;
    currentTexture = nullptr;

    if (device) {
        // Blending, filtering and addressing are set again by every draw from
        // the picture's own fields; these are the states no draw touches.
        device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
        device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRENDERSTATE_COLORVERTEX, TRUE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
        device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
        device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, FALSE);
        device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, FALSE);
        device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, FALSE);
        device->SetRenderState(D3DRENDERSTATE_CLIPPING, TRUE);
        device->SetRenderState(D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_NONE);
        device->SetRenderState(D3DRENDERSTATE_EDGEANTIALIAS, FALSE);
    }

    screenWidth = width;
    screenHeight = height;
    screenBitsPerPixel = bitsPerPixel;
}

void KGraphicD3D::SetTexelOffsets(float u, float v, float x, float y) {
    texelOffsetU = u;
    texelOffsetV = v;
    pixelOffsetX = x;
    pixelOffsetY = y;
}

void KGraphicD3D::RestoreAll() {
    // Restoring makes and destroys no pictures, so the list is stable here.
    for (size_t i = 0; i < instances.size(); ++i)
        instances[i]->RestoreSurface();
}

bool KGraphicD3D::RestoreSurface() {
    // A lost surface is never given back with its own Restore: it is released
    // and the picture is made again from what it remembers.
    if (surface) {
        surface->Release();
        surface = nullptr;
    }
    if (restoreState == 1) {
        restoreState = 2;
        return false;
    }
    if (restoreState != 0)
        return false;

    // The loads below overwrite the names, so they get copies.
    char name[sizeof fileName];
    memcpy(name, fileName, sizeof name);
    name[sizeof name - 1] = '\0';
    if (name[0] == '\0')
        return false;

    bool loaded;
    if (isKeyed) {
        loaded = LoadKeyedPicture(name, keyX, keyY);
    } else if (hasMask) {
        char mask[sizeof maskFileName];
        memcpy(mask, maskFileName, sizeof mask);
        mask[sizeof mask - 1] = '\0';
        loaded = LoadPictureWithMask(name, mask, true);
    } else {
        loaded = LoadPicture(name, trueColour, hasAlpha);
    }
    currentTexture = nullptr;
    return loaded;
}

bool KGraphicD3D::BindIfNeeded() {
    // An empty picture has nothing to bind (and no surface to test for loss).
    if (!surface)
        return false;
    if (surface == currentTexture)
        return true;
    if (!device || FAILED(device->SetTexture(0, surface)))
        return false;
    currentTexture = surface;
    // The draw that asked goes on with this binding; the restore clears the
    // cache so the next draw binds the new surface.
    if (surface->IsLost() == DDERR_SURFACELOST)
        RestoreSurface();
    return true;
}

void KGraphicD3D::FreePicture() {
    if (!surface)
        return;
    surface->DeleteAttachedSurface(0, nullptr);
    surface->Release();
    surface = nullptr;
}

float KGraphicD3D::GetWidth() {
    return width;
}

float KGraphicD3D::GetHeight() {
    return height;
}

void KGraphicD3D::SetBlendMode(int mode) {
    KBlendFactors factors;
    if (!KBlitGeometry::BlendModeFactors(mode, &factors))
        return;
    blendSource = factors.d3dSource;
    blendDestination = factors.d3dDestination;
}

void KGraphicD3D::SetBlendFactors(int source, int destination) {
    blendSource = source;
    blendDestination = destination;
}

void KGraphicD3D::SetScale(float newScaleX, float newScaleY) {
    scaleX = newScaleX;
    scaleY = newScaleY;
}

void KGraphicD3D::SetTextureFiltering(bool linear) {
    linearFiltering = linear;
    filterValue = linear ? D3DTFG_LINEAR : D3DTFG_POINT;
}

void KGraphicD3D::SetTextureWrap(bool repeat) {
    wrapRepeat = repeat;
    addressValue = repeat ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
}

void KGraphicD3D::SetTransparentColor(bool enable, uint8_t r, uint8_t g, uint8_t b) {
    colorKeyEnabled = enable;
    keyRed = r;
    keyGreen = g;
    keyBlue = b;
}

static float Clamp01(float v) {
    return v > 1.0f ? 1.0f : (v < 0.0f ? 0.0f : v);
}

void KGraphicD3D::SetColor(float r, float g, float b, float a) {
    if (r == 1.0f && g == 1.0f && b == 1.0f && a == 1.0f) {
        modulate = false;
        return;
    }
    modRed = Clamp01(r);
    modGreen = Clamp01(g);
    modBlue = Clamp01(b);
    modAlpha = Clamp01(a);
    modulate = true;
}

void KGraphicD3D::SelectTexture() {
    // Without a surface there is nothing to select; the cache stays true.
    if (!surface || !device)
        return;
    currentTexture = surface;
    device->SetTexture(0, surface);
}

void KGraphicD3D::SetFileName(const char *name) {
    if (!name) {
        fileName[0] = '\0';
        return;
    }
    strncpy(fileName, name, sizeof fileName - 1);
    fileName[sizeof fileName - 1] = '\0';
}

int KGraphicD3D::TruncateToInt(float value) {
    if (!(value == value))
        return 0;
    if (value >= 2147483648.0f)
        return 2147483647;
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(value);
}
