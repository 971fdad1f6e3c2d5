// Shared pieces of the OpenGL tests: a window per test suite, reading the
// back buffer, capturing what OpenGL was sent (feedback mode), snapshots of
// the OpenGL state, and small picture fixtures written by the tests.
#pragma once

#include <windows.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "KGraphicGL.h"
#include "KRenderWindowGL.h"

struct Rgba {
    int r, g, b, a;
};

// Pixel colours in the tests: 0xRRGGBB.
inline Rgba RgbOf(uint32_t rgb) {
    return Rgba{static_cast<int>(rgb >> 16 & 255), static_cast<int>(rgb >> 8 & 255),
                static_cast<int>(rgb & 255), 255};
}

// A value of a MakeFromPixels array (red in the lowest byte) from 0xRRGGBB.
inline uint32_t PixelOf(uint32_t rgb, uint8_t alpha = 255) {
    return static_cast<uint32_t>(alpha) << 24 | (rgb & 255) << 16 | (rgb >> 8 & 255) << 8 |
           (rgb >> 16 & 255);
}

::testing::AssertionResult SameColour(const Rgba &actual, const Rgba &expected, int tolerance = 0);

// The back buffer, rows from the top, width x height pixels of RGBA.
class Frame {
public:
    static Frame Read(int width = 800, int height = 600);
    Rgba At(int x, int y) const; // screen coordinates, y down
    // The smallest rectangle holding every pixel that differs from
    // background: x1, y1 inclusive, x2, y2 exclusive; all 0 when none.
    RECT Bounds(uint32_t background) const;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// The vertices OpenGL was sent between Begin and End, in window coordinates
// (y up), with their colours and texture coordinates, by feedback mode.
struct FedVertex {
    float x, y;
    float r, g, b, a;
    float s, t;
};
struct FedPrimitive {
    GLenum kind; // GL_POLYGON_TOKEN, GL_LINE_TOKEN, GL_LINE_RESET_TOKEN, GL_POINT_TOKEN
    std::vector<FedVertex> vertices;
};
class Feedback {
public:
    void Begin();
    std::vector<FedPrimitive> End();

private:
    std::vector<GLfloat> buffer_;
};

// The OpenGL state a draw may change, to show that one changed nothing.
struct GlState {
    static GlState Take();
    bool operator==(const GlState &other) const;
    GLboolean blend, texture2d;
    GLint blendSource, blendDestination, boundTexture, matrixDepth;
    GLfloat colour[4];
    GLfloat modelview[16];
    int32_t cachedTexture;
};

// Writes a file under the test's folder and returns its name.
std::string WriteFile(const std::string &name, const std::vector<uint8_t> &bytes);
// Bytes of a file, empty when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string &name);
// A picture file made by the imaging kit from 0xRRGGBB pixels, rows from the
// top (alpha from 0xAARRGGBB when withAlpha).
std::string WritePicture(const std::string &name, int format, int width, int height,
                         const std::vector<uint32_t> &argbFromTop, bool withAlpha = false);
// A 24-bit bottom-up BMP file's bytes, built here byte by byte.
std::vector<uint8_t> BmpBytes(int width, int height, const std::vector<uint32_t> &rgbFromTop);
// The texels of a picture's texture, rows from texel row 0, side x side.
std::vector<uint8_t> TextureTexels(const KGraphicGL &picture);
GLint TextureParameter(const KGraphicGL &picture, GLenum parameter);
GLint TextureLevelParameter(const KGraphicGL &picture, GLenum parameter);

// Puts the pointer at (x, y) in window's client area and waits (a second at
// most, pumping messages) until the platform reports it there steadily.
bool MovePointerTo(HWND window, int x, int y);

// One 800 x 600 windowed OpenGL window (desktop depth kept) shared by the
// tests of a suite. SetUp makes its context current again (another window's
// Create may have taken it), hands the picture class its size and starts a
// cleared black frame with the view reset.
class GlWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Makes the shared window's context current, its size the pictures' and
    // it the input window again.
    static void Reactivate();
    static void ClearFrame(uint32_t rgb = 0);

    static KRenderWindowGL *window;
    static HDC windowDc;
    static HGLRC windowContext;
};
