// KGraphicD3D: the picture over DirectDraw 7 / Direct3D 7. Each picture owns
// one surface: a managed texture (32-bit ARGB8888, or 16-bit ARGB4444 /
// RGB555) drawn as D3DLVERTEX quads, or, after a keyed load, an off-screen
// plain surface copied to the back buffer with BltFast. The class keeps, for
// every picture at once, the DirectDraw objects and screen size the Direct3D
// window hands over, the bound-texture cache and a registry of live pictures
// so that the window can have them all made again after a loss of surfaces.
//
// Leaves out: vertex buffers, state blocks and render-state tracking (the
// states a draw needs are set again on every draw); any transparent-colour
// pass for grabs and pixel arrays; UpdateFromPixels (nothing is kept).
//
// Files: KGraphicD3D.cpp (statics, registry, restore, settings),
// KGraphicD3DDraw.cpp (the blits and primitives), KGraphicD3DLoad.cpp (file
// and memory loads, keyed surfaces, fast copies), KGraphicD3DGrab.cpp (screen
// grabs, pixel arrays, copies from the back buffer).
#pragma once

#include <windows.h>

#include <d3d.h>
#include <ddraw.h>

#include <cstdint>
#include <vector>

#include "KGraphic.h"

class KImage;

class KGraphicD3D : public KGraphic {
public:
    KGraphicD3D();
    ~KGraphicD3D() override;

    bool LoadKeyedPicture(const char *file, int keyX, int keyY) override;
    void BlitFast(float sx1, float sy1, float sx2, float sy2, int16_t dx, int16_t dy) override;
    void BlitFastKeyed(float sx1, float sy1, float sx2, float sy2, int16_t dx, int16_t dy) override;
    bool LoadPictureFromMemory(const char *name, const void *data, int size, bool trueColour,
                               bool hasAlpha) override;
    bool LoadKeyedPictureFromMemory(const char *name, const void *data, int size, int keyX,
                                    int keyY) override;
    bool LoadPictureWithMask(const char *file, const char *maskFile, bool trueColour) override;
    bool LoadPicture(const char *file, bool trueColour, bool hasAlpha) override;
    void FreePicture() override;
    float GetWidth() override;
    float GetHeight() override;
    void SetTextureFiltering(bool linear) override;
    void DrawFilledRect(float x1, float y1, float x2, float y2, float r, float g, float b,
                        float a) override;
    void DrawLine(float x1, float y1, float x2, float y2, float r, float g, float b,
                  float a) override;
    void DrawPixel(float x, float y, float r, float g, float b, float a) override;
    void Blit(float sx1, float sy1, float sx2, float sy2, int16_t dx, int16_t dy, bool mirrorX,
              bool mirrorY) override;
    void BlitRotoZoom(float sx1, float sy1, float sx2, float sy2, int16_t dx, int16_t dy,
                      float angle, float zoom, bool mirrorX, bool mirrorY) override;
    void BlitAlpha(float sx1, float sy1, float sx2, float sy2, int16_t dx, int16_t dy, bool mirrorX,
                   bool mirrorY) override;
    void BlitAlphaRotoZoom(float sx1, float sy1, float sx2, float sy2, int16_t dx, int16_t dy,
                           float angle, float zoom, float alpha, bool mirrorX, bool mirrorY,
                           float centreX, float centreY) override;
    void BlitF(float sx1, float sy1, float sx2, float sy2, float dx, float dy, bool mirrorX,
               bool mirrorY) override;
    void BlitRotoZoomF(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float angle,
                       float zoom, bool mirrorX, bool mirrorY) override;
    void BlitAlphaF(float sx1, float sy1, float sx2, float sy2, float dx, float dy, bool mirrorX,
                    bool mirrorY) override;
    void BlitAlphaRotoZoomF(float sx1, float sy1, float sx2, float sy2, float dx, float dy,
                            float angle, float zoom, float alpha, bool mirrorX, bool mirrorY,
                            float centreX, float centreY) override;
    void BlitWholeRotated(int16_t x, int16_t y, int16_t width, int16_t height, float textureExtent,
                          float angle) override;
    void BlitQuad(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3, float sx4,
                  float sy4, float dx1, float dy1, float dx2, float dy2, float dx3, float dy3,
                  float dx4, float dy4) override;
    void SetBlendMode(int mode) override;
    void SetBlendFactors(int source, int destination) override;
    void BlitStretch(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2,
                     float dy2, float alpha, float angle, bool mirrorX, bool mirrorY, float centreX,
                     float centreY) override;
    bool GrabScreen(KPixelCallback callback) override;
    bool GrabScreenQuick() override;
    void SetTransparentColor(bool enable, uint8_t r, uint8_t g, uint8_t b) override;
    void SetTextureWrap(bool repeat) override;
    void SetColor(float r, float g, float b, float a) override;
    bool MakeFromPixels(uint32_t *pixels, int width, int height, bool trueColour) override;
    void UpdateFromPixels() override;
    void FinishRendering() override;
    bool CopyFromScreen(int x, int y, int width, int height) override;
    bool CopyFromScreen256() override;
    void SelectTexture() override;
    void SetScale(float scaleX, float scaleY) override;

