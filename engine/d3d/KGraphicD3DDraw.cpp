// KGraphicD3D drawing: the textured blits as D3DLVERTEX quads placed by the
// WORLD transform, the free quad, and the untextured point, line and filled
// rectangle. Immediate DrawPrimitive calls from stack arrays; every blit puts
// WORLD back as it found it. Render states are set per draw, never read back.
#include <cstring>

#include "KGraphicD3D.h"
#include "KMatrix4.h"

namespace {

// Placement is in the plane only, so z stays 0. Callers pass y already negated, because the quads
// grow towards negative y while blit positions grow downwards.
KMatrix4 Translation(float x, float y) {
    KMatrix4 m;
    MakeTranslationMatrix(&m, x, y, 0.0f);
    return m;
}

KMatrix4 Rotation(float degrees) {
    KMatrix4 m;
    MakeRotationZMatrix(&m, degrees);
    return m;
}

// The z factor of 0 costs nothing here, since Vertex gives every corner z = 0.
KMatrix4 Scaling(float x, float y) {
    KMatrix4 m;
    MakeScalingMatrix(&m, x, y, 0.0f);
    return m;
}

// The rotozoom placement: the quad's centre (hw, -hh from its corner) to the
// origin, turned, then zoomed.
KMatrix4 TurnAndZoom(float hw, float hh, float angle, float zoom) {
    // For a 64 x 32 source, hw is 32 and hh is 16: the corner at (0, 0) moves to (-32, 16) and the
    // opposite one at (64, -32) to (32, -16), so the turn and the zoom both act about the middle.
    return MultiplyMatrix(MultiplyMatrix(Translation(-hw, hh), Rotation(angle)),
                          Scaling(zoom, zoom));
}

// The current WORLD transform; the identity when the device gives none.
KMatrix4 GetWorld(IDirect3DDevice7 *device) {
    D3DMATRIX d3d;
    KMatrix4 m;
    MakeIdentityMatrix(&m);
    // On failure d3d holds nothing usable, so the identity set above is what the caller gets.
    if (SUCCEEDED(device->GetTransform(D3DTRANSFORMSTATE_WORLD, &d3d)))
        memcpy(&m, &d3d, sizeof m);
    return m;
}

void SetWorld(IDirect3DDevice7 *device, const KMatrix4 &m) {
    // The matrices are copied as raw bytes here and in GetWorld, so a change to the size of
    // KMatrix4 has to stop the build.
    static_assert(sizeof(D3DMATRIX) == sizeof(KMatrix4), "KMatrix4 must match D3DMATRIX");
    D3DMATRIX d3d;
    memcpy(&d3d, &m, sizeof d3d);
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &d3d);
}

// Stage 0's texture addressing (all three states) and filtering.
void SetSampling(IDirect3DDevice7 *device, DWORD address, DWORD filter) {
    device->SetTextureStageState(0, D3DTSS_ADDRESS, address);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, address);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, address);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
}

// v x 255 truncated, kept within a byte (NaN gives 0).
DWORD ColourByte(float v) {
    float f = v * 255.0f;
    // Written as a negated test so that NaN, which fails every comparison, ends here with the
    // negatives and never reaches the integer cast.
    if (!(f > 0.0f))
        return 0;
    if (f >= 255.0f)
        return 255;
    return static_cast<DWORD>(static_cast<int>(f));
}

// Packs as alpha, red, green, blue from the high byte down: (1, 0.5, 0) with alpha 1 gives
// 0xFFFF7F00, as 0.5 x 255 = 127.5 is cut to 127.
D3DCOLOR PackColour(float r, float g, float b, float a) {
    return (ColourByte(a) << 24) | (ColourByte(r) << 16) | (ColourByte(g) << 8) | ColourByte(b);
}

// Truncated toward zero, then cut to 16 bits as a blit position.
int16_t TruncateToInt16(float f) {
    // Values outside the 16-bit range wrap instead of stopping at the end: 40000.7 becomes 40000
    // and then -25536, while -3.9 simply becomes -3.
    return static_cast<int16_t>(
        static_cast<uint16_t>(static_cast<uint32_t>(KGraphicD3D::TruncateToInt(f))));
}

D3DLVERTEX Vertex(float x, float y, D3DCOLOR colour, float u, float v) {
    D3DLVERTEX vertex;
    // Also clears the structure's reserved member, which none of the assignments below touch.
    memset(&vertex, 0, sizeof vertex);
    vertex.x = x;
    vertex.y = y;
    vertex.z = 0.0f;
    vertex.color = colour;
    vertex.specular = 0;
    vertex.tu = u;
    vertex.tv = v;
    return vertex;
}

} // namespace

