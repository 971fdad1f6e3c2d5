/*
 * Renders nothing of its own: it reads back what OpenGL drew or was sent, builds small picture
 * files and keeps the window the tests share. A test usually draws after GlWindowTest::SetUp, then
 * either reads pixels through Frame or brackets the draw with Feedback::Begin and End.
 * GlState::Take before and after a draw shows what it left changed. The texture readers and SetUp
 * share g_boundTexture, the picture class's record of the bound texture, which has to agree with
 * OpenGL's real binding. All OpenGL calls here act on the current context, so Reactivate has to
 * come first when another window took it.
 */
#include "GlTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "KImage.h"
#include "KUserInput.h"

::testing::AssertionResult SameColour(const Rgba &actual, const Rgba &expected, int tolerance) {
    // The difference is taken per channel, so a tolerance of 2 accepts 253 for 255 in each channel
    // independently; alpha counts as well.
    const int d[4] = {actual.r - expected.r, actual.g - expected.g, actual.b - expected.b,
                      actual.a - expected.a};
    for (int i = 0; i < 4; i++) {
        if (abs(d[i]) > tolerance) {
            return ::testing::AssertionFailure()
                   << "colour (" << actual.r << ", " << actual.g << ", " << actual.b << ", "
                   << actual.a << ") instead of (" << expected.r << ", " << expected.g << ", "
                   << expected.b << ", " << expected.a << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

Frame Frame::Read(int width, int height) {
    Frame frame;
    frame.width = width;
    frame.height = height;
    std::vector<uint8_t> bottomUp(static_cast<size_t>(width) * height * 4);
    glReadBuffer(GL_BACK);
    // Rows must be exactly width * 4 bytes for the copy below; a larger alignment such as 8 would
    // pad rows of odd width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    frame.rgba.resize(bottomUp.size());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; y++) {
        // OpenGL delivers the bottom row first. With height 600, y = 0 copies row 599 and y = 599
        // copies row 0.
        memcpy(&frame.rgba[y * row], &bottomUp[(height - 1 - y) * row], row);
    }
    return frame;
}

// A point outside the frame gives -1 in each channel, which no byte can hold, so at tolerance 0
// SameColour fails for it even against black.
Rgba Frame::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return Rgba{-1, -1, -1, -1};
    const uint8_t *p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
}

RECT Frame::Bounds(uint32_t background) const {
    const Rgba bg = RgbOf(background);
    // Starts inside out, so the first differing pixel sets all four edges. A single one at (3, 5)
    // ends as {3, 5, 4, 6}.
    RECT box = {width, height, 0, 0};
    bool any = false;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const Rgba c = At(x, y);
            // Alpha is left out, since RgbOf always gives 255 while the back buffer may hold
            // something else.
            if (c.r == bg.r && c.g == bg.g && c.b == bg.b)
                continue;
            any = true;
            if (x < box.left)
                box.left = x;
            if (y < box.top)
                box.top = y;
            if (x + 1 > box.right)
                box.right = x + 1;
            if (y + 1 > box.bottom)
                box.bottom = y + 1;
        }
    }
    // Without this an untouched frame would return the inside-out starting box.
    if (!any)
        return RECT{0, 0, 0, 0};
    return box;
}

// OpenGL writes into buffer_ until End, so the object must stay alive and the buffer must not be
// resized in between. While feedback is on nothing is rasterised, so a Frame cannot show the same
// draw.
void Feedback::Begin() {
    buffer_.assign(1 << 16, 0.0f);
    // The buffer has to be handed over before the mode changes; OpenGL refuses feedback mode
    // without one. A triangle takes 2 + 3 * 11 = 35 floats, so about 1,870 fit.
    glFeedbackBuffer(static_cast<GLsizei>(buffer_.size()), GL_3D_COLOR_TEXTURE, buffer_.data());
    glRenderMode(GL_FEEDBACK);
}

std::vector<FedPrimitive> Feedback::End() {
    // Leaving feedback mode returns the number of floats written. It is negative when the buffer
    // overflowed, and then the loop is skipped and the result is empty.
    const GLint count = glRenderMode(GL_RENDER);
    std::vector<FedPrimitive> result;
    // x, y, z, r, g, b, a, s, t, r, q
    const int vertexFloats = 11;
    auto vertex = [&](int at) {
        const GLfloat *v = &buffer_[at];
        // Skips z at index 2 and the last two texture coordinates at 9 and 10.
        return FedVertex{v[0], v[1], v[3], v[4], v[5], v[6], v[7], v[8]};
    };
    for (int i = 0; i < count;) {
        const GLenum token = static_cast<GLenum>(buffer_[i++]);
        int vertices = 0;
        if (token == GL_POLYGON_TOKEN) {
            // Only polygons carry their vertex count, as a float after the token; the other kinds
            // have a fixed one.
            vertices = static_cast<int>(buffer_[i++]);
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            vertices = 2;
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN ||
                   token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN) {
            vertices = 1;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            // A pass-through marker is followed by one value and no vertices.
            i++;
            continue;
        } else {
            ADD_FAILURE() << "unknown feedback token " << token;
            // The length of an unknown record cannot be told, so the next token could not be found
            // either.
            break;
        }
        FedPrimitive primitive;
        primitive.kind = token;
        for (int k = 0; k < vertices && i + vertexFloats <= count; k++, i += vertexFloats) {
            primitive.vertices.push_back(vertex(i));
        }
        result.push_back(primitive);
    }
    return result;
}

