// Taking OpenGL pictures from the screen: the grabs of the back and front
// buffer with their pixel callback and transparent colour, and the copy of a
// rectangle of the back buffer into an existing texture.
#include <vector>

#include "GlTestSupport.h"

namespace {

// The red and blue halves show whether rows come out upside down, and the green square, being off
// centre, shows a picture mirrored left to right.
class GlPictureGrabForegroundTest : public GlWindowTest {
protected:
    // Top half red, bottom half blue, a green square at (100, 100)-(120, 120).
    static void DrawPattern() {
        KGraphicGL brush;
        brush.DrawFilledRect(0, 0, 800, 300, 1, 0, 0, 1);
        brush.DrawFilledRect(0, 300, 800, 600, 0, 0, 1, 1);
        brush.DrawFilledRect(100, 100, 120, 120, 0, 1, 0, 1);
    }
};

// Reads one texel of 4 bytes. The row length is the texture's side, not the picture's width: in an
// 800-wide grab with side 1024, texel (110, 110) starts at (110 * 1024 + 110) * 4 = 451000.
// Nothing checks the range, so x and y have to stay below side.
Rgba Texel(const std::vector<uint8_t> &texels, int side, int x, int y) {
    const uint8_t *t = &texels[(static_cast<size_t>(y) * side + x) * 4];
    return Rgba{t[0], t[1], t[2], t[3]};
}

TEST_F(GlPictureGrabForegroundTest, GrabbedScreenDrawsBackUpright) {
    DrawPattern();
    const Frame pattern = Frame::Read();
    KGraphicGL grab;
    ASSERT_TRUE(grab.GrabScreen(nullptr));
    EXPECT_EQ(grab.GetWidth(), 800);
    EXPECT_EQ(grab.GetHeight(), 600);
    EXPECT_EQ(grab.GetTextureSide(), 1024);
    EXPECT_EQ(TextureLevelParameter(grab, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
    EXPECT_EQ(TextureParameter(grab, GL_TEXTURE_WRAP_S), GL_CLAMP);
    EXPECT_EQ(TextureParameter(grab, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    const std::vector<uint8_t> texels = TextureTexels(grab);
    EXPECT_TRUE(SameColour(Texel(texels, 1024, 0, 0), RgbOf(0xFF0000)));
    EXPECT_TRUE(SameColour(Texel(texels, 1024, 110, 110), RgbOf(0x00FF00)));
    EXPECT_TRUE(SameColour(Texel(texels, 1024, 799, 599), RgbOf(0x0000FF)));
    // Outside the grabbed area the texture is transparent black.
    EXPECT_TRUE(SameColour(Texel(texels, 1024, 800, 0), Rgba{0, 0, 0, 0}));
    EXPECT_TRUE(SameColour(Texel(texels, 1024, 0, 600), Rgba{0, 0, 0, 0}));

    // Without this the old pattern would still be in the buffer, and the comparison would pass
    // even if Blit drew nothing.
    ClearFrame();
    grab.Blit(0, 0, 800, 600, 0, 0, false, false);
    const Frame back = Frame::Read();
    // Compares red, green and blue of each pixel and leaves alpha out. The assertions stop at the
    // first wrong pixel instead of reporting up to 480000 of them.
    for (size_t i = 0; i < back.rgba.size(); i += 4) {
        ASSERT_EQ(back.rgba[i], pattern.rgba[i]) << "pixel " << i / 4;
        ASSERT_EQ(back.rgba[i + 1], pattern.rgba[i + 1]) << "pixel " << i / 4;
        ASSERT_EQ(back.rgba[i + 2], pattern.rgba[i + 2]) << "pixel " << i / 4;
    }
}

struct CallbackLog {
    int calls = 0;
    int firstX = -1, firstY = -1;
    Rgba first = {0, 0, 0, 0};
    int lastY = -1;
    bool rowsUpwards = true;
};
// Global because the callback has no argument through which a log could be passed. It has to be
// reset before a grab, or an earlier run's counts would remain.
CallbackLog g_log;

void RecordAndChange(int x, int y, int *red, int *green, int *blue) {
    // The colours are copied before red is overwritten below, so the log holds what the grab read
    // from the screen.
    if (g_log.calls == 0) {
        g_log.firstX = x;
        g_log.firstY = y;
        g_log.first = Rgba{*red, *green, *blue, 255};
    }
    // Equal rows are fine, as 800 pixels share one y; a smaller y is not. lastY starts at -1, so
    // row 0 passes.
    if (y < g_log.lastY)
        g_log.rowsUpwards = false;
    g_log.lastY = y;
    g_log.calls++;
    *red = 300; // only the low 8 bits are kept: 44
    (void)green;
    (void)blue;
}

TEST_F(GlPictureGrabForegroundTest, CallbackSeesRowsFromTheBottomAndItsChangesAreKept) {
    DrawPattern();
    g_log = CallbackLog();
    KGraphicGL grab;
    ASSERT_TRUE(grab.GrabScreen(RecordAndChange));
    EXPECT_EQ(g_log.calls, 800 * 600);
    EXPECT_EQ(g_log.firstX, 0);
    EXPECT_EQ(g_log.firstY, 0);
    EXPECT_TRUE(SameColour(g_log.first, RgbOf(0x0000FF))); // the bottom-left pixel
    EXPECT_TRUE(g_log.rowsUpwards);
    EXPECT_EQ(g_log.lastY, 599);
    const std::vector<uint8_t> texels = TextureTexels(grab);
    // Texel rows count from the top, the callback's y from the bottom. Red is 44 in both halves,
    // while blue stays as grabbed: 0 at row 5 and 255 at row 595.
    EXPECT_TRUE(SameColour(Texel(texels, 1024, 5, 5), Rgba{44, 0, 0, 255}));
    EXPECT_TRUE(SameColour(Texel(texels, 1024, 5, 595), Rgba{44, 0, 255, 255}));
}

TEST_F(GlPictureGrabForegroundTest, TransparentColourBlanksGrabbedPixels) {
    DrawPattern();
    KGraphicGL grab;
    grab.SetTransparentColor(true, 0, 255, 0);
    ASSERT_TRUE(grab.GrabScreen(nullptr));
    const std::vector<uint8_t> texels = TextureTexels(grab);
    EXPECT_TRUE(SameColour(Texel(texels, 1024, 110, 110), Rgba{0, 0, 0, 0}));
    EXPECT_TRUE(SameColour(Texel(texels, 1024, 90, 90), RgbOf(0xFF0000)));
}

TEST_F(GlPictureGrabForegroundTest, GrabLeavesBlendingOnAndTheMatrixReset) {
    DrawPattern();
    // The view is set so that the identity matrix expected at the end comes from the grab and not
    // from a matrix nobody had touched.
    window->SetView(0, 0, 30, 2, false);
    KGraphicGL grab;
    grab.SetBlendMode(4);
    ASSERT_TRUE(grab.GrabScreen(nullptr));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint destination = 0;
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(destination, GL_ONE);
    EXPECT_EQ(g_boundTexture, static_cast<int32_t>(grab.GetTextureName()));
    GLfloat matrix[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(matrix[i], i % 5 == 0 ? 1 : 0);
}

TEST_F(GlPictureGrabForegroundTest, RepeatedGrabReplacesTheTextureAndReleasesTheOldOne) {
    DrawPattern();
    KGraphicGL grab;
    ASSERT_TRUE(grab.GrabScreen(nullptr));
    const GLuint first = grab.GetTextureName();
    ASSERT_TRUE(grab.GrabScreen(nullptr));
    EXPECT_NE(grab.GetTextureName(), first);
    EXPECT_FALSE(glIsTexture(first));
    EXPECT_TRUE(glIsTexture(grab.GetTextureName()));
}

TEST_F(GlPictureGrabForegroundTest, QuickGrabMakesATextureWithoutAlpha) {
    DrawPattern();
    // Blending is off beforehand because GrabScreen leaves it on; the last check shows that the
    // quick grab does not.
    glDisable(GL_BLEND);
    KGraphicGL grab;
    ASSERT_TRUE(grab.GrabScreenQuick());
    EXPECT_EQ(grab.GetWidth(), 800);
    EXPECT_EQ(grab.GetHeight(), 600);
    EXPECT_EQ(TextureLevelParameter(grab, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(GlPictureGrabForegroundTest, CopyFromScreenCopiesWindowRowsUnflipped) {
    std::vector<uint32_t> pixels(256 * 256, PixelOf(0x000000));
    KGraphicGL target;
    ASSERT_TRUE(target.MakeFromPixels(pixels.data(), 256, 256, true));
    KGraphicGL brush;
    brush.DrawFilledRect(0, 590, 16, 600, 1, 0, 0, 1); // the window's bottom 10 rows
    // Reading is switched to the front buffer so that the check after the copy can tell whether
    // CopyFromScreen puts the caller's read buffer back.
    glReadBuffer(GL_FRONT);
    EXPECT_TRUE(target.CopyFromScreen(0, 0, 16, 16));
    GLint readBuffer = 0;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    EXPECT_EQ(readBuffer, GL_FRONT);
    glReadBuffer(GL_BACK);
    const std::vector<uint8_t> texels = TextureTexels(target);
    EXPECT_TRUE(SameColour(Texel(texels, 256, 3, 0), RgbOf(0xFF0000)));
    EXPECT_TRUE(SameColour(Texel(texels, 256, 3, 9), RgbOf(0xFF0000)));
    // Row 12 is inside the copied 16 rows but above the 10 red ones; column 20 is outside the
    // copied 16 columns and keeps the array's black.
    EXPECT_EQ(Texel(texels, 256, 3, 12).r, 0);
    EXPECT_EQ(Texel(texels, 256, 20, 0).r, 0);
    EXPECT_EQ(target.GetWidth(), 256);

    // 344 is 600 - 256, so the green square covers the window's bottom left 256 x 256 pixels, the
    // area that CopyFromScreen256 takes.
    brush.DrawFilledRect(0, 344, 256, 600, 0, 1, 0, 1);
    EXPECT_TRUE(target.CopyFromScreen256());
    EXPECT_TRUE(SameColour(Texel(TextureTexels(target), 256, 200, 200), RgbOf(0x00FF00)));
}

} // namespace