    // Called by the Direct3D window each time it has made a device: stores
    // the objects (not owned) and the back buffer's size and depth, forgets
    // the bound texture and sets the device's initial render states.
    static void SetDevice(IDirectDraw7 *directDraw, IDirect3DDevice7 *device,
                          IDirectDrawSurface7 *backBuffer, int width, int height, int bitsPerPixel);
    // Offsets added to texture coordinates (u, v) and vertex positions (x, y)
    // by the textured quads and the primitives.
    static void SetTexelOffsets(float u, float v, float x, float y);
    // RestoreSurface on every live picture, first-constructed first; called
    // after the window has rebuilt its surfaces and device.
    static void RestoreAll();

    // Releases the surface and makes it again from the remembered load:
    // file pictures are loaded again, owner-made ones (restoreState 1) are
    // marked 2 for their owner. True when a reload succeeded.
    bool RestoreSurface();
    // Makes the surface the texture of stage 0 unless it already is; false
    // when the device refuses it. The picture must have a surface.
    bool BindIfNeeded();

    // Shared by every picture; the window owns the objects.
    static IDirectDraw7 *directDraw;
    static IDirect3DDevice7 *device;
    static IDirectDrawSurface7 *backBuffer;
    // Surface last bound to texture stage 0 by the picture class (no
    // reference held); the window clears it when it binds something else.
    static IDirectDrawSurface7 *currentTexture;
    static int32_t screenWidth;
    static int32_t screenHeight;
    static int32_t screenBitsPerPixel;
    static float texelOffsetU;
    static float texelOffsetV;
    static float pixelOffsetX;
    static float pixelOffsetY;
    // Live pictures in construction order; owns nothing.
    static std::vector<KGraphicD3D *> instances;
    // The window is between two devices and calls RestoreAll once it has the
    // next one: a load asked for meanwhile fails but keeps what it was asked
    // (names, mask, key), so that restore makes the picture.
    static bool awaitingDevice;

    // Float to int, truncated toward zero; past the int range the nearest
    // end, NaN 0 (a plain conversion would be undefined there).
    static int TruncateToInt(float value);

protected:
    // The textured quad of the Blit family: source in whole pixels, placed
    // through the WORLD transform at (dx, dy), which it puts back.
    void DrawTexturedQuadF(int sx1, int sy1, int sx2, int sy2, float dx, float dy, bool mirrorX,
                           bool mirrorY);
    // The stretched quad of BlitStretch; leaves WORLD for its caller to restore.
    void DrawStretchedQuad(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2,
                           float y2);
    // Addressing, filtering, blend factors and binding shared by the textured
    // draws; false when the texture cannot be bound (draw nothing).
    bool ApplyTexturedState();
    // Vertex colour of the textured draws.
    D3DCOLOR DrawColour() const;

    // Decode a picture file (through KPictureFile, within the kit's limits)
    // or a buffer by the extension the name holds; null when it cannot be
    // read or no decoder matches. The caller deletes the image.
    static KImage *DecodePictureFile(const char *file);
    static KImage *DecodePictureMemory(const char *name, const void *data, int size);

    bool UploadFromFile32(const char *file, const char *maskFile);
    bool UploadFromMemory32(const char *name, const void *data, int size);
    bool UploadFromFile16(const char *file, const char *maskFile, bool hasAlpha);
    bool UploadFromMemory16(const char *name, const void *data, int size, bool hasAlpha);
    // The steps the four uploads share: fromFile picks the file decoder (and
    // the mask), is32 ARGB8888 over the 16-bit formats, alphaFlag the
    // caller's hasAlpha for the 16-bit format choice.
    bool UploadTexture(const char *name, const void *data, int size, bool fromFile,
                       const char *maskFile, bool is32, bool alphaFlag);
    // The first steps of both keyed loads; false when there is no device to
    // load on.
    bool BeginKeyedLoad(const char *name, int keyX, int keyY);
    // The keyed load after its first checks, from a decoded image.
    bool LoadKeyedImage(KImage *image, int keyX, int keyY);
    void FastCopy(float sx1, float sy1, float sx2, float sy2, int16_t dx, int16_t dy, DWORD flags);
    void SetFileName(const char *name);

    float scaleX;
    float scaleY;
    bool hasMask;
    char fileName[260];
    char maskFileName[260];
    int32_t blendSource;
    int32_t blendDestination;
    IDirectDrawSurface7 *surface;
    bool isKeyed;
    int32_t keyX;
    int32_t keyY;
    int32_t filterValue;
    int32_t addressValue;
    bool trueColour;
    bool hasAlpha;
    float textureWidth;
    float textureHeight;
    float height;
    float width;
    bool colorKeyEnabled;
    bool wrapRepeat;
    bool linearFiltering;
    uint8_t keyRed;
    uint8_t keyGreen;
    uint8_t keyBlue;
    bool modulate;
    float modRed;
    float modGreen;
    float modBlue;
    float modAlpha;
    float drawAlpha;

private:
    void RegisterInstance();
    void UnregisterInstance();

    KGraphicD3D(const KGraphicD3D &) = delete;
    KGraphicD3D &operator=(const KGraphicD3D &) = delete;
};
