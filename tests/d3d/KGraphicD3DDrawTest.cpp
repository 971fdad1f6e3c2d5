// Direct3D picture drawing against the recording fakes: where each blit puts
// its quad (vertices through the WORLD transform it draws with, on a view
// reset so that world (X, Y) is screen (X, -Y)), its texture coordinates,
// colours and states, and what happens when the device refuses or loses.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "FakeDeviceTest.h"

using d3dtest::Gradient;
using d3dtest::Probe;
using picfake::FakeDevice;
using picfake::FakeSurface;

namespace {

// A position on the screen, with y growing downwards, as Screen returns it. The expected corners
// in the tests use the same convention.
struct Point {
    float x, y;
};

// Screen position of vertex i of a recorded draw.
Point Screen(const FakeDevice::Draw &draw, size_t i) {
    // Direct3D multiplies row vectors, so the x, y and z of the vertex weigh the first three rows
    // and the translation sits in _41 and _42. The matrix is the one recorded with the draw,
    // because by the time a test looks, the blit has usually put WORLD back and device.world no
    // longer shows it.
    const D3DLVERTEX &v = draw.vertices[i];
    const D3DMATRIX &m = draw.world;
    const float x = v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41;
    const float y = v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42;
    // World Y points up and screen y points down, hence the sign: a vertex that ends at world (10,
    // -19) is reported as (10, 19).
    return Point{x, -y};
}

// Edges of an upright rectangle on the screen. For a turned quad it is the enclosing box, so its
// size grows with the angle while its centre stays that of the quad.
struct Box {
    float left, top, right, bottom;
};

Box Bounds(const FakeDevice::Draw &draw) {
    // Starts inside out, so that the first vertex replaces all four edges. A draw without vertices
    // keeps these values, and its width comes out near -2e9, which fails a size check instead of
    // passing as an empty box.
    Box box{1e9f, 1e9f, -1e9f, -1e9f};
    for (size_t i = 0; i < draw.vertices.size(); ++i) {
        const Point p = Screen(draw, i);
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    return box;
}

bool IsIdentity(const D3DMATRIX &m) {
    const D3DMATRIX identity = FakeDevice::Identity();
    // Compared bit by bit, without a tolerance. A WORLD that was turned back by a second rotation
    // would leave rounding residue, or a negative zero, and fail here; the matrix has to be set to
    // identity outright.
    return memcmp(&m, &identity, sizeof m) == 0;
}

// Enough for placements made of sums and halves. Cases that pass through a sine and cosine, or
// larger products, use the wider 1e-2 or 1e-1 instead.
const float kEps = 1e-3f;

// Common ground for the drawing tests. The usual course is to load a picture, Forget the calls
// made so far, issue one blit and read what the fake device recorded. Forget drops recorded calls
// and draws but keeps the render states and the WORLD matrix, so a test that must show a state was
// not set clears renderStates itself.
class PictureDrawTest : public FakeDeviceTest {
protected:
    // A picture of that size with a texture (side: the power of two above).
    void Load(Probe &picture, int w, int h) {
        // The picture comes from a file, not from pixels in memory, so that a lost surface can be
        // loaded again later. The name is built from the size alone: two pictures of equal size in
        // one test share a file.
        const std::string path = Write("p" + std::to_string(w) + "x" + std::to_string(h) + ".bmp",
                                       K_IMAGE_BMP, Gradient(w, h, false), false);
        ASSERT_TRUE(picture.LoadPicture(path.c_str(), true, true));
        // Drops the calls made while loading, so that counts and call lists in the tests begin
        // with the first blit.
        device.Forget();
    }
    // Expects exactly one recorded draw, so a test that blits twice must call Forget in between.
    // The result refers into the device's record: copy it, or reduce it to a Box, if it is needed
    // after the next Forget. With no draw recorded, the static empty one gives the reference
    // something to name, and the failed expectation is reported.
    const FakeDevice::Draw &OnlyDraw() {
        EXPECT_EQ(device.draws.size(), 1u);
        static FakeDevice::Draw none;
        return device.draws.empty() ? none : device.draws.back();
    }
    // Uses at() and not the index operator, since a state that was never set must fail the test.
    // The index operator would insert 0, which reads the same as FALSE or a disabled blend.
    DWORD State(D3DRENDERSTATETYPE s) { return device.renderStates.at(s); }
};

TEST_F(PictureDrawTest, BlitPlacesItsTopLeftCornerByThePixelOffsets) {
    Probe picture;
    Load(picture, 16, 8);
    struct Case {
        float offX, offY;
        Point topLeft;
    };
    // The offsets are added in world space, where Y points up, so offY moves the quad the other
    // way on the screen, and a blit also sits one pixel higher than asked. For (10, 20): left is
    // 10 + offX, top is 20 - 1 - offY. Offsets of -0.5 give (9.5, 19.5), zero offsets give (10,
    // 19).
    const Case cases[] = {{-0.5f, -0.5f, {9.5f, 19.5f}}, {0.0f, 0.0f, {10.0f, 19.0f}}};
    for (const Case &c : cases) {
        KGraphicD3D::SetTexelOffsets(0, 0, c.offX, c.offY);
        device.Forget();
        picture.Blit(0, 0, 16, 8, 10, 20, false, false);
        const FakeDevice::Draw &draw = OnlyDraw();
        EXPECT_EQ(draw.type, D3DPT_TRIANGLESTRIP);
        EXPECT_EQ(draw.fvf, static_cast<DWORD>(D3DFVF_LVERTEX));
        EXPECT_EQ(draw.flags, 0u);
        ASSERT_EQ(draw.vertices.size(), 4u);
        const Box box = Bounds(draw);
        EXPECT_NEAR(box.left, c.topLeft.x, kEps);
        EXPECT_NEAR(box.top, c.topLeft.y, kEps);
        EXPECT_NEAR(box.right - box.left, 16.0f, kEps);
        EXPECT_NEAR(box.bottom - box.top, 8.0f, kEps);
        EXPECT_EQ(State(D3DRENDERSTATE_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
        EXPECT_TRUE(IsIdentity(device.world)); // WORLD put back
        EXPECT_EQ(draw.vertices[0].z, 0.0f);
        EXPECT_EQ(draw.vertices[0].specular, 0u);
        EXPECT_EQ(draw.vertices[0].dwReserved, 0u);
    }
}

TEST_F(PictureDrawTest, TexturedDrawSetsStatesBeforeBinding) {
    Probe picture;
    Load(picture, 16, 16);
    picture.SetTextureWrap(true);
    picture.SetTextureFiltering(true);
    picture.SetBlendMode(K_BLEND_ADDITIVE);
    picture.BlitAlpha(0, 0, 16, 16, 0, 0, false, false);
    const std::vector<std::string> names = device.Names();
    // The whole sequence is compared, so an extra or repeated call fails as well as a misplaced
    // one. The eight state calls match the eight values checked below: five stage states and three
    // render states. The two SetTransform calls around the draw set WORLD for the quad and put it
    // back.
    const std::vector<std::string> expected = {
        "SetRenderState",       "SetTextureStageState", "SetTextureStageState",
        "SetTextureStageState", "SetTextureStageState", "SetTextureStageState",
        "SetRenderState",       "SetRenderState",       "SetTexture",
        "SetTransform",         "DrawPrimitive",        "SetTransform"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(device.stageStates[D3DTSS_ADDRESS], static_cast<DWORD>(D3DTADDRESS_WRAP));
    EXPECT_EQ(device.stageStates[D3DTSS_ADDRESSU], static_cast<DWORD>(D3DTADDRESS_WRAP));
    EXPECT_EQ(device.stageStates[D3DTSS_ADDRESSV], static_cast<DWORD>(D3DTADDRESS_WRAP));
    EXPECT_EQ(device.stageStates[D3DTSS_MAGFILTER], static_cast<DWORD>(D3DTFG_LINEAR));
    EXPECT_EQ(device.stageStates[D3DTSS_MINFILTER], static_cast<DWORD>(D3DTFN_LINEAR));
    EXPECT_EQ(State(D3DRENDERSTATE_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(State(D3DRENDERSTATE_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(State(D3DRENDERSTATE_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(device.draws[0].texture, picture.surface);
}

TEST_F(PictureDrawTest, FractionsOfTheSourceAreCutForBlitsAndKeptForStretchAndQuad) {
    Probe picture;
    Load(picture, 32, 32);
    KGraphicD3D::SetTexelOffsets(0, 0, 0, 0);
    // The source edges are cut to whole texels before anything is derived from them: 0.5 becomes 0
    // and 10.7 becomes 10. On the 32 texel texture that gives u from 0 to 10/32, and a quad 10
    // pixels wide, not 10.2.
    picture.Blit(0.5f, 0.5f, 10.7f, 10.7f, 0, 0, false, false);
    const FakeDevice::Draw cut = OnlyDraw();
    EXPECT_FLOAT_EQ(cut.vertices[0].tu, 0.0f);
    EXPECT_FLOAT_EQ(cut.vertices[3].tu, 10.0f / 32.0f);
    EXPECT_FLOAT_EQ(cut.vertices[3].tv, 10.0f / 32.0f);
    const Box box = Bounds(cut);
    EXPECT_NEAR(box.right - box.left, 10.0f, kEps);
    EXPECT_NEAR(box.bottom - box.top, 10.0f, kEps);

    device.Forget();
    // Here the fractions survive into the coordinates: u starts at 0.5/32 and v ends at 10.7/32.
    // The size on the screen comes from the destination rectangle, so it does not depend on them.
    picture.BlitStretch(0.5f, 0.5f, 10.7f, 10.7f, 0, 0, 20, 20, 1, 0, false, false, 0, 0);
    EXPECT_FLOAT_EQ(OnlyDraw().vertices[0].tu, 0.5f / 32.0f);
    EXPECT_FLOAT_EQ(OnlyDraw().vertices[3].tv, 10.7f / 32.0f);

    device.Forget();
    picture.BlitQuad(0.5f, 0.5f, 10.7f, 0.5f, 10.7f, 10.7f, 0.5f, 10.7f, 0, 0, 10, 0, 10, 10, 0,
                     10);
    EXPECT_FLOAT_EQ(OnlyDraw().vertices[0].tu, 0.5f / 32.0f);
    EXPECT_FLOAT_EQ(OnlyDraw().vertices[2].tu, 10.7f / 32.0f);
}

TEST_F(PictureDrawTest, MirroringSwapsTextureCoordinatesAndKeepsTheTexelOffsets) {
    Probe picture;
    Load(picture, 16, 16);
    const float offU = 0.25f;
    const float offV = 0.125f;
    KGraphicD3D::SetTexelOffsets(offU, offV, 0, 0);
    // The texel offset is added after mirroring has chosen the edge, so it keeps its sign. With
    // offU 0.25 the edges are 2/16 + 0.25 = 0.375 and 10/16 + 0.25 = 0.875; mirrored in x, the
    // left vertices get 0.875 and the right ones 0.375. Mirroring by negating u would have turned
    // the offset round too.
    const float u1 = 2.0f / 16 + offU, u2 = 10.0f / 16 + offU;
    const float v1 = 4.0f / 16 + offV, v2 = 12.0f / 16 + offV;
    struct Case {
        bool mirrorX, mirrorY;
        float u[4], v[4]; // top-left, top-right, bottom-left, bottom-right
    };
    const Case cases[] = {
        {false, false, {u1, u2, u1, u2}, {v1, v1, v2, v2}},
        {true, true, {u2, u1, u2, u1}, {v2, v2, v1, v1}},
        {true, false, {u2, u1, u2, u1}, {v1, v1, v2, v2}},
        {false, true, {u1, u2, u1, u2}, {v2, v2, v1, v1}},
    };
    for (const Case &c : cases) {
        device.Forget();
        picture.Blit(2, 4, 10, 12, 0, 0, c.mirrorX, c.mirrorY);
        const FakeDevice::Draw &draw = OnlyDraw();
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(draw.vertices[i].tu, c.u[i])
                << c.mirrorX << c.mirrorY << " vertex " << i;
            EXPECT_FLOAT_EQ(draw.vertices[i].tv, c.v[i])
                << c.mirrorX << c.mirrorY << " vertex " << i;
        }
        // Mirroring stays within the same destination rectangle.
        const Box box = Bounds(draw);
        EXPECT_NEAR(box.left, 0.0f, kEps);
        EXPECT_NEAR(box.right, 8.0f, kEps);
    }
}

TEST_F(PictureDrawTest, AlphaRotoZoomAtRestDrawsWhereBlitAlphaDoesForEvenSizes) {
    Probe even;
    Load(even, 100, 100);
    Probe odd;
    Load(odd, 101, 100);
    KGraphicD3D::SetTexelOffsets(0, 0, 0, 0);

    even.BlitAlpha(0, 0, 100, 100, 30, 40, false, false);
    // Bounds returns a value, so this box outlives the Forget that follows and serves as the
    // reference for both the even and the odd picture.
    const Box plain = Bounds(OnlyDraw());
    device.Forget();
    even.BlitAlphaRotoZoom(0, 0, 100, 100, 30, 40, 0, 1, 1, false, false, 0, 0);
    const Box rest = Bounds(OnlyDraw());
    EXPECT_NEAR(rest.left, plain.left, kEps);
    EXPECT_NEAR(rest.top, plain.top, kEps);
    EXPECT_NEAR(rest.right, plain.right, kEps);
    EXPECT_TRUE(IsIdentity(device.world));
    // The alpha passed to the call goes through the picture's drawAlpha for the length of the
    // draw. It has to be 1 again afterwards, or later blits of the same picture would come out
    // faded.
    EXPECT_EQ(even.drawAlpha, 1.0f);

    // An odd width truncates the pivot: half a pixel further left.
    device.Forget();
    // The pivot is 101 / 2 cut to 50, while the quad reaches 50.5 to each side of it: the left
    // edge is 30 + 50 - 50.5 = 29.5 instead of 30. The height is even, so the top does not move.
    odd.BlitAlphaRotoZoom(0, 0, 101, 100, 30, 40, 0, 1, 1, false, false, 0, 0);
    const Box shifted = Bounds(OnlyDraw());
    EXPECT_NEAR(shifted.left, plain.left - 0.5f, kEps);
    EXPECT_NEAR(shifted.top, plain.top, kEps);
}

TEST_F(PictureDrawTest, PerPictureScaleStretchesAlongTheScreenAxesAfterTheTurn) {
    Probe picture;
    Load(picture, 100, 50);
    KGraphicD3D::SetTexelOffsets(0, 0, 0, 0);
    struct Case {
        float angle;
        float scaleX, scaleY;
        float width, height; // on the screen
    };
    // The last case tells the order of the steps. Turned by 90 degrees, the 100 x 50 picture
    // covers 50 x 100; doubling x after the turn gives 100 x 100, whereas doubling before it would
    // give 50 x 200. The centre is the same in all cases: 200 + 50 = 250 across and 100 + 25 - 1 =
    // 124 down.
    const Case cases[] = {
        {0, 1, 1, 100, 50}, {0, 2, 1, 200, 50}, {90, 1, 1, 50, 100}, {90, 2, 1, 100, 100}};
    for (const Case &c : cases) {
        device.Forget();
        picture.SetScale(c.scaleX, c.scaleY);
        picture.BlitAlphaRotoZoom(0, 0, 100, 50, 200, 100, c.angle, 1, 1, false, false, 0, 0);
        const Box box = Bounds(OnlyDraw());
        EXPECT_NEAR(box.right - box.left, c.width, 1e-2f) << c.angle << " " << c.scaleX;
        EXPECT_NEAR(box.bottom - box.top, c.height, 1e-2f) << c.angle << " " << c.scaleX;
        // The pivot (the source centre) stays at (dx', dy' - 1).
        EXPECT_NEAR((box.left + box.right) / 2, 250.0f, 1e-2f);
        EXPECT_NEAR((box.top + box.bottom) / 2, 124.0f, 1e-2f);
    }
    // The float form ignores the per-picture scale.
    device.Forget();
    picture.SetScale(2, 1);
    picture.BlitAlphaRotoZoomF(0, 0, 100, 50, 200, 100, 0, 1, 1, false, false, 0, 0);
    const Box box = Bounds(OnlyDraw());
    EXPECT_NEAR(box.right - box.left, 100.0f, 1e-2f);
}

TEST_F(PictureDrawTest, AlphaRotoZoomWithNothingToDrawTouchesNothing) {
    Probe picture;
    Load(picture, 16, 16);
    struct Case {
        float zoom, alpha;
    };
    // Zero zoom, zero alpha and negative alpha each end the call before it reaches the device or
    // changes drawAlpha. The return has to come first: a state set on the way would stay in force
    // for the next draw.
    const Case cases[] = {{0, 1}, {1, 0}, {1, -0.5f}};
    for (const Case &c : cases) {
        device.Forget();
        picture.BlitAlphaRotoZoom(0, 0, 16, 16, 5, 5, 30, c.zoom, c.alpha, false, false, 0, 0);
        picture.BlitAlphaRotoZoomF(0, 0, 16, 16, 5, 5, 30, c.zoom, c.alpha, false, false, 0, 0);
        EXPECT_TRUE(device.calls.empty()) << c.zoom << " " << c.alpha;
        EXPECT_EQ(picture.drawAlpha, 1.0f);
    }
    device.Forget();
    picture.BlitRotoZoom(0, 0, 16, 16, 5, 5, 30, 0, false, false);
    picture.BlitRotoZoomF(0, 0, 16, 16, 5, 5, 30, 0, false, false);
    EXPECT_TRUE(device.calls.empty());
}

TEST_F(PictureDrawTest, EveryBlitWithoutSurfaceDrawsNothingAndSetsNothing) {
    Probe picture;
    // Each entry is one blit on a picture that was never loaded, so its surface is null. A new
    // blit method belongs in this list, since the test covers only what is named here.
    const std::function<void()> blits[] = {
        [&] { picture.Blit(0, 0, 4, 4, 0, 0, false, false); },
        [&] { picture.BlitF(0, 0, 4, 4, 0, 0, false, false); },
        [&] { picture.BlitAlpha(0, 0, 4, 4, 0, 0, false, false); },
        [&] { picture.BlitAlphaF(0, 0, 4, 4, 0, 0, false, false); },
        [&] { picture.BlitRotoZoom(0, 0, 4, 4, 0, 0, 10, 2, false, false); },
        [&] { picture.BlitRotoZoomF(0, 0, 4, 4, 0, 0, 10, 2, false, false); },
        [&] { picture.BlitAlphaRotoZoom(0, 0, 4, 4, 0, 0, 10, 2, 1, false, false, 0, 0); },
        [&] { picture.BlitAlphaRotoZoomF(0, 0, 4, 4, 0, 0, 10, 2, 1, false, false, 0, 0); },
        [&] { picture.BlitStretch(0, 0, 4, 4, 0, 0, 8, 8, 1, 10, false, false, 0, 0); },
        [&] { picture.BlitWholeRotated(0, 0, 4, 4, 1, 10); },
        [&] { picture.BlitQuad(0, 0, 4, 0, 4, 4, 0, 4, 0, 0, 4, 0, 4, 4, 0, 4); },
        [&] { picture.BlitFast(0, 0, 4, 4, 0, 0); },
        [&] { picture.BlitFastKeyed(0, 0, 4, 4, 0, 0); },
    };
    for (const auto &blit : blits)
        blit();
    EXPECT_TRUE(device.calls.empty());
    // The fast blits copy straight to the back buffer surface and would leave no trace among the
    // device calls, so the copies are checked separately.
    EXPECT_TRUE(backBuffer->fastCopies.empty());
}

TEST_F(PictureDrawTest, RotoZoomKeepsTheTopLeftCornerOfTheZoomedRectangle) {
    Probe picture;
    Load(picture, 100, 100);
    KGraphicD3D::SetTexelOffsets(0, 0, 0, 0);
    // The zoom grows the rectangle to the right and down from a fixed corner: 100 pixels at zoom 2
    // cover 10 to 210 across and 19 to 219 down. The centre therefore moves to (110, 119), which
    // is the point the turned case below must keep.
    picture.BlitRotoZoom(0, 0, 100, 100, 10, 20, 0, 2, false, false);
    const Box box = Bounds(OnlyDraw());
    EXPECT_NEAR(box.left, 10.0f, kEps);
    EXPECT_NEAR(box.top, 19.0f, kEps); // where Blit at (10, 20) puts its corner
    EXPECT_NEAR(box.right - box.left, 200.0f, kEps);
    EXPECT_NEAR(box.bottom - box.top, 200.0f, kEps);
    EXPECT_EQ(State(D3DRENDERSTATE_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    EXPECT_TRUE(IsIdentity(device.world));

    // Turned, it turns about its own centre.
    device.Forget();
    picture.BlitRotoZoomF(0, 0, 100, 100, 10, 20, 45, 2, false, false);
    const Box turned = Bounds(OnlyDraw());
    EXPECT_NEAR((turned.left + turned.right) / 2, 110.0f, 1e-2f);
    EXPECT_NEAR((turned.top + turned.bottom) / 2, 119.0f, 1e-2f);
    // A square of side 200 turned by 45 degrees spans its diagonal, about 282.8 pixels.
    EXPECT_NEAR(turned.right - turned.left, 200.0f * std::sqrt(2.0f), 1e-1f);
}

// The angle of the quad's top edge (vertex 0 to 1) on the screen,
// counter-clockwise positive.
float TopEdgeAngle(const FakeDevice::Draw &draw) {
    // Vertices 0 and 1 are the top left and top right corners only in the textured strips.
    // DrawFilledRect starts at the bottom left and goes up, so the same calculation on its draw
    // would give 90 degrees for an unturned rectangle.
    const Point a = Screen(draw, 0);
    const Point b = Screen(draw, 1);
    return std::atan2(-(b.y - a.y), b.x - a.x) * 180.0f / 3.14159265f;
}

TEST_F(PictureDrawTest, StretchCoversTheRectangleAndTurnsAboutItsCentre) {
    Probe picture;
    Load(picture, 32, 32);
    struct Case {
        float offX, offY;
        Point topLeft;
    };
    // Unlike Blit, the stretched draw adds half a pixel on both axes and has no whole pixel shift
    // upwards: left is 10 + 0.5 + offX and top is 20 + 0.5 - offY. Offsets of -0.5 give (10, 21),
    // zero offsets give (10.5, 20.5).
    const Case cases[] = {{-0.5f, -0.5f, {10.0f, 21.0f}}, {0.0f, 0.0f, {10.5f, 20.5f}}};
    for (const Case &c : cases) {
        KGraphicD3D::SetTexelOffsets(0, 0, c.offX, c.offY);
        device.Forget();
        picture.BlitStretch(0, 0, 32, 32, 10, 20, 110, 70, 1, 0, false, false, 0, 0);
        const Box box = Bounds(OnlyDraw());
        EXPECT_NEAR(box.left, c.topLeft.x, kEps);
        EXPECT_NEAR(box.top, c.topLeft.y, kEps);
        EXPECT_NEAR(box.right - box.left, 100.0f, kEps);
        EXPECT_NEAR(box.bottom - box.top, 50.0f, kEps);
        EXPECT_TRUE(IsIdentity(device.world));
        EXPECT_EQ(picture.drawAlpha, 1.0f);
    }

    KGraphicD3D::SetTexelOffsets(0, 0, 0, 0);
    device.Forget();
    picture.BlitStretch(0, 0, 32, 32, 10, 20, 110, 70, 1, 30, false, false, 0, 0);
    const Box turned = Bounds(OnlyDraw());
    // The centre of the unturned rectangle with zero offsets: 10.5 + 100 / 2 = 60.5 and 20.5 + 50
    // / 2 = 45.5.
    EXPECT_NEAR((turned.left + turned.right) / 2, 60.5f, 1e-2f);
    EXPECT_NEAR((turned.top + turned.bottom) / 2, 45.5f, 1e-2f);
    const float stretchAngle = TopEdgeAngle(OnlyDraw());
    device.Forget();
    // Both ways of drawing must take a positive angle as counter-clockwise, so the same 30 degrees
    // is sent through the other one and the edges are compared.
    picture.BlitAlphaRotoZoom(0, 0, 32, 32, 0, 0, 30, 1, 1, false, false, 0, 0);
    EXPECT_NEAR(stretchAngle, 30.0f, 1e-2f);
    EXPECT_NEAR(TopEdgeAngle(OnlyDraw()), stretchAngle, 1e-2f);

    // Mirroring swaps the source values.
    device.Forget();
    picture.BlitStretch(0, 0, 16, 8, 10, 20, 110, 70, 1, 0, true, true, 0, 0);
    EXPECT_FLOAT_EQ(OnlyDraw().vertices[0].tu, 16.0f / 32.0f);
    EXPECT_FLOAT_EQ(OnlyDraw().vertices[0].tv, 8.0f / 32.0f);
    EXPECT_FLOAT_EQ(OnlyDraw().vertices[3].tu, 0.0f);
}

TEST_F(PictureDrawTest, StretchWithAlphaZeroStillDraws) {
    Probe picture;
    Load(picture, 8, 8);
    // Unlike BlitAlphaRotoZoom, which returns early on zero alpha, the stretched draw goes through
    // with a fully transparent colour and still changes device states. Callers cannot count on
    // alpha 0 to skip the work.
    picture.BlitStretch(0, 0, 8, 8, 0, 0, 8, 8, 0, 0, false, false, 0, 0);
    EXPECT_EQ(OnlyDraw().vertices[0].color, 0x00FFFFFFu);
    EXPECT_EQ(State(D3DRENDERSTATE_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
}

TEST_F(PictureDrawTest, DrawColourPacksAlphaAndTheModulationColour) {
    Probe picture;
    Load(picture, 8, 8);
    picture.BlitAlphaRotoZoom(0, 0, 8, 8, 0, 0, 0, 1, 0.5f, false, false, 0, 0);
    // Colour parts are scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so 7F.
    EXPECT_EQ(OnlyDraw().vertices[0].color, 0x7FFFFFFFu);

    // The alpha of the modulation colour multiplies the alpha of the call: 0.5 * 0.5 * 255 =
    // 63.75, cut to 3F. Red 0.5 gives 7F, green 0.25 gives 3F and blue 1 gives FF, packed in the
    // order alpha, red, green, blue.
    picture.SetColor(0.5f, 0.25f, 1.0f, 0.5f);
    device.Forget();
    picture.BlitAlphaRotoZoom(0, 0, 8, 8, 0, 0, 0, 1, 0.5f, false, false, 0, 0);
    for (const D3DLVERTEX &v : OnlyDraw().vertices)
        EXPECT_EQ(v.color, 0x3F7F3FFFu);

    // The whole-texture draw ignores the modulation colour.
    device.Forget();
    picture.BlitWholeRotated(0, 0, 8, 8, 1, 0);
    EXPECT_EQ(OnlyDraw().vertices[0].color, 0xFFFFFFFFu);

    // Values outside 0..1 are kept within a byte.
    device.Forget();
    picture.SetColor(1, 1, 1, 1);
    picture.BlitAlphaRotoZoom(0, 0, 8, 8, 0, 0, 0, 1, 3.0f, false, false, 0, 0);
    EXPECT_EQ(OnlyDraw().vertices[0].color, 0xFFFFFFFFu);
    device.Forget();
    // Each channel is limited before packing: red -1 becomes 00 and green 2 becomes FF. Without
    // the limit green would be 510, or 1FE, and its top bit would run into red.
    picture.DrawPixel(0, 0, -1.0f, 2.0f, 0.5f, 1.0f);
    EXPECT_EQ(OnlyDraw().vertices[0].color, 0xFF00FF7Fu);
}

TEST_F(PictureDrawTest, QuadDrawsTwoTrianglesExactlyAtItsPoints) {
    Probe picture;
    Load(picture, 16, 16);
    picture.BlitQuad(0, 0, 16, 0, 16, 16, 0, 16, 0, 0, 10, 0, 10, 10, 0, 10);
    const FakeDevice::Draw &draw = OnlyDraw();
    EXPECT_EQ(draw.type, D3DPT_TRIANGLELIST);
    ASSERT_EQ(draw.vertices.size(), 6u);
    // The four corners are passed in order around the quad and split along the diagonal from the
    // first to the third: triangles 0, 1, 2 and 0, 2, 3. Vertices 2 and 5 are therefore the third
    // and fourth corners.
    const Point expected[6] = {{0, 0}, {10, 0}, {10, 10}, {0, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < 6; ++i) {
        const Point p = Screen(draw, static_cast<size_t>(i));
        EXPECT_NEAR(p.x, expected[i].x, kEps) << i;
        EXPECT_NEAR(p.y, expected[i].y, kEps) << i;
    }
    EXPECT_FLOAT_EQ(draw.vertices[2].tu, 1.0f);
    EXPECT_FLOAT_EQ(draw.vertices[5].tv, 1.0f);
    EXPECT_EQ(State(D3DRENDERSTATE_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));

    // Drawn through whatever WORLD is current.
    D3DMATRIX shifted = FakeDevice::Identity();
    // BlitQuad neither sets nor resets WORLD, so a shift of 5 moves the corner at 0 to 5 and is
    // still there afterwards. This is why the other blits must leave identity behind: a leftover
    // matrix would displace the next quad.
    shifted._41 = 5;
    device.world = shifted;
    device.Forget();
    picture.BlitQuad(0, 0, 16, 0, 16, 16, 0, 16, 0, 0, 10, 0, 10, 10, 0, 10);
    EXPECT_NEAR(Screen(OnlyDraw(), 0).x, 5.0f, kEps);
    EXPECT_EQ(memcmp(&device.world, &shifted, sizeof shifted), 0);
    device.world = FakeDevice::Identity();
}

TEST_F(PictureDrawTest, WholeRotatedUsesTheFlagsAndTheTextureExtent) {
    Probe picture;
    Load(picture, 16, 16);
    picture.SetTextureWrap(true);
    picture.SetBlendMode(K_BLEND_COPY);
    // Empties the record so that the count of zero for SRCBLEND below speaks of this draw alone.
    device.renderStates.clear();
    picture.BlitWholeRotated(30, 40, 64, 32, 2.0f, 0);
    const FakeDevice::Draw &draw = OnlyDraw();
    const Box box = Bounds(draw);
    EXPECT_NEAR(box.left, 30.0f, kEps);
    EXPECT_NEAR(box.top, 40.0f, kEps);
    EXPECT_NEAR(box.right, 94.0f, kEps);
    EXPECT_NEAR(box.bottom, 72.0f, kEps);
    // The far corner gets the repeat factor itself as coordinate, because the source is the whole
    // texture. With wrapping on, 2.0 shows the texture twice in each direction, whatever the size
    // of the destination.
    EXPECT_FLOAT_EQ(draw.vertices[3].tu, 2.0f);
    EXPECT_FLOAT_EQ(draw.vertices[3].tv, 2.0f);
    EXPECT_EQ(device.stageStates[D3DTSS_ADDRESSU], static_cast<DWORD>(D3DTADDRESS_WRAP));
    EXPECT_EQ(device.stageStates[D3DTSS_MAGFILTER], static_cast<DWORD>(D3DTFG_POINT));
    EXPECT_EQ(State(D3DRENDERSTATE_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(device.renderStates.count(D3DRENDERSTATE_SRCBLEND), 0u); // factors left alone
    EXPECT_TRUE(IsIdentity(device.world));

    // It turns about (x + width / 2, y + height / 2), halves cut to integers.
    device.Forget();
    picture.BlitWholeRotated(30, 40, 65, 33, 1.0f, 90);
    const Box turned = Bounds(OnlyDraw());
    // The pivot is (30 + 32, 40 + 16) = (62, 56). From it the quad reaches 32 left, 33 right, 16
    // up and 17 down. A counter-clockwise quarter turn carries the upper side to the left and the
    // right side to the top, so the left edge is 62 - 16 = 46 and the top is 56 - 33 = 23.
    EXPECT_NEAR(turned.left, 30 + 32 - 16, 1e-2f);
    EXPECT_NEAR(turned.top, 40 + 16 - (65 - 32), 1e-2f);
}

TEST_F(PictureDrawTest, PrimitivesUseTheirColourAndLeaveNoTextureBound) {
    Probe picture;
    Load(picture, 8, 8);
    picture.SetBlendMode(K_BLEND_ADDITIVE);

    // Draws with the texture first, so that there is a bound texture for DrawPixel to release.
    picture.BlitAlpha(0, 0, 8, 8, 0, 0, false, false);
    device.Forget();
    device.renderStates.clear();
    picture.DrawPixel(3, 4, 1, 0, 0, 1);
    EXPECT_EQ(device.Names(),
              (std::vector<std::string>{"SetRenderState", "SetTexture", "DrawPrimitive"}));
    EXPECT_EQ(device.renderStates.count(D3DRENDERSTATE_SRCBLEND), 0u);
    EXPECT_EQ(OnlyDraw().type, D3DPT_POINTLIST);
    EXPECT_EQ(OnlyDraw().texture, nullptr);
    EXPECT_NEAR(Screen(OnlyDraw(), 0).x, 2.5f, kEps);
    EXPECT_NEAR(Screen(OnlyDraw(), 0).y, 3.5f, kEps);
    EXPECT_EQ(OnlyDraw().vertices[0].color, 0xFFFF0000u);
    // The cached pointer has to follow the null bind. If it still named the picture's surface, the
    // next textured draw could take the texture for bound, skip SetTexture and draw plain colour.
    EXPECT_EQ(KGraphicD3D::currentTexture, nullptr);

    // The next textured draw binds its texture again.
    device.Forget();
    picture.BlitAlpha(0, 0, 8, 8, 0, 0, false, false);
    EXPECT_EQ(device.Count("SetTexture"), 1);
    EXPECT_EQ(OnlyDraw().texture, picture.surface);

    device.Forget();
    picture.DrawLine(1, 2, 30, 40, 0, 1, 0, 0.5f);
    EXPECT_EQ(OnlyDraw().type, D3DPT_LINELIST);
    EXPECT_NEAR(Screen(OnlyDraw(), 1).x, 29.5f, kEps);
    EXPECT_NEAR(Screen(OnlyDraw(), 1).y, 39.5f, kEps);
    EXPECT_EQ(State(D3DRENDERSTATE_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(State(D3DRENDERSTATE_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(OnlyDraw().texture, nullptr);

    KGraphicD3D::SetTexelOffsets(0, 0, 0, 0);
    device.Forget();
    picture.DrawFilledRect(10, 20, 30, 50, 0, 0, 1, 1);
    const FakeDevice::Draw &rect = OnlyDraw();
    EXPECT_EQ(rect.type, D3DPT_TRIANGLESTRIP);
    // The strip runs bottom left, top left, bottom right, top right, unlike the textured quads,
    // which begin at the top left. With zero offsets the corners land exactly on the given
    // coordinates.
    const Point corners[4] = {{10, 50}, {10, 20}, {30, 50}, {30, 20}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(Screen(rect, static_cast<size_t>(i)).x, corners[i].x, kEps) << i;
        EXPECT_NEAR(Screen(rect, static_cast<size_t>(i)).y, corners[i].y, kEps) << i;
    }
    EXPECT_EQ(rect.vertices[0].color, 0xFF0000FFu);
    EXPECT_EQ(KGraphicD3D::currentTexture, nullptr);
}

TEST_F(PictureDrawTest, FilledRectWithTheDeviceNotCooperatingSetsNothing) {
    Probe picture;
    directDraw.cooperativeLevel = DDERR_NOEXCLUSIVEMODE;
    // Any non-null pointer would do as a marker: had the call got as far as releasing the texture,
    // the marker would be gone. No picture is loaded, since a filled rectangle needs no surface.
    KGraphicD3D::currentTexture = backBuffer.get();
    picture.DrawFilledRect(0, 0, 10, 10, 1, 1, 1, 1);
    EXPECT_TRUE(device.calls.empty());
    EXPECT_EQ(KGraphicD3D::currentTexture, backBuffer.get());
    // The member is static and outlives this test, so the marker is taken out again.
    KGraphicD3D::currentTexture = nullptr;
}

TEST_F(PictureDrawTest, NoDrawWhileTheDeviceIsNotCooperatingAndNoTraceAfterwards) {
    Probe picture;
    Load(picture, 16, 16);
    picture.BlitAlphaRotoZoom(0, 0, 16, 16, 50, 60, 20, 1.5f, 1, false, false, 0, 0);
    // A copy, since Forget drops the recorded draw and this one is compared only at the end.
    const FakeDevice::Draw reference = OnlyDraw();

    const std::function<void()> draws[] = {
        [&] { picture.Blit(0, 0, 16, 16, 50, 60, false, false); },
        [&] { picture.BlitAlphaRotoZoom(0, 0, 16, 16, 50, 60, 20, 1.5f, 1, false, false, 0, 0); },
        [&] { picture.BlitRotoZoom(0, 0, 16, 16, 50, 60, 20, 1.5f, false, false); },
        [&] { picture.BlitStretch(0, 0, 16, 16, 0, 0, 20, 20, 1, 20, false, false, 0, 0); },
        [&] { picture.BlitWholeRotated(0, 0, 16, 16, 1, 20); },
        [&] { picture.BlitQuad(0, 0, 16, 0, 16, 16, 0, 16, 0, 0, 10, 0, 10, 10, 0, 10); },
        [&] { picture.DrawPixel(1, 1, 1, 1, 1, 1); },
        [&] { picture.DrawLine(1, 1, 5, 5, 1, 1, 1, 1); },
    };
    directDraw.cooperativeLevel = DDERR_NOEXCLUSIVEMODE;
    device.Forget();
    for (const auto &draw : draws)
        draw();
    // Only the draws are counted. These methods may still set states before they find that the
    // device does not cooperate; what matters is that WORLD ends as identity.
    EXPECT_EQ(device.Count("DrawPrimitive"), 0);
    EXPECT_TRUE(IsIdentity(device.world));

    directDraw.cooperativeLevel = DD_OK;
    device.Forget();
    picture.BlitAlphaRotoZoom(0, 0, 16, 16, 50, 60, 20, 1.5f, 1, false, false, 0, 0);
    // Matrix and vertices must equal the reference bit for bit, which shows that the refused draws
    // left no angle, zoom or offset behind in the picture.
    EXPECT_EQ(memcmp(&OnlyDraw().world, &reference.world, sizeof reference.world), 0);
    EXPECT_EQ(memcmp(OnlyDraw().vertices.data(), reference.vertices.data(), sizeof(D3DLVERTEX) * 4),
              0);
}

TEST_F(PictureDrawTest, RefusedTextureEndsTheDraw) {
    Probe picture;
    Load(picture, 16, 16);
    device.setTextureResult = DDERR_GENERIC;
    picture.Blit(0, 0, 16, 16, 0, 0, false, false);
    picture.BlitAlphaRotoZoom(0, 0, 16, 16, 0, 0, 10, 1, 1, false, false, 0, 0);
    picture.BlitStretch(0, 0, 16, 16, 0, 0, 20, 20, 1, 0, false, false, 0, 0);
    picture.BlitWholeRotated(0, 0, 16, 16, 1, 0);
    picture.BlitQuad(0, 0, 16, 0, 16, 16, 0, 16, 0, 0, 10, 0, 10, 10, 0, 10);
    EXPECT_EQ(device.Count("DrawPrimitive"), 0);
    // One attempt for each of the five draws. A refused texture must not be remembered as bound,
    // or the later draws would skip SetTexture and the count would fall short.
    EXPECT_EQ(device.Count("SetTexture"), 5);
    EXPECT_TRUE(IsIdentity(device.world));
    EXPECT_EQ(picture.drawAlpha, 1.0f);
}

TEST_F(PictureDrawTest, RefusedBlendingSwitchStopsBlitAlphaOnly) {
    Probe picture;
    Load(picture, 16, 16);
    device.alphaBlendResult = DDERR_GENERIC;
    picture.BlitAlpha(0, 0, 16, 16, 0, 0, false, false);
    EXPECT_EQ(device.Count("DrawPrimitive"), 0);
    // The float form carries on when the blending switch is refused. There is no Forget in
    // between, so the count of 1 is the total for both calls and belongs to this one.
    picture.BlitAlphaF(0, 0, 16, 16, 0, 0, false, false);
    EXPECT_EQ(device.Count("DrawPrimitive"), 1);
}

TEST_F(PictureDrawTest, LostSurfaceIsReloadedAndThatBlitSkipped) {
    Probe picture;
    Load(picture, 16, 16);
    // Kept to inspect the old surface after the picture has released it, which relies on the fake
    // staying alive past its last Release.
    FakeSurface *old = FakeOf(picture);
    old->lost = true;
    picture.Blit(0, 0, 16, 16, 0, 0, false, false);
    EXPECT_EQ(device.Count("DrawPrimitive"), 0);
    EXPECT_EQ(old->releases, 1);
    ASSERT_NE(picture.surface, nullptr);
    EXPECT_NE(picture.surface, old);
    // The first Blit used up its turn on reloading; only the next call draws, from the new
    // surface. A lost picture is thus missing for one frame when it is drawn once per frame.
    picture.Blit(0, 0, 16, 16, 0, 0, false, false);
    EXPECT_EQ(device.Count("DrawPrimitive"), 1);

    // The stretched draw restores and then draws.
    FakeSurface *second = FakeOf(picture);
    second->lost = true;
    device.Forget();
    picture.BlitStretch(0, 0, 16, 16, 0, 0, 16, 16, 1, 0, false, false, 0, 0);
    EXPECT_EQ(second->releases, 1);
    EXPECT_EQ(OnlyDraw().texture, picture.surface);
}

TEST_F(PictureDrawTest, LostOwnerMadePictureEndsEmptyWithoutDrawing) {
    Probe picture;
    uint32_t pixels[4] = {};
    ASSERT_TRUE(picture.MakeFromPixels(pixels, 2, 2, true));
    // State 1 marks a picture whose owner supplies the pixels, so there is no file to load it from
    // again. On loss it gives up its surface and moves to state 2, which tells the owner to make
    // it anew. Unlike a picture from a file, the stretched draw then has nothing to draw.
    picture.restoreState = 1;
    FakeOf(picture)->lost = true;
    device.Forget();
    picture.BlitStretch(0, 0, 2, 2, 0, 0, 16, 16, 1, 0, false, false, 0, 0);
    EXPECT_EQ(picture.surface, nullptr);
    EXPECT_EQ(picture.restoreState, 2);
    EXPECT_EQ(device.Count("DrawPrimitive"), 0);
    EXPECT_TRUE(IsIdentity(device.world));
}

} // namespace
