// KGraphicGL construction, picture decoding and texture upload.
#include "KGraphicGL.h"

#include <windows.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "KBlitGeometry.h"
#include "KImage.h"
#include "KPictureFile.h"
#include "KSystem.h"
#include "KTexelRow.h"

int32_t g_boundTexture = -1;

int16_t KGraphicGL::screenWidth = 0;
int16_t KGraphicGL::screenHeight = 0;
int16_t KGraphicGL::screenDepth = 0;

namespace {

const int kMinTextureSide = 4;

// Texture rows handed to OpenGL in one call: few calls, and a buffer small
// beside the texture.
const size_t kStripBytes = 256 * 1024;

// The internal format of a plain load: sized formats for true colour.
int PictureFormat(bool trueColour, bool hasAlpha) {
    if (hasAlpha)
        return trueColour ? GL_RGBA8 : GL_RGBA;
    return trueColour ? GL_RGB8 : GL_RGB;
}

// Writes every texel of the bound side x side texture once, stripRows rows
// at a time through strip (side x stripRows texels): the picture's rows, row
// 0 its top, with transparent black to their right, then transparent black
// below them.
void SendTexels(const KImage &image, const KImage *alphaMask, const KTexelKey &key, int side,
                uint8_t *strip, int stripRows) {
    const int h = image.GetHeight();
    const size_t rowBytes = static_cast<size_t>(side) * 4u;
    const size_t pictureBytes = static_cast<size_t>(image.GetWidth()) * 4u;
    int y = 0;
    for (; y < h; y += stripRows) {
        const int rows = std::min(stripRows, side - y);
        for (int i = 0; i < rows; i++) {
            uint8_t *row = strip + static_cast<size_t>(i) * rowBytes;
            if (y + i < h) {
                KTexelRow::Convert(K_TEXELS_RGBA8888, image, alphaMask, key, y + i, row);
                memset(row + pictureBytes, 0, rowBytes - pictureBytes);
            } else {
                memset(row, 0, rowBytes);
            }
        }
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, side, rows, GL_RGBA, GL_UNSIGNED_BYTE, strip);
    }
    if (y < side)
        memset(strip, 0, rowBytes * static_cast<size_t>(stripRows));
    for (; y < side; y += stripRows) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, side, std::min(stripRows, side - y), GL_RGBA,
                        GL_UNSIGNED_BYTE, strip);
    }
}

// Drops OpenGL errors left by earlier calls, so that the next glGetError
// speaks of what follows. Bounded: without a context it may never clear.
void ClearGlErrors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; i++) {
    }
}

} // namespace

// Whether the context can make a side x side texture of that format; false
// without a current context. Asked before the texture image is allocated.
bool KGraphicGL::TextureFits(int side, int internalFormat) {
    GLint proxyWidth = 0;
    glTexImage2D(GL_PROXY_TEXTURE_2D, 0, internalFormat, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &proxyWidth);
    return proxyWidth == side;
}

KGraphicGL::KGraphicGL() {
    if (screenWidth == 0) {
        KSystem::ShowMessage("Screen Dimensions not specified, you will not see anything",
                             "KGraphicGL::SetScreenSize Not Called!");
    }
    width = 0;
    height = 0;
    textureWidth = 0;
    textureHeight = 0;
    SetBlendMode(K_BLEND_ALPHA);
    keyX = -1;
    keyY = -1;
    scaleX = 1.0f;
    scaleY = 1.0f;
    colorOn = false;
    colorR = colorG = colorB = colorA = 1.0f;
    textureName = 0;
    textureTarget = GL_TEXTURE_2D;
    wrapRepeat = false;
    keyEnabled = false;
    keyR = keyG = keyB = 0;
    pixels = nullptr;
    hasTexture = false;
}

KGraphicGL::~KGraphicGL() {
    KGraphicGL::FreePicture();
}

void KGraphicGL::SetScreenSize(int16_t width, int16_t height, int16_t depth) {
    screenWidth = width;
    screenHeight = height;
    screenDepth = depth;
    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_FLAT);
}

void KGraphicGL::SetRectangleTextureSupport(bool supported) {
    (void)supported;
}