// The modulate flag decides, not the stored factors, since SetColor with all ones clears the flag
// and leaves the old factors in place. With drawAlpha 0.5 and modAlpha 0.5 the alpha is 0.25,
// packed as 63.
D3DCOLOR KGraphicD3D::DrawColour() const {
    if (modulate)
        return PackColour(modRed, modGreen, modBlue, drawAlpha * modAlpha);
    return PackColour(1.0f, 1.0f, 1.0f, drawAlpha);
}

// Alpha blending on or off isn't set here; each blit chooses that itself before it gets this far.
// The device and directDraw tests also cover the callers that use directDraw afterwards without
// testing it.
bool KGraphicD3D::ApplyTexturedState() {
    if (!device || !directDraw)
        return false;
    SetSampling(device, static_cast<DWORD>(addressValue), static_cast<DWORD>(filterValue));
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, static_cast<DWORD>(blendSource));
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, static_cast<DWORD>(blendDestination));
    return BindIfNeeded();
}

// Callers set the blending switch, drawAlpha and any turn in WORLD first; this adds the move to
// (dx, dy) on top of whatever WORLD holds. The source size in pixels is also the drawn size,
// before any zoom in WORLD.
void KGraphicD3D::DrawTexturedQuadF(int sx1, int sy1, int sx2, int sy2, float dx, float dy,
                                    bool mirrorX, bool mirrorY) {
    if (!surface)
        return;
    // A lost surface costs this one draw: the picture is made again and shows from the next call
    // on.
    if (surface->IsLost() == DDERR_SURFACELOST) {
        RestoreSurface();
        return;
    }
    if (!ApplyTexturedState())
        return;

    const KMatrix4 saved = GetWorld(device);
    // The move is multiplied in last, so a turn or zoom already in WORLD acts about the origin
    // before the quad is placed. The 1 makes up for the flipped y: with the initial offsets of
    // -0.5, dy = 10 puts the top edge at 1 - 10 - 0.5 = -9.5, matching dx = 10, which puts the
    // left edge at 9.5.
    SetWorld(device, MultiplyMatrix(saved, Translation(dx, 1.0f - dy)));

    const D3DCOLOR colour = DrawColour();
    // Pixels become fractions of the texture's size, not the picture's: source columns 0 to 32 of
    // a 128-wide texture give u from 0 to 0.25, before the texel offset.
    const float u1 = static_cast<float>(sx1) / textureWidth + texelOffsetU;
    const float u2 = static_cast<float>(sx2) / textureWidth + texelOffsetU;
    const float v1 = static_cast<float>(sy1) / textureHeight + texelOffsetV;
    const float v2 = static_cast<float>(sy2) / textureHeight + texelOffsetV;
    const float w = static_cast<float>(sx2) - static_cast<float>(sx1);
    const float h = static_cast<float>(sy2) - static_cast<float>(sy1);

    // Texture coordinates of the four corners: top-left, top-right,
    // bottom-left, bottom-right.
    float tu[4] = {u1, u2, u1, u2};
    float tv[4] = {v1, v1, v2, v2};
    // Mirroring swaps the texture coordinates and leaves the corners where they are, so the
    // picture covers the same area and the winding doesn't change.
    if (mirrorX) {
        const float left[4] = {u2, u1, u2, u1};
        memcpy(tu, left, sizeof tu);
    }
    if (mirrorY) {
        const float top[4] = {v2, v2, v1, v1};
        memcpy(tv, top, sizeof tv);
    }

    // In strip order the corners make the triangles 0-1-2 and 1-2-3, which share the diagonal from
    // top right to bottom left.
    D3DLVERTEX vertices[4] = {
        Vertex(pixelOffsetX, pixelOffsetY, colour, tu[0], tv[0]),
        Vertex(w + pixelOffsetX, pixelOffsetY, colour, tu[1], tv[1]),
        Vertex(pixelOffsetX, -h + pixelOffsetY, colour, tu[2], tv[2]),
        Vertex(w + pixelOffsetX, -h + pixelOffsetY, colour, tu[3], tv[3]),
    };
    // When DirectDraw reports anything but DD_OK, for instance after exclusive mode is lost, the
    // draw is skipped, but WORLD is still put back below.
    if (directDraw->TestCooperativeLevel() == DD_OK) {
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, vertices, 4, 0);
    }
    SetWorld(device, saved);
}

