// KGraphicGL drawing: the textured blits, the untextured primitives, the
// blend, colour and texture settings, and the screen grabs and copies. All of
// it is OpenGL 1.1 immediate mode; y positions arrive y-down and are turned
// into OpenGL's y-up as screenHeight - y.
#include <windows.h>

#include <GL/gl.h>

#include <cstring>
#include <new>

#include "KBlitGeometry.h"
#include "KGraphicGL.h"

namespace {

// Float to integer toward zero; values no int32 can hold (and NaN) give 0
// rather than undefined behaviour.
int32_t Trunc32(float value) {
    // Written as a negated range test so that NaN, which fails both comparisons, takes the return
    // as well. The upper bound is 2^31 because a float holds that exactly, while it cannot hold
    // 2147483647.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    return static_cast<int32_t>(value);
}

int16_t Trunc16(float value) {
    return static_cast<int16_t>(Trunc32(value));
}

// The OpenGL y of a 16-bit screen y: the difference in 32 bits, cut to 16.
int16_t FlipY16(int16_t screenHeight, int16_t y) {
    return static_cast<int16_t>(static_cast<int32_t>(screenHeight) - y);
}

// Texture coordinates of the four corners (top-left, bottom-left,
// bottom-right, top-right) for a source rectangle and its mirror flags.
struct QuadTexCoords {
    // Both arrays share one index per corner, and the functions that draw from them send their
    // vertices in this same order. Changing the order in one place alone twists the picture.
    float s[4];
    float t[4];
};

// The source rectangle is in texels and is divided by the texture size, which must not be zero, to
// reach OpenGL's 0 to 1 range. With sx 0 to 64 in a 256-wide texture, s is 0, 0, 0.25, 0.25;
// mirrorX makes it 0.25, 0.25, 0, 0. Mirroring swaps the source edges and leaves the destination
// alone, so the picture keeps its place and size.
QuadTexCoords MirroredTexCoords(float sx1, float sy1, float sx2, float sy2, bool mirrorX,
                                bool mirrorY, float textureWidth, float textureHeight) {
    float left = sx1, right = sx2, top = sy1, bottom = sy2;
    if (mirrorX) {
        left = sx2;
        right = sx1;
    }
    if (mirrorY) {
        top = sy2;
        bottom = sy1;
    }
    QuadTexCoords c;
    c.s[0] = left;
    c.t[0] = top;
    c.s[1] = left;
    c.t[1] = bottom;
    c.s[2] = right;
    c.t[2] = bottom;
    c.s[3] = right;
    c.t[3] = top;
    for (int i = 0; i < 4; i++) {
        c.s[i] /= textureWidth;
        c.t[i] /= textureHeight;
    }
    return c;
}

} // namespace

// g_boundTexture remembers the last bound name, so a run of blits from one picture skips the GL
// calls. On a match GL_TEXTURE_2D is not enabled either; code that disables texturing therefore
// has to set g_boundTexture to -1, as the untextured primitives do.
void KGraphicGL::BindIfNeeded() {
    if (g_boundTexture == static_cast<int32_t>(textureName))
        return;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textureName);
    g_boundTexture = static_cast<int32_t>(textureName);
}

// Blending with the picture's factors, drawn in its modulation colour (or
// white) at that colour's alpha times alpha.
void KGraphicGL::ApplyBlend(float alpha) {
    glEnable(GL_BLEND);
    glBlendFunc(blendSource, blendDestination);
    if (colorOn) {
        glColor4f(colorR, colorG, colorB, colorA * alpha);
    } else {
        glColor4f(1, 1, 1, alpha);
    }
}

namespace {

// One textured quad from (x, y) going right by w and down by h (GL y is up).
void EmitTexturedQuad(const QuadTexCoords &c, float x, float y, float w, float h) {
    // Each glVertex3f takes the texture coordinate set just before it, so the pairs must stay
    // together. At (10, 380) with w 32 and h 16 the quad spans x 10 to 42 and y 380 down to 364.
    glBegin(GL_QUADS);
    glTexCoord2f(c.s[0], c.t[0]);
    glVertex3f(x, y, 0);
    glTexCoord2f(c.s[1], c.t[1]);
    glVertex3f(x, y - h, 0);
    glTexCoord2f(c.s[2], c.t[2]);
    glVertex3f(x + w, y - h, 0);
    glTexCoord2f(c.s[3], c.t[3]);
    glVertex3f(x + w, y, 0);
    glEnd();
}

} // namespace