KImage *KGraphicGL::DecodePictureFile(const char *file) {
    if (file == nullptr)
        return nullptr;
    std::string lower(file);
    for (char &c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return KPictureFile::Decode(file, KImage::FormatForFileName(lower.c_str(), true));
}

KImage *KGraphicGL::DecodePictureMemory(const char *name, const void *data, int size) {
    if (data == nullptr || name == nullptr || size < 0)
        return nullptr;
    const int format = KImage::FormatForFileName(name, false);
    if (format == K_IMAGE_NONE)
        return nullptr;
    return new (std::nothrow) KImage(data, static_cast<size_t>(size), format);
}

bool KGraphicGL::LoadPicture(const char *file, bool trueColour, bool hasAlpha) {
    FreePicture();
    KImage *image = DecodePictureFile(file);
    if (image == nullptr)
        return false;
    return Upload(image, nullptr, kAlphaFromPicture, PictureFormat(trueColour, hasAlpha), false);
}

bool KGraphicGL::LoadPictureFromMemory(const char *name, const void *data, int size,
                                       bool trueColour, bool hasAlpha) {
    FreePicture();
    KImage *image = DecodePictureMemory(name, data, size);
    if (image == nullptr)
        return false;
    return Upload(image, nullptr, kAlphaFromPicture, PictureFormat(trueColour, hasAlpha), false);
}

bool KGraphicGL::LoadKeyedPicture(const char *file, int keyX, int keyY) {
    FreePicture();
    this->keyX = static_cast<int16_t>(keyX);
    this->keyY = static_cast<int16_t>(keyY);
    KImage *image = DecodePictureFile(file);
    if (image == nullptr)
        return false;
    return Upload(image, nullptr, kAlphaFromPicture, GL_RGBA8, true);
}

bool KGraphicGL::LoadKeyedPictureFromMemory(const char *name, const void *data, int size, int keyX,
                                            int keyY) {
    FreePicture();
    this->keyX = static_cast<int16_t>(keyX);
    this->keyY = static_cast<int16_t>(keyY);
    KImage *image = DecodePictureMemory(name, data, size);
    if (image == nullptr)
        return false;
    return Upload(image, nullptr, kAlphaFromPicture, GL_RGBA8, true);
}

bool KGraphicGL::LoadPictureWithMask(const char *file, const char *maskFile, bool trueColour) {
    FreePicture();
    KImage *mask = DecodePictureFile(maskFile);
    KImage *image = DecodePictureFile(file);
    if (image == nullptr) {
        delete mask;
        return false;
    }
    return Upload(image, mask, kAlphaFromMask, trueColour ? GL_RGBA8 : GL_RGBA, false);
}

// Takes ownership of image and mask (either is deleted before returning).
bool KGraphicGL::Upload(KImage *image, KImage *mask, AlphaSource alphaSource, int internalFormat,
                        bool keyed) {
    const int w = static_cast<uint16_t>(image->GetWidth());
    const int h = static_cast<uint16_t>(image->GetHeight());
    width = static_cast<float>(w);
    height = static_cast<float>(h);

    glLoadIdentity();
    glFlush();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // A texture the context cannot make or the process could not address,
    // or a strip buffer that cannot be had, is a failed load: the picture
    // stays empty.
    const int side = KBlitGeometry::TextureSide(w, h, kMinTextureSide);
    size_t textureBytes = 0, rowBytes = 0, stripBytes = 0;
    int stripRows = 0;
    uint8_t *strip = nullptr;
    if (side != 0 && KBlitGeometry::BufferBytes(side, side, 4, &textureBytes) &&
        KBlitGeometry::BufferBytes(side, 1, 4, &rowBytes) && TextureFits(side, internalFormat)) {
        stripRows =
            static_cast<int>(std::min<size_t>(side, std::max<size_t>(1, kStripBytes / rowBytes)));
        if (KBlitGeometry::BufferBytes(side, stripRows, 4, &stripBytes))
            strip = new (std::nothrow) uint8_t[stripBytes];
    }
    if (strip == nullptr) {
        delete image;
        delete mask;
        width = 0;
        height = 0;
        return false;
    }
    textureTarget = GL_TEXTURE_2D;
    textureWidth = static_cast<float>(side);
    textureHeight = static_cast<float>(side);

    // The key pixel lies inside the picture or there is none: a position
    // outside it leaves the transparent colour as it was.
    if (keyed && keyX >= 0 && keyY >= 0 && keyX < w && keyY < h) {
        const KImageColor key = image->GetPixelColor(keyX, h - 1 - keyY, true);
        SetTransparentColor(true, key.red, key.green, key.blue);
    }

    bool made = CreateTexture(side, internalFormat, nullptr);
    if (made) {
        const KTexelKey key = {keyEnabled, keyR, keyG, keyB};
        SendTexels(*image, alphaSource == kAlphaFromMask ? mask : nullptr, key, side, strip,
                   stripRows);
        if (glGetError() != GL_NO_ERROR) {
            DeleteTexture();
            made = false;
        }
    }
    delete image;
    delete mask;
    delete[] strip;
    if (!made) {
        width = 0;
        height = 0;
        return false;
    }
    SetTextureFiltering(false);
    SetWrapParameters(wrapRepeat);
    return true;
}

// Generates, binds and fills the texture (a null image leaves its texels for
// the caller to write). False, with no texture kept, when OpenGL refused it.
bool KGraphicGL::CreateTexture(int side, int internalFormat, const void *image) {
    glLoadIdentity();
    GLuint name = 0;
    glGenTextures(1, &name);
    textureName = name;
    hasTexture = true;
    glDisable(GL_TEXTURE_2D);
    glEnable(textureTarget);
    glBindTexture(textureTarget, textureName);
    g_boundTexture = static_cast<int32_t>(textureName);
    ClearGlErrors();
    glTexImage2D(textureTarget, 0, internalFormat, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, image);
    if (glGetError() != GL_NO_ERROR) {
        DeleteTexture();
        return false;
    }
    return true;
}

void KGraphicGL::DeleteTexture() {
    if (!hasTexture)
        return;
    const GLuint name = textureName;
    glDeleteTextures(1, &name);
    hasTexture = false;
}

void KGraphicGL::SetWrapParameters(bool repeat) {
    const GLint mode = repeat ? GL_REPEAT : GL_CLAMP;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
}

bool KGraphicGL::MakeFromPixels(uint32_t *pixels, int width, int height, bool trueColour) {
    if (pixels == nullptr || width < 1 || height < 1)
        return false;
    const int internalFormat = trueColour ? GL_RGBA8 : GL_RGBA;
    // Sizes are checked before anything changes, so a refusal leaves the
    // caller's array and the picture as they were.
    const int side = KBlitGeometry::TextureSide(width, height, kMinTextureSide);
    size_t bytes = 0;
    if (side == 0 || !KBlitGeometry::BufferBytes(side, side, 4, &bytes))
        return false;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!TextureFits(side, internalFormat))
        return false;
    uint32_t *texels = new (std::nothrow) uint32_t[bytes / 4];
    if (texels == nullptr)
        return false;
    memset(texels, 0, bytes);

    if (keyEnabled) {
        const uint32_t key =
            static_cast<uint32_t>(keyB) << 16 | static_cast<uint32_t>(keyG) << 8 | keyR;
        const size_t count = static_cast<size_t>(width) * height;
        for (size_t i = 0; i < count; i++) {
            if ((pixels[i] & 0xFFFFFFu) == key)
                pixels[i] = 0;
        }
    }
    // A picture that already holds a texture gives it up rather than leak it.
    DeleteTexture();
    this->pixels = pixels;
    this->width = static_cast<float>(width);
    this->height = static_cast<float>(height);
    glLoadIdentity();
    glFlush();
    textureTarget = GL_TEXTURE_2D;
    textureWidth = static_cast<float>(side);
    textureHeight = static_cast<float>(side);
    for (int y = 0; y < height; y++) {
        memcpy(texels + static_cast<size_t>(y) * side, pixels + static_cast<size_t>(y) * width,
               static_cast<size_t>(width) * 4);
    }
    const bool made = CreateTexture(side, internalFormat, texels);
    delete[] texels;
    if (!made) {
        this->pixels = nullptr;
        this->width = 0;
        this->height = 0;
        return false;
    }
    SetTextureFiltering(false);
    SetWrapParameters(false);
    return true;
}