void KGraphicD3D::Blit(float sx1, float sy1, float sx2, float sy2, int16_t dx, int16_t dy,
                       bool mirrorX, bool mirrorY) {
    KGraphicD3D::BlitF(sx1, sy1, sx2, sy2, dx, dy, mirrorX, mirrorY);
}

// With blending off the texture's alpha and drawAlpha have no effect on what lands on the screen.
// Source edges are cut to whole pixels, so 10.9 counts as 10, while dx and dy keep their
// fractions.
void KGraphicD3D::BlitF(float sx1, float sy1, float sx2, float sy2, float dx, float dy,
                        bool mirrorX, bool mirrorY) {
    if (!surface || !device)
        return;
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    DrawTexturedQuadF(TruncateToInt(sx1), TruncateToInt(sy1), TruncateToInt(sx2),
                      TruncateToInt(sy2), dx, dy, mirrorX, mirrorY);
}

void KGraphicD3D::BlitAlpha(float sx1, float sy1, float sx2, float sy2, int16_t dx, int16_t dy,
                            bool mirrorX, bool mirrorY) {
    if (!surface || !device)
        return;
    // The only blit that gives up when the blending switch is refused; BlitAlphaF goes on
    // regardless.
    if (FAILED(device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE)))
        return;
    DrawTexturedQuadF(TruncateToInt(sx1), TruncateToInt(sy1), TruncateToInt(sx2),
                      TruncateToInt(sy2), static_cast<float>(dx), static_cast<float>(dy), mirrorX,
                      mirrorY);
}

void KGraphicD3D::BlitAlphaF(float sx1, float sy1, float sx2, float sy2, float dx, float dy,
                             bool mirrorX, bool mirrorY) {
    if (!surface || !device)
        return;
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    DrawTexturedQuadF(TruncateToInt(sx1), TruncateToInt(sy1), TruncateToInt(sx2),
                      TruncateToInt(sy2), dx, dy, mirrorX, mirrorY);
}

// The unturned picture keeps its top left corner at (dx, dy) whatever the zoom. A 64-wide source
// at dx = 100 with zoom 2 has its centre sent to 32 x 2 + 100 = 164 and reaches 64 to each side,
// from 100 to 228.
void KGraphicD3D::BlitRotoZoom(float sx1, float sy1, float sx2, float sy2, int16_t dx, int16_t dy,
                               float angle, float zoom, bool mirrorX, bool mirrorY) {
    if (!surface || !device || zoom == 0.0f)
        return;
    const float hw = (sx2 - sx1) / 2.0f;
    const float hh = (sy2 - sy1) / 2.0f;
    const KMatrix4 saved = GetWorld(device);
    // This has to be in WORLD before Blit is called, because DrawTexturedQuadF reads WORLD back
    // and adds its move after it.
    SetWorld(device, MultiplyMatrix(TurnAndZoom(hw, hh, angle, zoom), saved));
    drawAlpha = 1.0f;
    // The position is cut to whole pixels: a 5-wide source at dx = 10 with zoom 1 has its centre
    // at 12.5, which becomes 12. BlitRotoZoomF keeps the half.
    Blit(sx1, sy1, sx2, sy2, TruncateToInt16(hw * zoom + dx), TruncateToInt16(hh * zoom + dy),
         mirrorX, mirrorY);
    SetWorld(device, saved);
}

void KGraphicD3D::BlitRotoZoomF(float sx1, float sy1, float sx2, float sy2, float dx, float dy,
                                float angle, float zoom, bool mirrorX, bool mirrorY) {
    if (!surface || !device || zoom == 0.0f)
        return;
    const float hw = (sx2 - sx1) / 2.0f;
    const float hh = (sy2 - sy1) / 2.0f;
    const KMatrix4 saved = GetWorld(device);
    SetWorld(device, MultiplyMatrix(TurnAndZoom(hw, hh, angle, zoom), saved));
    drawAlpha = 1.0f;
    // The placement is that of BlitRotoZoom, with the fractions of the position kept.
    BlitF(sx1, sy1, sx2, sy2, hw * zoom + dx, hh * zoom + dy, mirrorX, mirrorY);
    SetWorld(device, saved);
}