// The integer form cuts the size to whole pixels; all corners stay integers.
void KGraphicGL::DrawTexturedQuad(float sx1, float sy1, float sx2, float sy2, int16_t x, int16_t y,
                                  bool mirrorX, bool mirrorY) {
    // y is already an OpenGL y here; the callers flip it. A source from 10.5 to 20.25 is drawn 9
    // pixels wide, while its texture coordinates keep their fractions.
    EmitTexturedQuad(
        MirroredTexCoords(sx1, sy1, sx2, sy2, mirrorX, mirrorY, textureWidth, textureHeight), x, y,
        Trunc16(sx2 - sx1), Trunc16(sy2 - sy1));
}

void KGraphicGL::DrawTexturedQuadF(float sx1, float sy1, float sx2, float sy2, float x, float y,
                                   bool mirrorX, bool mirrorY) {
    EmitTexturedQuad(
        MirroredTexCoords(sx1, sy1, sx2, sy2, mirrorX, mirrorY, textureWidth, textureHeight), x, y,
        sx2 - sx1, sy2 - sy1);
}

// Takes the destination as two corners instead of a size, so the picture stretches to fit. y1 and
// y2 are OpenGL y values for the picture's top and bottom edges, and may be relative to a pivot
// the caller has translated to.
void KGraphicGL::DrawStretchedQuad(float sx1, float sy1, float sx2, float sy2, float x1, float y1,
                                   float x2, float y2, bool mirrorX, bool mirrorY) {
    const QuadTexCoords c =
        MirroredTexCoords(sx1, sy1, sx2, sy2, mirrorX, mirrorY, textureWidth, textureHeight);
    glPushMatrix();
    glBegin(GL_QUADS);
    glTexCoord2f(c.s[0], c.t[0]);
    glVertex3i(Trunc32(x1), Trunc32(y1), 0);
    glTexCoord2f(c.s[1], c.t[1]);
    glVertex3i(Trunc32(x1), Trunc32(y2), 0);
    glTexCoord2f(c.s[2], c.t[2]);
    glVertex3i(Trunc32(x2), Trunc32(y2), 0);
    glTexCoord2f(c.s[3], c.t[3]);
    glVertex3i(Trunc32(x2), Trunc32(y1), 0);
    glEnd();
    glPopMatrix();
}

// Each destination corner has its own source point, so the source need not be a rectangle. The
// corners are joined in the order given, and a mirrored picture comes from the choice of source
// points.
void KGraphicGL::DrawFreeQuad(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3,
                              float sx4, float sy4, float dx1, float dy1, float dx2, float dy2,
                              float dx3, float dy3, float dx4, float dy4) {
    const float sx[4] = {sx1, sx2, sx3, sx4};
    const float sy[4] = {sy1, sy2, sy3, sy4};
    const float dx[4] = {dx1, dx2, dx3, dx4};
    const float dy[4] = {dy1, dy2, dy3, dy4};
    glPushMatrix();
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; i++) {
        glTexCoord2f(sx[i] / textureWidth, sy[i] / textureHeight);
        glVertex3i(Trunc32(dx[i]), Trunc32(dy[i]), 0);
    }
    glEnd();
    glPopMatrix();
}

void KGraphicGL::Blit(float sx1, float sy1, float sx2, float sy2, int16_t dx, int16_t dy,
                      bool mirrorX, bool mirrorY) {
    if (!hasTexture)
        return;
    BindIfNeeded();
    // With blending off the texels replace what is on the screen, and their alpha is not used to
    // mix the two.
    glDisable(GL_BLEND);
    glPushMatrix();
    DrawTexturedQuad(sx1, sy1, sx2, sy2, dx, FlipY16(screenHeight, dy), mirrorX, mirrorY);
    glPopMatrix();
}