GlState GlState::Take() {
    GlState s;
    memset(&s, 0, sizeof s);
    s.blend = glIsEnabled(GL_BLEND);
    s.texture2d = glIsEnabled(GL_TEXTURE_2D);
    glGetIntegerv(GL_BLEND_SRC, &s.blendSource);
    glGetIntegerv(GL_BLEND_DST, &s.blendDestination);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.boundTexture);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.matrixDepth);
    glGetFloatv(GL_CURRENT_COLOR, s.colour);
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
    // Kept beside the real binding, so a draw that changes one without the other still shows up as
    // a difference.
    s.cachedTexture = g_boundTexture;
    return s;
}

// Floats are compared bit for bit, so even a rounding error left in the matrix after an undone
// transform counts as a change.
bool GlState::operator==(const GlState &o) const {
    return blend == o.blend && texture2d == o.texture2d && blendSource == o.blendSource &&
           blendDestination == o.blendDestination && boundTexture == o.boundTexture &&
           matrixDepth == o.matrixDepth && memcmp(colour, o.colour, sizeof colour) == 0 &&
           memcmp(modelview, o.modelview, sizeof modelview) == 0 &&
           cachedTexture == o.cachedTexture;
}

std::string WriteFile(const std::string &name, const std::vector<uint8_t> &bytes) {
    FILE *f = fopen(name.c_str(), "wb");
    if (f == nullptr) {
        // The test is marked failed but goes on, and the caller gets the name either way.
        ADD_FAILURE() << "cannot write " << name;
        return name;
    }
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return name;
}

std::vector<uint8_t> ReadFileBytes(const std::string &name) {
    std::vector<uint8_t> bytes;
    FILE *f = fopen(name.c_str(), "rb");
    if (f == nullptr)
        return bytes;
    uint8_t chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    fclose(f);
    return bytes;
}

// Pixels are packed without row padding, in the order blue, green, red and, at 32 bits, alpha.
// Surplus colours are ignored and missing ones stay 0. A failed save is reported, yet the name is
// still returned.
std::string WritePicture(const std::string &name, int format, int width, int height,
                         const std::vector<uint32_t> &argbFromTop, bool withAlpha) {
    const int bpp = withAlpha ? 32 : 24;
    const int bytesPerPixel = bpp / 8;
    std::vector<uint8_t> bgra(static_cast<size_t>(width) * height * bytesPerPixel);
    for (size_t i = 0; i < argbFromTop.size() && i < static_cast<size_t>(width) * height; i++) {
        const uint32_t c = argbFromTop[i];
        uint8_t *p = &bgra[i * bytesPerPixel];
        p[0] = c & 255;
        p[1] = c >> 8 & 255;
        p[2] = c >> 16 & 255;
        if (withAlpha)
            p[3] = c >> 24 & 255;
    }
    KImage image;
    EXPECT_TRUE(
        image.CreateFromArray(bgra.data(), width, height, bpp, width * bytesPerPixel, false));
    EXPECT_TRUE(image.Save(name.c_str(), format)) << name;
    return name;
}