void KGraphicD3D::BlitAlphaRotoZoom(float sx1, float sy1, float sx2, float sy2, int16_t dx,
                                    int16_t dy, float angle, float zoom, float alpha, bool mirrorX,
                                    bool mirrorY, float centreX, float centreY) {
    // The negated test also turns away a NaN alpha. Leaving here touches neither WORLD nor
    // drawAlpha.
    if (!(alpha > 0.0f) || !surface || !device || zoom == 0.0f)
        return;
    // The pivot, in the quad's own pixels: the source centre moved by the
    // centre offset. The per-picture scale acts after the turn, along the
    // screen's axes.
    const float px = (sx2 - sx1) / 2.0f + centreX;
    const float py = (sy2 - sy1) / 2.0f + centreY;
    const KMatrix4 saved = GetWorld(device);
    // The caller's transform isn't multiplied in, unlike in BlitRotoZoom: it is replaced for this
    // draw and put back afterwards.
    SetWorld(device, MultiplyMatrix(MultiplyMatrix(Translation(-px, py), Rotation(angle)),
                                    Scaling(zoom * scaleX, zoom * scaleY)));
    drawAlpha = alpha;
    // The half size isn't multiplied by the zoom, so the picture grows about its pivot. A 64-wide
    // source at dx = 100 with zoom 2, scale 1 and no centre offset has its pivot at 132 and runs
    // from 68 to 196.
    BlitAlpha(sx1, sy1, sx2, sy2, TruncateToInt16(dx + px), TruncateToInt16(dy + py), mirrorX,
              mirrorY);
    // drawAlpha is a field that later blits read too, so it goes back to opaque; otherwise a plain
    // BlitAlpha would inherit this transparency.
    drawAlpha = 1.0f;
    SetWorld(device, saved);
}

void KGraphicD3D::BlitAlphaRotoZoomF(float sx1, float sy1, float sx2, float sy2, float dx, float dy,
                                     float angle, float zoom, float alpha, bool mirrorX,
                                     bool mirrorY, float centreX, float centreY) {
    if (!(alpha > 0.0f) || !surface || !device || zoom == 0.0f)
        return;
    const float px = (sx2 - sx1) / 2.0f + centreX;
    const float py = (sy2 - sy1) / 2.0f + centreY;
    const KMatrix4 saved = GetWorld(device);
    // Only zoom applies here; scaleX and scaleY take no part. As in BlitAlphaRotoZoom, the
    // caller's transform is replaced until the end of the draw.
    SetWorld(device, MultiplyMatrix(MultiplyMatrix(Translation(-px, py), Rotation(angle)),
                                    Scaling(zoom, zoom)));
    drawAlpha = alpha;
    BlitAlphaF(sx1, sy1, sx2, sy2, dx + px, dy + py, mirrorX, mirrorY);
    drawAlpha = 1.0f;
    SetWorld(device, saved);
}

void KGraphicD3D::BlitStretch(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1,
                              float dx2, float dy2, float alpha, float angle, bool mirrorX,
                              bool mirrorY, float centreX, float centreY) {
    if (!surface || !device)
        return;
    // The pivot comes from the destination's size, since the stretched quad is built at that size.
    // A destination from 100 to 300 gives px = 100 with no centre offset.
    const float px = (dx2 - dx1) / 2.0f + centreX;
    const float py = (dy2 - dy1) / 2.0f + centreY;
    // Swapping the source edges is enough to mirror, as DrawStretchedQuad takes them in either
    // order and just runs the texture coordinates backwards.
    if (mirrorX) {
        const float t = sx1;
        sx1 = sx2;
        sx2 = t;
    }
    if (mirrorY) {
        const float t = sy1;
        sy1 = sy2;
        sy2 = t;
    }
    const KMatrix4 saved = GetWorld(device);
    SetWorld(device, MultiplyMatrix(MultiplyMatrix(Translation(-px, py), Rotation(angle)), saved));
    drawAlpha = alpha;
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    // Adding the pivot to both edges undoes the shift of -px in WORLD and leaves the size alone:
    // 100 to 300 is passed as 200 to 400, and unturned it lands at 100 again.
    DrawStretchedQuad(sx1, sy1, sx2, sy2, dx1 + px, dy1 + py, dx2 + px, dy2 + py);
    drawAlpha = 1.0f;
    // Needed on every path, because DrawStretchedQuad leaves its own move in WORLD.
    SetWorld(device, saved);
}