void KGraphicGL::BlitF(float sx1, float sy1, float sx2, float sy2, float dx, float dy, bool mirrorX,
                       bool mirrorY) {
    if (!hasTexture)
        return;
    BindIfNeeded();
    glDisable(GL_BLEND);
    glPushMatrix();
    DrawTexturedQuadF(sx1, sy1, sx2, sy2, dx, screenHeight - dy, mirrorX, mirrorY);
    glPopMatrix();
}

void KGraphicGL::BlitAlpha(float sx1, float sy1, float sx2, float sy2, int16_t dx, int16_t dy,
                           bool mirrorX, bool mirrorY) {
    if (!hasTexture)
        return;
    BindIfNeeded();
    ApplyBlend(1);
    glPushMatrix();
    DrawTexturedQuad(sx1, sy1, sx2, sy2, dx, FlipY16(screenHeight, dy), mirrorX, mirrorY);
    glPopMatrix();
}

void KGraphicGL::BlitAlphaF(float sx1, float sy1, float sx2, float sy2, float dx, float dy,
                            bool mirrorX, bool mirrorY) {
    if (!hasTexture)
        return;
    BindIfNeeded();
    ApplyBlend(1);
    glPushMatrix();
    DrawTexturedQuadF(sx1, sy1, sx2, sy2, dx, screenHeight - dy, mirrorX, mirrorY);
    glPopMatrix();
}