// rgbFromTop must hold at least width * height colours; unlike in WritePicture, its size is not
// checked.
std::vector<uint8_t> BmpBytes(int width, int height, const std::vector<uint32_t> &rgbFromTop) {
    // BMP rows are padded to a multiple of 4 bytes: width 2 gives 6 + 3 = 9, rounded down to 8.
    const int rowBytes = (width * 3 + 3) & ~3;
    const uint32_t imageBytes = static_cast<uint32_t>(rowBytes) * height;
    std::vector<uint8_t> b(54 + imageBytes, 0);
    auto put16 = [&](size_t at, uint32_t v) {
        b[at] = v & 255;
        b[at + 1] = v >> 8 & 255;
    };
    auto put32 = [&](size_t at, uint32_t v) {
        // Low half first, as BMP is little-endian: 0x12345678 is stored as 78 56 34 12.
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    // The pixels start after the 14-byte file header and the 40-byte info header.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    // A positive height declares the rows bottom-up, which is why the loop below fills them from
    // the last one back.
    put32(22, static_cast<uint32_t>(height));
    put16(26, 1);
    put16(28, 24);
    put32(34, imageBytes);
    for (int y = 0; y < height; y++) {
        uint8_t *row = &b[54 + static_cast<size_t>(height - 1 - y) * rowBytes];
        for (int x = 0; x < width; x++) {
            const uint32_t c = rgbFromTop[static_cast<size_t>(y) * width + x];
            row[x * 3] = c & 255;
            row[x * 3 + 1] = c >> 8 & 255;
            row[x * 3 + 2] = c >> 16 & 255;
        }
    }
    return b;
}

std::vector<uint8_t> TextureTexels(const KGraphicGL &picture) {
    const int side = static_cast<int>(picture.GetTextureSide());
    std::vector<uint8_t> texels(static_cast<size_t>(side) * side * 4);
    glBindTexture(GL_TEXTURE_2D, picture.GetTextureName());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Leave the binding as the picture class believes it to be.
    glBindTexture(GL_TEXTURE_2D, g_boundTexture >= 0 ? g_boundTexture : 0);
    return texels;
}

GLint TextureParameter(const KGraphicGL &picture, GLenum parameter) {
    // OpenGL leaves the value alone when it rejects the parameter, so -1 then reaches the caller.
    GLint value = -1;
    glBindTexture(GL_TEXTURE_2D, picture.GetTextureName());
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    glBindTexture(GL_TEXTURE_2D, g_boundTexture >= 0 ? g_boundTexture : 0);
    return value;
}

GLint TextureLevelParameter(const KGraphicGL &picture, GLenum parameter) {
    GLint value = -1;
    glBindTexture(GL_TEXTURE_2D, picture.GetTextureName());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, parameter, &value);
    glBindTexture(GL_TEXTURE_2D, g_boundTexture >= 0 ? g_boundTexture : 0);
    return value;
}

// Success takes three matching readings in a row; a stray one resets the count and moves the
// pointer again.
bool MovePointerTo(HWND window, int x, int y) {
    POINT target = {x, y};
    ClientToScreen(window, &target);
    int steady = 0;
    for (int i = 0; i < 200 && steady < 3; i++) {
        POINT now;
        GetCursorPos(&now);
        if (now.x == target.x && now.y == target.y) {
            steady++;
        } else {
            steady = 0;
            SetCursorPos(target.x, target.y);
        }
        MSG message;
        // At most 20 messages per round, so a steady stream of them cannot hold up the time limit.
        for (int k = 0; k < 20 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); k++) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(5);
    }
    return steady >= 3;
}

KRenderWindowGL *GlWindowTest::window = nullptr;
HDC GlWindowTest::windowDc = nullptr;
HGLRC GlWindowTest::windowContext = nullptr;

void GlWindowTest::SetUpTestSuite() {
    window = new KRenderWindowGL(false);
    ASSERT_TRUE(window->Create(800, 600, -1, true, "OpenGL tests"));
    // Create leaves its context current; both handles are kept so that Reactivate can return to it
    // later.
    windowDc = wglGetCurrentDC();
    windowContext = wglGetCurrentContext();
}

void GlWindowTest::TearDownTestSuite() {
    delete window;
    window = nullptr;
}

void GlWindowTest::Reactivate() {
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(wglMakeCurrent(windowDc, windowContext));
    KGraphicGL::SetScreenSize(800, 600, -1);
    KUserInput::Init(window->GetWindowHandle());
}

void GlWindowTest::SetUp() {
    Reactivate();
    // -1 stands for no known binding, so the picture class cannot take a texture from an earlier
    // test as still bound.
    g_boundTexture = -1;
    glBindTexture(GL_TEXTURE_2D, 0);
    // Must come before ClearFrame, because the scissor box limits clearing too.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    window->SetBrightness(1);
    window->SetMaxFrameRate(0);
    window->SetSoftwareCursor(false);
    window->SetMessageHook(nullptr);
    window->SetEventCallback(nullptr);
    window->SetQuitRequested(false);
    ClearFrame();
}

// The window outlives the test, so its hooks are removed before anything they rely on goes away.
void GlWindowTest::TearDown() {
    window->SetMessageHook(nullptr);
    window->SetEventCallback(nullptr);
}

void GlWindowTest::ClearFrame(uint32_t rgb) {
    const Rgba c = RgbOf(rgb);
    window->SetClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1);
    // The clear happens in SetView, so the colour has to be set first.
    window->SetView(0, 0, 0, 1, true);
}