void KGraphicD3D::DrawStretchedQuad(float sx1, float sy1, float sx2, float sy2, float x1, float y1,
                                    float x2, float y2) {
    if (!surface)
        return;
    // Unlike DrawTexturedQuadF, this goes on in the same call with the remade surface when there
    // is one.
    if (surface->IsLost() == DDERR_SURFACELOST) {
        RestoreSurface();
        // A picture that could not be made again has nothing to draw.
        if (!surface)
            return;
    }
    if (!ApplyTexturedState())
        return;

    const KMatrix4 current = GetWorld(device);
    SetWorld(device, MultiplyMatrix(current, Translation(x1 + 0.5f, -(y1 + 0.5f))));

    const D3DCOLOR colour = DrawColour();
    // Source edges keep their fractions here, so a stretch can begin partway through a texel.
    const float u1 = sx1 / textureWidth + texelOffsetU;
    const float u2 = sx2 / textureWidth + texelOffsetU;
    const float v1 = sy1 / textureHeight + texelOffsetV;
    const float v2 = sy2 / textureHeight + texelOffsetV;
    // The corners are relative to (x1, y1), which the move above supplies. bottom is y1 - y2
    // because y is negated: a height of 50 gives -50 plus the offset.
    const float right = x2 - x1 + pixelOffsetX;
    const float bottom = y1 - y2 + pixelOffsetY;
    D3DLVERTEX vertices[4] = {
        Vertex(pixelOffsetX, pixelOffsetY, colour, u1, v1),
        Vertex(right, pixelOffsetY, colour, u2, v1),
        Vertex(pixelOffsetX, bottom, colour, u1, v2),
        Vertex(right, bottom, colour, u2, v2),
    };
    if (directDraw->TestCooperativeLevel() == DD_OK) {
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, vertices, 4, 0);
    }
}

// Draws from texture coordinate 0 to textureExtent in both directions instead of from a source
// rectangle: 1 shows the whole texture once, and 2 repeats it twice each way when wrapping is on.
// The parameters width and height hide the picture's fields of the same names.
void KGraphicD3D::BlitWholeRotated(int16_t x, int16_t y, int16_t width, int16_t height,
                                   float textureExtent, float angle) {
    if (!surface || !device || !directDraw)
        return;
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    // This draw takes its addressing and filtering from the flags, not from
    // the stored values, and leaves the blend factors alone.
    const DWORD address = wrapRepeat ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
    const DWORD filter = linearFiltering ? D3DTFG_LINEAR : D3DTFG_POINT;
    SetSampling(device, address, filter);

    // Whole-number halves: a width of 5 turns about 2, not 2.5.
    const float hw = static_cast<float>(width / 2);
    const float hh = static_cast<float>(height / 2);
    if (!BindIfNeeded())
        return;

    const KMatrix4 saved = GetWorld(device);
    // Negated as an int and then cut to 16 bits, so -32768, whose negative doesn't fit, stays
    // -32768.
    const int16_t minusY = static_cast<int16_t>(static_cast<uint16_t>(-static_cast<int>(y)));
    // The centre goes to the origin, is turned, and is then moved to its place. With width 64 and
    // x = 10 the left edge goes to -32 and then by +42 to 10.
    SetWorld(device,
             MultiplyMatrix(MultiplyMatrix(MultiplyMatrix(Translation(-hw, hh), Rotation(angle)),
                                           Translation(static_cast<float>(x) + hw,
                                                       static_cast<float>(minusY) - hh)),
                            saved));

    // The SetColor factors are left out here; only drawAlpha counts, and the texel and pixel
    // offsets aren't added either.
    const D3DCOLOR colour = PackColour(1.0f, 1.0f, 1.0f, drawAlpha);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    D3DLVERTEX vertices[4] = {
        Vertex(0.0f, 0.0f, colour, 0.0f, 0.0f),
        Vertex(w, 0.0f, colour, textureExtent, 0.0f),
        Vertex(0.0f, -h, colour, 0.0f, textureExtent),
        Vertex(w, -h, colour, textureExtent, textureExtent),
    };
    if (directDraw->TestCooperativeLevel() == DD_OK) {
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, vertices, 4, 0);
    }
    SetWorld(device, saved);
}

