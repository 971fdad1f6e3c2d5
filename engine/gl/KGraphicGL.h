// KGraphicGL: the picture over OpenGL 1.1. Each picture is one square
// power-of-two GL_TEXTURE_2D texture (side at least 4) drawn in immediate
// mode; the texture's row 0 holds the picture's top row. Pictures draw into
// the context that the OpenGL window made current, in screen pixels with y
// down (turned into OpenGL's y up with the screen height handed to
// SetScreenSize). Loading and upload live in KGraphicGL.cpp, drawing and
// screen grabs in KGraphicGLDraw.cpp.
//
// Left out on purpose: rectangle textures (SetRectangleTextureSupport is
// accepted and ignored), mipmaps, and any check of OpenGL's error state while
// drawing. A picture without a texture (new, freed, failed load) makes no
// OpenGL call when drawn.
#pragma once

#include <cstdint>

#include "KGraphic.h"

class KImage;

// The texture name the picture class bound last; -1 when none, or after an
// untextured draw disabled texturing. Any other value means GL_TEXTURE_2D is
// enabled with that texture bound.
extern int32_t g_boundTexture;

class KGraphicGL : public KGraphic {
public:
    KGraphicGL();
    ~KGraphicGL() override;

    // Screen size of all OpenGL pictures; also enables 2D texturing and flat
    // shading in the current context. The window calls it during Create.
    static void SetScreenSize(int16_t width, int16_t height, int16_t depth);
    // Accepted for the window's sake; every texture is GL_TEXTURE_2D anyway.
    static void SetRectangleTextureSupport(bool supported);
    // Decodes a picture file (through KPictureFile, within the kit's limits)
    // by the extension found in the lower-cased name (".tga", ".jpg", ".bmp",
    // ".png", ".gif"). Null when the file cannot be read or no extension
    // matches; the caller deletes it.
    static KImage *DecodePictureFile(const char *file);
    // Decodes a picture file held in memory by the extension found in the
    // name as written (".tga", ".jpg", ".bmp", ".png"). Null for null data or
    // no match; the caller deletes the result and keeps its buffer.
    static KImage *DecodePictureMemory(const char *name, const void *data, int size);

    static int16_t GetScreenWidth() { return screenWidth; }
    static int16_t GetScreenHeight() { return screenHeight; }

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

    // Binds the picture's texture unless g_boundTexture already names it.
    void BindIfNeeded();
    // glEnable(GL_BLEND) with the picture's factors and its draw colour.
    void ApplyBlend(float alpha);
    // Textured quads with the top-left corner (x, y) in OpenGL coordinates.
    void DrawTexturedQuad(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y,
                          bool mirrorX, bool mirrorY);
    void DrawTexturedQuadF(float sx1, float sy1, float sx2, float sy2, float x, float y,
                           bool mirrorX, bool mirrorY);
    void DrawStretchedQuad(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2,
                           float y2, bool mirrorX, bool mirrorY);
    void DrawFreeQuad(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3, float sx4,
                      float sy4, float dx1, float dy1, float dx2, float dy2, float dx3, float dy3,
                      float dx4, float dy4);

    // Read-only views of the state, for the window and for tests.
    bool HasTexture() const { return hasTexture; }
    uint32_t GetTextureName() const { return textureName; }
    float GetTextureSide() const { return textureWidth; }
    uint16_t GetBlendSource() const { return blendSource; }
    uint16_t GetBlendDestination() const { return blendDestination; }
    bool IsColorOn() const { return colorOn; }
    void GetColor(float *r, float *g, float *b, float *a) const;
    bool IsTransparentColorOn() const { return keyEnabled; }
    void GetTransparentColor(uint8_t *r, uint8_t *g, uint8_t *b) const;

private:
    KGraphicGL(const KGraphicGL &) = delete;
    KGraphicGL &operator=(const KGraphicGL &) = delete;

    // How the upload fills the texture's alpha.
    enum AlphaSource { kAlphaFromPicture, kAlphaFromMask };

    bool Upload(KImage *image, KImage *mask, AlphaSource alphaSource, int internalFormat,
                bool keyed);
    static bool TextureFits(int side, int internalFormat);
    bool CreateTexture(int side, int internalFormat, const void *image);
    void DeleteTexture();
    void SetWrapParameters(bool repeat);
    bool GrabInto(bool frontBuffer, KPixelCallback callback);
    void BlitAlphaRotoZoomAt(float sx1, float sy1, float sx2, float sy2, float dx, float dy,
                             bool integerQuad, float angle, float zoom, float alpha, bool mirrorX,
                             bool mirrorY, float centreX, float centreY);
    void BlitRotoZoomAt(float sx1, float sy1, float sx2, float sy2, float dx, float dy,
                        bool integerQuad, float angle, float zoom, bool mirrorX, bool mirrorY);

    static int16_t screenWidth;
    static int16_t screenHeight;
    static int16_t screenDepth;

    int16_t keyX;
    int16_t keyY;
    float scaleX;
    float scaleY;
    bool colorOn;
    float colorR;
    float colorG;
    float colorB;
    float colorA;
    uint32_t textureName;
    uint16_t blendSource;
    uint16_t blendDestination;
    float textureWidth;
    float textureHeight;
    uint32_t textureTarget;
    bool wrapRepeat;
    bool keyEnabled;
    uint8_t keyR;
    uint8_t keyG;
    uint8_t keyB;
    float width;
    float height;
    uint32_t *pixels;
    // textureName is valid (a texture was made since the last free).
    bool hasTexture;
};
