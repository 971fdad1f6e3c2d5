// The engine's picture: one texture plus the state it is drawn with. Abstract;
// KGraphicGL and KGraphicD3D implement it. The order of the virtual operations
// is fixed (destructor first) and must not change.
#pragma once

#include <cstdint>

// Blend-factor presets for SetBlendMode; any other value leaves the factors as
// they are.
enum KBlendMode {
    K_BLEND_SRCALPHA_DSTALPHA = 0,
    K_BLEND_ALPHA = 1, // source alpha, one minus source alpha (the default)
    K_BLEND_PREMULTIPLIED = 2,
    K_BLEND_ERASE = 3,
    K_BLEND_ADDITIVE = 4,
    K_BLEND_COPY = 5,
    K_BLEND_INVERSE_ADDITIVE = 6,
};

// Called for every pixel of a screen grab before it is stored; may change the
// 8-bit channel values in place.
typedef void (*KPixelCallback)(int x, int y, int *red, int *green, int *blue);

class KGraphic {
public:
    virtual ~KGraphic() {}

    virtual bool LoadKeyedPicture(const char *file, int keyX, int keyY) = 0;
    virtual void BlitFast(float sx1, float sy1, float sx2, float sy2, int16_t dx, int16_t dy) = 0;
    virtual void BlitFastKeyed(float sx1, float sy1, float sx2, float sy2, int16_t dx,
                               int16_t dy) = 0;
    virtual bool LoadPictureFromMemory(const char *name, const void *data, int size,
                                       bool trueColour, bool hasAlpha) = 0;
    virtual bool LoadKeyedPictureFromMemory(const char *name, const void *data, int size, int keyX,
                                            int keyY) = 0;
    virtual bool LoadPictureWithMask(const char *file, const char *maskFile, bool trueColour) = 0;
    virtual bool LoadPicture(const char *file, bool trueColour, bool hasAlpha) = 0;
    virtual void FreePicture() = 0;
    virtual float GetWidth() = 0;
    virtual float GetHeight() = 0;
    virtual void SetTextureFiltering(bool linear) = 0;
    virtual void DrawFilledRect(float x1, float y1, float x2, float y2, float r, float g, float b,
                                float a) = 0;
    virtual void DrawLine(float x1, float y1, float x2, float y2, float r, float g, float b,
                          float a) = 0;
    virtual void DrawPixel(float x, float y, float r, float g, float b, float a) = 0;
    virtual void Blit(float sx1, float sy1, float sx2, float sy2, int16_t dx, int16_t dy,
                      bool mirrorX, bool mirrorY) = 0;
    virtual void BlitRotoZoom(float sx1, float sy1, float sx2, float sy2, int16_t dx, int16_t dy,
                              float angle, float zoom, bool mirrorX, bool mirrorY) = 0;
    virtual void BlitAlpha(float sx1, float sy1, float sx2, float sy2, int16_t dx, int16_t dy,
                           bool mirrorX, bool mirrorY) = 0;
    virtual void BlitAlphaRotoZoom(float sx1, float sy1, float sx2, float sy2, int16_t dx,
                                   int16_t dy, float angle, float zoom, float alpha, bool mirrorX,
                                   bool mirrorY, float centreX, float centreY) = 0;
    virtual void BlitF(float sx1, float sy1, float sx2, float sy2, float dx, float dy, bool mirrorX,
                       bool mirrorY) = 0;
    virtual void BlitRotoZoomF(float sx1, float sy1, float sx2, float sy2, float dx, float dy,
                               float angle, float zoom, bool mirrorX, bool mirrorY) = 0;
    virtual void BlitAlphaF(float sx1, float sy1, float sx2, float sy2, float dx, float dy,
                            bool mirrorX, bool mirrorY) = 0;
    virtual void BlitAlphaRotoZoomF(float sx1, float sy1, float sx2, float sy2, float dx, float dy,
                                    float angle, float zoom, float alpha, bool mirrorX,
                                    bool mirrorY, float centreX, float centreY) = 0;
    virtual void BlitWholeRotated(int16_t x, int16_t y, int16_t width, int16_t height,
                                  float textureExtent, float angle) = 0;
    virtual void BlitQuad(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3,
                          float sx4, float sy4, float dx1, float dy1, float dx2, float dy2,
                          float dx3, float dy3, float dx4, float dy4) = 0;
    virtual void SetBlendMode(int mode) = 0;
    virtual void SetBlendFactors(int source, int destination) = 0;
    virtual void BlitStretch(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1,
                             float dx2, float dy2, float alpha, float angle, bool mirrorX,
                             bool mirrorY, float centreX, float centreY) = 0;
    virtual bool GrabScreen(KPixelCallback callback) = 0;
    virtual bool GrabScreenQuick() = 0;
    virtual void SetTransparentColor(bool enable, uint8_t r, uint8_t g, uint8_t b) = 0;
    virtual void SetTextureWrap(bool repeat) = 0;
    virtual void SetColor(float r, float g, float b, float a) = 0;
    virtual bool MakeFromPixels(uint32_t *pixels, int width, int height, bool trueColour) = 0;
    virtual void UpdateFromPixels() = 0;
    virtual void FinishRendering() = 0;
    virtual bool CopyFromScreen(int x, int y, int width, int height) = 0;
    virtual bool CopyFromScreen256() = 0;
    virtual void SelectTexture() = 0;
    virtual void SetScale(float scaleX, float scaleY) = 0;

    // 0 loaded from a file (or empty), 1 content made by the owner, 2 owner-made
    // content lost with the Direct3D device and to be made again.
    uint8_t restoreState = 0;
};