// Each source point is pinned to the destination point of the same number, so the quad may be
// skewed or mirrored freely. The points should go round the outline in order, since the two
// triangles share the edge from point 1 to point 3.
void KGraphicD3D::BlitQuad(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3,
                           float sx4, float sy4, float dx1, float dy1, float dx2, float dy2,
                           float dx3, float dy3, float dx4, float dy4) {
    if (!surface || !device)
        return;
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    if (!ApplyTexturedState())
        return;

    const KMatrix4 saved = GetWorld(device);
    const D3DCOLOR colour = DrawColour();
    // Positions are used directly under the caller's WORLD, with only y negated and no texel or
    // pixel offset added.
    const D3DLVERTEX p1 = Vertex(dx1, -dy1, colour, sx1 / textureWidth, sy1 / textureHeight);
    const D3DLVERTEX p2 = Vertex(dx2, -dy2, colour, sx2 / textureWidth, sy2 / textureHeight);
    const D3DLVERTEX p3 = Vertex(dx3, -dy3, colour, sx3 / textureWidth, sy3 / textureHeight);
    const D3DLVERTEX p4 = Vertex(dx4, -dy4, colour, sx4 / textureWidth, sy4 / textureHeight);
    D3DLVERTEX vertices[6] = {p1, p2, p3, p1, p3, p4};
    if (directDraw->TestCooperativeLevel() == DD_OK) {
        device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, vertices, 6, 0);
    }
    SetWorld(device, saved);
}

void KGraphicD3D::DrawPixel(float x, float y, float r, float g, float b, float a) {
    if (!device || !directDraw)
        return;
    // No blend factors here: those last set on the device apply.
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    // With no texture bound, the vertex colour alone decides the pixel.
    device->SetTexture(0, nullptr);
    // The offset is added before the negation: with the initial -0.5, the point (10, 10) goes to
    // (9.5, -9.5).
    D3DLVERTEX vertex = Vertex(x + pixelOffsetX, -(y + pixelOffsetY), PackColour(r, g, b, a), 0, 0);
    if (directDraw->TestCooperativeLevel() == DD_OK) {
        device->DrawPrimitive(D3DPT_POINTLIST, D3DFVF_LVERTEX, &vertex, 1, 0);
    }
    // Stage 0 no longer holds the cached texture. Without this reset BindIfNeeded would take the
    // old picture for bound, and its next blit would be drawn untextured.
    currentTexture = nullptr;
}

void KGraphicD3D::DrawLine(float x1, float y1, float x2, float y2, float r, float g, float b,
                           float a) {
    if (!device || !directDraw)
        return;
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    // The picture's own blend factors are used, so SetBlendMode on this object also governs its
    // lines, though no surface is needed.
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, static_cast<DWORD>(blendSource));
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, static_cast<DWORD>(blendDestination));
    const D3DCOLOR colour = PackColour(r, g, b, a);
    D3DLVERTEX vertices[2] = {
        Vertex(x1 + pixelOffsetX, -(y1 + pixelOffsetY), colour, 0, 0),
        Vertex(x2 + pixelOffsetX, -(y2 + pixelOffsetY), colour, 0, 0),
    };
    if (directDraw->TestCooperativeLevel() == DD_OK) {
        device->SetTexture(0, nullptr);
        device->DrawPrimitive(D3DPT_LINELIST, D3DFVF_LVERTEX, vertices, 2, 0);
    }
    // Cleared even when the draw was skipped and the texture stayed bound; that costs one extra
    // bind at the next textured draw.
    currentTexture = nullptr;
}

void KGraphicD3D::DrawFilledRect(float x1, float y1, float x2, float y2, float r, float g, float b,
                                 float a) {
    if (!device || !directDraw)
        return;
    // Tested before any state is changed, so a skipped rectangle leaves the device and the
    // bound-texture cache as they were.
    if (directDraw->TestCooperativeLevel() != DD_OK)
        return;
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, static_cast<DWORD>(blendSource));
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, static_cast<DWORD>(blendDestination));
    device->SetTexture(0, nullptr);
    const D3DCOLOR colour = PackColour(r, g, b, a);
    // Both edges shift by the same offset, so the size is x2 - x1: 10 to 20 becomes 9.5 to 19.5.
    const float left = x1 + pixelOffsetX;
    const float right = x2 + pixelOffsetX;
    const float top = -(y1 + pixelOffsetY);
    const float bottom = -(y2 + pixelOffsetY);
    // Strip order is bottom left, top left, bottom right, top right; listing them round the
    // outline instead would leave part of the rectangle unfilled.
    D3DLVERTEX vertices[4] = {
        Vertex(left, bottom, colour, 0, 0),
        Vertex(left, top, colour, 0, 0),
        Vertex(right, bottom, colour, 0, 0),
        Vertex(right, top, colour, 0, 0),
    };
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, vertices, 4, 0);
    currentTexture = nullptr;
}