void KGraphicGL::BlitRotoZoomAt(float sx1, float sy1, float sx2, float sy2, float dx, float dy,
                                bool integerQuad, float angle, float zoom, bool mirrorX,
                                bool mirrorY) {
    if (zoom == 0 || !hasTexture)
        return;
    const float w = sx2 - sx1;
    const float h = sy2 - sy1;
    const float y =
        integerQuad ? FlipY16(screenHeight, static_cast<int16_t>(dy)) : screenHeight - dy;
    BindIfNeeded();
    glDisable(GL_BLEND);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // OpenGL applies these steps to the vertices in reverse: scale, rotate, then move to the
    // picture's centre. For a 64 by 32 picture with dx 100 and y 380 the centre is (132, 364), and
    // the quad is drawn from (-32, 16) about the origin.
    glTranslatef(dx + w / 2, y - h / 2, 0);
    glRotatef(angle, 0, 0, 1);
    glScalef(zoom, zoom, 0);
    if (integerQuad) {
        DrawTexturedQuad(sx1, sy1, sx2, sy2, Trunc16(-w / 2), Trunc16(h / 2), mirrorX, mirrorY);
    } else {
        DrawTexturedQuadF(sx1, sy1, sx2, sy2, -w / 2, h / 2, mirrorX, mirrorY);
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void KGraphicGL::BlitRotoZoom(float sx1, float sy1, float sx2, float sy2, int16_t dx, int16_t dy,
                              float angle, float zoom, bool mirrorX, bool mirrorY) {
    BlitRotoZoomAt(sx1, sy1, sx2, sy2, dx, dy, true, angle, zoom, mirrorX, mirrorY);
}

void KGraphicGL::BlitRotoZoomF(float sx1, float sy1, float sx2, float sy2, float dx, float dy,
                               float angle, float zoom, bool mirrorX, bool mirrorY) {
    BlitRotoZoomAt(sx1, sy1, sx2, sy2, dx, dy, false, angle, zoom, mirrorX, mirrorY);
}

void KGraphicGL::BlitAlphaRotoZoomAt(float sx1, float sy1, float sx2, float sy2, float dx, float dy,
                                     bool integerQuad, float angle, float zoom, float alpha,
                                     bool mirrorX, bool mirrorY, float centreX, float centreY) {
    if (zoom == 0)
        return;
    if (alpha <= 0)
        return;
    if (!hasTexture)
        return;
    // centreX and centreY shift the pivot right and down from the picture's middle without moving
    // an unrotated, unscaled picture. For dx 100, width 64 and centreX 10, hw is 42, the pivot is
    // at 142 and the quad starts at -42 from it, which is 100 on screen.
    const float hw = (sx2 - sx1) / 2 + centreX;
    const float hh = (sy2 - sy1) / 2 + centreY;
    const float y =
        integerQuad ? FlipY16(screenHeight, static_cast<int16_t>(dy)) : screenHeight - dy;
    const float pivotX = dx + hw;
    const float pivotY = y - hh;
    const bool unitScale = scaleX == 1 && scaleY == 1;

    glPushMatrix();
    bool placed = false;
    // With zoom 1 the factors from SetScale go in here, and placed records that the move to the
    // pivot is done, so that the rotation below does not translate a second time.
    if (zoom == 1 && !unitScale) {
        glTranslatef(pivotX, pivotY, 0);
        glScalef(scaleX, scaleY, 0);
        placed = true;
    }
    if (angle != 0 || zoom != 1) {
        if (!placed)
            glTranslatef(pivotX, pivotY, 0);
        if (angle != 0)
            glRotatef(angle, 0, 0, 1);
        // The zoom and the SetScale factors are joined in one call: zoom 2 with scaleX 1.5 widens
        // the picture by 3.
        if (zoom != 1)
            glScalef(zoom * scaleX, zoom * scaleY, 0);
    }
    BindIfNeeded();
    ApplyBlend(alpha);
    glPushMatrix();
    // Must be true in exactly the cases where nothing above translated to the pivot. The quad then
    // needs its screen position; otherwise it needs an offset from the pivot, and mixing the two
    // up would draw it in the wrong place.
    const bool untransformed = angle == 0 && zoom == 1 && unitScale;
    if (integerQuad) {
        if (untransformed) {
            DrawTexturedQuad(sx1, sy1, sx2, sy2, static_cast<int16_t>(dx), static_cast<int16_t>(y),
                             mirrorX, mirrorY);
        } else {
            DrawTexturedQuad(sx1, sy1, sx2, sy2, Trunc16(-hw), Trunc16(hh), mirrorX, mirrorY);
        }
    } else {
        if (untransformed) {
            DrawTexturedQuadF(sx1, sy1, sx2, sy2, dx, y, mirrorX, mirrorY);
        } else {
            DrawTexturedQuadF(sx1, sy1, sx2, sy2, -hw, hh, mirrorX, mirrorY);
        }
    }
    glPopMatrix();
    // Back to white, so that the opaque blits, which set no colour themselves, are not tinted by
    // this draw.
    glColor4f(1, 1, 1, 1);
    glPopMatrix();
}

void KGraphicGL::BlitAlphaRotoZoom(float sx1, float sy1, float sx2, float sy2, int16_t dx,
                                   int16_t dy, float angle, float zoom, float alpha, bool mirrorX,
                                   bool mirrorY, float centreX, float centreY) {
    BlitAlphaRotoZoomAt(sx1, sy1, sx2, sy2, dx, dy, true, angle, zoom, alpha, mirrorX, mirrorY,
                        centreX, centreY);
}

void KGraphicGL::BlitAlphaRotoZoomF(float sx1, float sy1, float sx2, float sy2, float dx, float dy,
                                    float angle, float zoom, float alpha, bool mirrorX,
                                    bool mirrorY, float centreX, float centreY) {
    BlitAlphaRotoZoomAt(sx1, sy1, sx2, sy2, dx, dy, false, angle, zoom, alpha, mirrorX, mirrorY,
                        centreX, centreY);
}

void KGraphicGL::BlitStretch(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1,
                             float dx2, float dy2, float alpha, float angle, bool mirrorX,
                             bool mirrorY, float centreX, float centreY) {
    if (!hasTexture)
        return;
    BindIfNeeded();
    glEnable(GL_BLEND);
    glBlendFunc(blendSource, blendDestination);
    const float dw = dx2 - dx1;
    // The pivot lies half the destination size plus the centre offset away from the top-left
    // corner. It is used just for rotation, so the offset has no effect when the angle is 0.
    const float hw = dw / 2 + centreX;
    const float hh = (dy2 - dy1) / 2 + centreY;
    const float y1 = screenHeight - dy1;
    const float y2 = screenHeight - dy2;
    if (colorOn) {
        // Without a colour, a negative alpha such as -1 falls through to opaque white below,
        // whereas the alpha rotozoom draws nothing for it.
        glColor4f(colorR, colorG, colorB, colorA * alpha);
    } else if (alpha >= 0 && alpha != 1) {
        glColor4f(1, 1, 1, alpha);
    } else {
        glColor4f(1, 1, 1, 1);
    }
    glPushMatrix();
    if (angle != 0) {
        glTranslatef(dx1 + hw, y1 - hh, 0);
        glRotatef(angle, 0, 0, 1);
        // The corners are given relative to the pivot. With a destination y of 50 to 90 on a
        // 480-line screen and no centre offset, y1 is 430, y2 is 390 and hh is 20, so the top is
        // 20 and the bottom 20 + (390 - 430) = -20.
        DrawStretchedQuad(sx1, sy1, sx2, sy2, -hw, hh, dw - hw, hh + (y2 - y1), mirrorX, mirrorY);
    } else {
        DrawStretchedQuad(sx1, sy1, sx2, sy2, dx1, y1, dx2, y2, mirrorX, mirrorY);
    }
    glColor4f(1, 1, 1, 1);
    glPopMatrix();
}

void KGraphicGL::BlitQuad(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3,
                          float sx4, float sy4, float dx1, float dy1, float dx2, float dy2,
                          float dx3, float dy3, float dx4, float dy4) {
    if (!hasTexture)
        return;
    BindIfNeeded();
    ApplyBlend(1);
    const float h = screenHeight;
    glPushMatrix();
    DrawFreeQuad(sx1, sy1, sx2, sy2, sx3, sy3, sx4, sy4, dx1, h - dy1, dx2, h - dy2, dx3, h - dy3,
                 dx4, h - dy4);
    glPopMatrix();
}

void KGraphicGL::BlitWholeRotated(int16_t x, int16_t y, int16_t width, int16_t height,
                                  float textureExtent, float angle) {
    if (!hasTexture)
        return;
    const int hw = width / 2;
    const int hh = height / 2;
    const int16_t flippedY = FlipY16(screenHeight, y);
    // Goes to OpenGL as a texture coordinate directly, not divided by the texture size: 1 spans
    // the whole texture.
    const float e = textureExtent;
    glDisable(GL_BLEND);
    BindIfNeeded();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(static_cast<float>(x + hw), static_cast<float>(flippedY - hh), 0);
    glRotatef(angle, 0, 0, 1);
    glBegin(GL_QUADS);
    // The top-left vertex gets (e, e) and the bottom-right one (0, 0), so both axes run opposite
    // to an unmirrored Blit; at angle 0 the texture appears turned by half a turn.
    glTexCoord2f(e, e);
    glVertex3i(-hw, hh, 0);
    glTexCoord2f(e, 0);
    glVertex3i(-hw, -hh, 0);
    glTexCoord2f(0, 0);
    glVertex3i(hw, -hh, 0);
    glTexCoord2f(0, e);
    glVertex3i(hw, hh, 0);
    glEnd();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void KGraphicGL::DrawFilledRect(float x1, float y1, float x2, float y2, float r, float g, float b,
                                float a) {
    // Texturing is about to be disabled. The -1 makes the next BindIfNeeded enable it and bind
    // again, even for the texture that was last in use.
    g_boundTexture = -1;
    glDisable(GL_TEXTURE_2D);
    if (a != 1) {
        glEnable(GL_BLEND);
        glColor4f(r, g, b, a);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
        glColor3f(r, g, b);
    }
    const float h = screenHeight;
    glBegin(GL_QUADS);
    glVertex3i(Trunc32(x1), Trunc32(h - y1), 0);
    glVertex3i(Trunc32(x2), Trunc32(h - y1), 0);
    glVertex3i(Trunc32(x2), Trunc32(h - y2), 0);
    glVertex3i(Trunc32(x1), Trunc32(h - y2), 0);
    glEnd();
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
}

void KGraphicGL::DrawLine(float x1, float y1, float x2, float y2, float r, float g, float b,
                          float a) {
    g_boundTexture = -1;
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    // Unlike the filled rectangle, a line uses the picture's own factors from SetBlendMode or
    // SetBlendFactors, and it is blended at alpha 1 too.
    glBlendFunc(blendSource, blendDestination);
    glColor4f(r, g, b, a);
    const float h = screenHeight;
    glBegin(GL_LINE_LOOP);
    glVertex2f(x1 - 1, h - (y1 - 1));
    glVertex2f(x2, h - y2);
    glEnd();
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
}

void KGraphicGL::DrawPixel(float x, float y, float r, float g, float b, float a) {
    g_boundTexture = -1;
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(blendSource, blendDestination);
    glColor4f(r, g, b, a);
    glBegin(GL_POINTS);
    glVertex2d(x, static_cast<double>(screenHeight) - y);
    glEnd();
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
}

void KGraphicGL::SetBlendMode(int mode) {
    KBlendFactors factors;
    // When no factors come back for the mode, the current ones stay. Nothing is sent to OpenGL
    // here; the next blended draw picks the factors up.
    if (!KBlitGeometry::BlendModeFactors(mode, &factors))
        return;
    blendSource = factors.glSource;
    blendDestination = factors.glDestination;
}

void KGraphicGL::SetBlendFactors(int source, int destination) {
    blendSource = static_cast<uint16_t>(source);
    blendDestination = static_cast<uint16_t>(destination);
}

void KGraphicGL::SetColor(float r, float g, float b, float a) {
    // Opaque white would change nothing, so it switches the modulation off and leaves the stored
    // components as they were. The test sees the values before clamping: 2, 1, 1, 1 is stored as
    // white with modulation on.
    if (r == 1 && g == 1 && b == 1 && a == 1) {
        colorOn = false;
        return;
    }
    auto clamp = [](float v) { return v > 1 ? 1.0f : (v < 0 ? 0.0f : v); };
    colorR = clamp(r);
    colorG = clamp(g);
    colorB = clamp(b);
    colorA = clamp(a);
    colorOn = true;
}

void KGraphicGL::SetScale(float scaleX, float scaleY) {
    this->scaleX = scaleX;
    this->scaleY = scaleY;
}

void KGraphicGL::SetTextureFiltering(bool linear) {
    if (!hasTexture)
        return;
    // Filter settings belong to the bound texture object, so this picture's texture has to be
    // bound first. Without a texture the request is dropped, not remembered.
    BindIfNeeded();
    const float filter = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
}

void KGraphicGL::SetTextureWrap(bool repeat) {
    wrapRepeat = repeat;
    if (!hasTexture)
        return;
    BindIfNeeded();
    SetWrapParameters(repeat);
}

void KGraphicGL::SelectTexture() {
    if (!hasTexture)
        return;
    // Enabled directly because BindIfNeeded skips its own glEnable when this texture is already
    // the remembered one.
    glEnable(GL_TEXTURE_2D);
    // Bound first, so that the repeat wrapping reaches this picture's texture.
    BindIfNeeded();
    SetWrapParameters(true);
}

void KGraphicGL::FinishRendering() {
    glFinish();
}

bool KGraphicGL::GrabScreen(KPixelCallback callback) {
    return GrabInto(false, callback);
}

bool KGraphicGL::GrabScreenQuick() {
    return GrabInto(true, nullptr);
}

// The whole back buffer (or front buffer, for the quick grab) becomes the
// picture's texture, the screen's top row in texel row 0.
bool KGraphicGL::GrabInto(bool frontBuffer, KPixelCallback callback) {
    const int w = screenWidth;
    const int h = screenHeight;
    if (w < 1 || h < 1)
        return false;
    const int side = KBlitGeometry::TextureSide(w, h, 4);
    size_t readBytes = 0;
    size_t textureBytes = 0;
    if (side == 0 || !KBlitGeometry::BufferBytes(w, h, 4, &readBytes) ||
        !KBlitGeometry::BufferBytes(side, side, 4, &textureBytes)) {
        return false;
    }
    const int internalFormat = frontBuffer ? GL_RGB : GL_RGBA8;
    if (!TextureFits(side, internalFormat))
        return false;
    uint8_t *read = new (std::nothrow) uint8_t[readBytes];
    uint8_t *texels = new (std::nothrow) uint8_t[textureBytes];
    if (read == nullptr || texels == nullptr) {
        delete[] read;
        delete[] texels;
        return false;
    }
    // Texels outside the grabbed area are transparent black, not leftovers.
    memset(texels, 0, textureBytes);

    glReadBuffer(frontBuffer ? GL_FRONT : GL_BACK);
    // The src arithmetic below assumes rows of exactly w * 4 bytes. An alignment of 4 adds no
    // padding to them; 8 would pad a 3-pixel row from 12 to 16 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, read);
    // OpenGL returns the bottom row first, so the rows are stored in reverse: with h 480, row 0
    // goes to texel row 479. The callback gets r unflipped, so its y counts up from the bottom.
    for (int r = 0; r < h; r++) {
        const uint8_t *src = read + static_cast<size_t>(r) * w * 4;
        uint8_t *dst = texels + static_cast<size_t>(h - 1 - r) * side * 4;
        for (int x = 0; x < w; x++) {
            int red = src[x * 4];
            int green = src[x * 4 + 1];
            int blue = src[x * 4 + 2];
            if (callback != nullptr)
                callback(x, r, &red, &green, &blue);
            uint8_t *texel = dst + x * 4;
            texel[0] = static_cast<uint8_t>(red);
            texel[1] = static_cast<uint8_t>(green);
            texel[2] = static_cast<uint8_t>(blue);
            // The front grab leaves alpha at the 0 from memset, which its GL_RGB format drops, and
            // it skips the colour key.
            if (frontBuffer)
                continue;
            texel[3] = 255;
            // Compared after the callback, so the key is matched against the altered colours. A
            // match becomes transparent black instead of the opaque key colour.
            if (keyEnabled && texel[0] == keyR && texel[1] == keyG && texel[2] == keyB) {
                memset(texel, 0, 4);
            }
        }
    }
    delete[] read;

    glEnable(GL_TEXTURE_2D);
    glLoadIdentity();
    if (!frontBuffer) {
        glEnable(GL_BLEND);
        glBlendFunc(blendSource, blendDestination);
    }
    // A picture that already held a texture gives it up once the new one
    // exists; a failure keeps the old one.
    const bool hadTexture = hasTexture;
    const uint32_t oldName = textureName;
    hasTexture = false;
    const bool made = CreateTexture(side, internalFormat, texels);
    delete[] texels;
    if (!made) {
        hasTexture = hadTexture;
        textureName = oldName;
        return false;
    }
    if (hadTexture) {
        const GLuint name = oldName;
        glDeleteTextures(1, &name);
    }
    // Source rectangles are divided by the full side of the square; width and height below keep
    // the size of the grabbed area, the part of the square that holds picture.
    textureWidth = static_cast<float>(side);
    textureHeight = static_cast<float>(side);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    SetWrapParameters(false);
    width = static_cast<float>(w);
    height = static_cast<float>(h);
    return true;
}

bool KGraphicGL::CopyFromScreen(int x, int y, int width, int height) {
    // Without a texture of its own the copy would land in whichever texture
    // is bound: refuse it.
    if (!hasTexture)
        return false;
    GLint savedReadBuffer = GL_BACK;
    glGetIntegerv(GL_READ_BUFFER, &savedReadBuffer);
    // GrabInto leaves its own read buffer selected, which may be the front one, so the back buffer
    // is chosen explicitly and the earlier choice is put back after the copy.
    glReadBuffer(GL_BACK);
    SelectTexture();
    // The same x and y serve as texture offset and screen position, the latter counted from the
    // bottom-left without a flip. A rectangle reaching outside the texture raises a GL error and
    // copies nothing.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x, y, x, y, width, height);
    glReadBuffer(savedReadBuffer);
    return true;
}

bool KGraphicGL::CopyFromScreen256() {
    return CopyFromScreen(0, 0, 256, 256);
}