void KGraphicGL::UpdateFromPixels() {
    if (pixels == nullptr || !hasTexture)
        return;
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glEnable(textureTarget);
    BindIfNeeded();
    glTexSubImage2D(textureTarget, 0, 0, 0, static_cast<GLsizei>(width),
                    static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

void KGraphicGL::FreePicture() {
    keyX = -1;
    keyY = -1;
    DeleteTexture();
    width = 0;
    height = 0;
}

float KGraphicGL::GetWidth() {
    return width;
}

float KGraphicGL::GetHeight() {
    return height;
}

void KGraphicGL::SetTransparentColor(bool enable, uint8_t r, uint8_t g, uint8_t b) {
    keyEnabled = enable;
    keyR = r;
    keyG = g;
    keyB = b;
}

void KGraphicGL::BlitFast(float sx1, float sy1, float sx2, float sy2, int16_t dx, int16_t dy) {
    Blit(sx1, sy1, sx2, sy2, dx, dy, false, false);
}

void KGraphicGL::BlitFastKeyed(float sx1, float sy1, float sx2, float sy2, int16_t dx, int16_t dy) {
    BlitAlpha(sx1, sy1, sx2, sy2, dx, dy, false, false);
}

void KGraphicGL::GetColor(float *r, float *g, float *b, float *a) const {
    *r = colorR;
    *g = colorG;
    *b = colorB;
    *a = colorA;
}

void KGraphicGL::GetTransparentColor(uint8_t *r, uint8_t *g, uint8_t *b) const {
    *r = keyR;
    *g = keyG;
    *b = keyB;
}
