// Drawing OpenGL pictures: where the blits land (read back from the frame or
// taken from OpenGL's feedback mode), mirrors, rotation, zoom and scale,
// blending and colour, the untextured primitives and the state they leave.
#include <cmath>
#include <functional>
#include <vector>

#include "GlTestSupport.h"

namespace {

// Colours in these tests are written 0xRRGGBB; PixelOf turns them into picture pixels and RgbOf
// into values to compare with the frame.
const uint32_t kWhite = 0xFFFFFF;

// Right and bottom are edges, not last pixels: 80 pixels starting at 100 end at 180.
struct Box {
    float left, top, right, bottom; // screen coordinates, y down
};

// The screen-space bounds of every vertex OpenGL was sent.
Box BoundsOf(const std::vector<FedPrimitive> &primitives) {
    // Starts inside out so that the first vertex sets all four sides. With no vertices it stays
    // that way and matches no real box, so a draw that sent nothing fails the comparison.
    Box box = {1e9f, 1e9f, -1e9f, -1e9f};
    for (const FedPrimitive &p : primitives) {
        for (const FedVertex &v : p.vertices) {
            // Feedback vertices count y from the bottom of the 600-pixel window, so screen row 10
            // arrives as 590 and is turned back here.
            const float y = 600 - v.y;
            box.left = std::fmin(box.left, v.x);
            box.right = std::fmax(box.right, v.x);
            box.top = std::fmin(box.top, y);
            box.bottom = std::fmax(box.bottom, y);
        }
    }
    return box;
}

::testing::AssertionResult SameBox(const Box &actual, const Box &expected, float tolerance) {
    // Sides are compared one by one, and a difference equal to the tolerance still passes. The
    // callers allow 0.01 for the rounding of rotated and scaled vertices.
    if (std::fabs(actual.left - expected.left) > tolerance ||
        std::fabs(actual.top - expected.top) > tolerance ||
        std::fabs(actual.right - expected.right) > tolerance ||
        std::fabs(actual.bottom - expected.bottom) > tolerance) {
        return ::testing::AssertionFailure()
               << "box (" << actual.left << ", " << actual.top << ") - (" << actual.right << ", "
               << actual.bottom << ") instead of (" << expected.left << ", " << expected.top
               << ") - (" << expected.right << ", " << expected.bottom << ")";
    }
    return ::testing::AssertionSuccess();
}

// Draws can be measured in two ways here: as pixels read back with Frame::Read, which includes
// rasterising, or as vertices collected through Fed, which shows positions, colours and texture
// coordinates before any pixel exists.
class GlPictureDrawForegroundTest : public GlWindowTest {
protected:
    void SetUp() override {
        GlWindowTest::SetUp();
        // Every pixel is the same white, so tests with this picture depend on where it lands and
        // how it is coloured, not on which texel was sampled.
        solid.assign(80 * 40, PixelOf(kWhite));
        ASSERT_TRUE(bar.MakeFromPixels(solid.data(), 80, 40, true));
        // 2 x 2 of four colours, for the mirrors.
        quad[0] = PixelOf(0xFF0000);
        quad[1] = PixelOf(0x00FF00);
        quad[2] = PixelOf(0x0000FF);
        quad[3] = PixelOf(0xFFFF00);
        ASSERT_TRUE(corners.MakeFromPixels(quad, 2, 2, true));
    }

    // In feedback mode OpenGL returns the transformed vertices and leaves the framebuffer alone.
    // State changes made by the draw still take effect, so a test may look at both the result and
    // the OpenGL state afterwards.
    template <typename Draw> std::vector<FedPrimitive> Fed(Draw draw) {
        Feedback feedback;
        feedback.Begin();
        draw();
        return feedback.End();
    }

    // Both pixel arrays are declared before the pictures made from them; members are destroyed in
    // reverse order, so the arrays outlive the pictures.
    std::vector<uint32_t> solid;
    uint32_t quad[4];
    KGraphicGL bar;     // 80 x 40, opaque white
    KGraphicGL corners; // 2 x 2: red, green / blue, yellow
};

TEST_F(GlPictureDrawForegroundTest, BlendModesSetTheFactorsTheNextBlendedDrawUses) {
    const GLenum table[7][2] = {
        {GL_SRC_ALPHA, GL_DST_ALPHA},     {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, {GL_ZERO, GL_ONE_MINUS_SRC_ALPHA},
        {GL_SRC_ALPHA, GL_ONE},           {GL_ONE, GL_ZERO},
        {GL_ONE_MINUS_SRC_ALPHA, GL_ONE}};
    // A new picture starts with the same factors as mode 1.
    EXPECT_EQ(bar.GetBlendSource(), GL_SRC_ALPHA);
    EXPECT_EQ(bar.GetBlendDestination(), GL_ONE_MINUS_SRC_ALPHA);
    for (int mode = 0; mode < 7; mode++) {
        SCOPED_TRACE(mode);
        bar.SetBlendMode(mode);
        EXPECT_EQ(bar.GetBlendSource(), table[mode][0]);
        EXPECT_EQ(bar.GetBlendDestination(), table[mode][1]);
        // Unknown modes are ignored: the factors of the last valid mode stay, whichever mode that
        // was.
        for (int other : {7, -1, 100}) {
            bar.SetBlendMode(other);
            EXPECT_EQ(bar.GetBlendSource(), table[mode][0]);
            EXPECT_EQ(bar.GetBlendDestination(), table[mode][1]);
        }
        // Setting a mode is checked on the picture alone; OpenGL's own factors are read only after
        // a blended draw, which is what passes them on.
        bar.BlitAlpha(0, 0, 8, 8, 0, 0, false, false);
        GLint source = 0, destination = 0;
        glGetIntegerv(GL_BLEND_SRC, &source);
        glGetIntegerv(GL_BLEND_DST, &destination);
        EXPECT_EQ(static_cast<GLenum>(source), table[mode][0]);
        EXPECT_EQ(static_cast<GLenum>(destination), table[mode][1]);
    }
    // Only the low 16 bits of a factor are kept: 0x10001 reads back as 1, which is GL_ONE.
    bar.SetBlendFactors(0x10000 | GL_ONE, GL_ZERO);
    EXPECT_EQ(bar.GetBlendSource(), GL_ONE);
    EXPECT_EQ(bar.GetBlendDestination(), GL_ZERO);
}

TEST_F(GlPictureDrawForegroundTest, QuarterTurnCoversTheTurnedRectangle) {
    // 80 x 40 at (100, 100) turns about (140, 120): x 120..160, y 80..160.
    const std::vector<std::function<void()>> draws = {
        [&] { bar.BlitRotoZoom(0, 0, 80, 40, 100, 100, 90, 1, false, false); },
        [&] { bar.BlitRotoZoomF(0, 0, 80, 40, 100, 100, 90, 1, false, false); },
        [&] { bar.BlitAlphaRotoZoom(0, 0, 80, 40, 100, 100, 90, 1, 1, false, false, 0, 0); },
        [&] { bar.BlitAlphaRotoZoomF(0, 0, 80, 40, 100, 100, 90, 1, 1, false, false, 0, 0); },
    };
    for (size_t i = 0; i < draws.size(); i++) {
        SCOPED_TRACE(i);
        // All four draws cover the same area, so without clearing, a draw that did nothing would
        // pass on the pixels of the one before.
        ClearFrame();
        draws[i]();
        const RECT box = Frame::Read().Bounds(0);
        EXPECT_EQ(box.left, 120);
        EXPECT_EQ(box.top, 80);
        EXPECT_EQ(box.right, 160);
        EXPECT_EQ(box.bottom, 160);
    }
}

TEST_F(GlPictureDrawForegroundTest, RotoZoomZoomsAboutTheRectangleCentre) {
    const std::vector<FedPrimitive> fed =
        Fed([&] { bar.BlitRotoZoom(0, 0, 80, 40, 100, 100, 0, 2, false, false); });
    // The centre stays at (140, 120) while the half size grows from 40 x 20 to 80 x 40, giving x
    // 60 to 220 and y 80 to 160.
    EXPECT_TRUE(SameBox(BoundsOf(fed), Box{60, 80, 220, 160}, 0.01f));
}

TEST_F(GlPictureDrawForegroundTest, CentreOffsetMovesThePivot) {
    // Centre (-40, -20) on 80 x 40 at (100, 100): the turn is about (100, 100).
    const std::vector<FedPrimitive> fed = Fed(
        [&] { bar.BlitAlphaRotoZoom(0, 0, 80, 40, 100, 100, 45, 1, 1, false, false, -40, -20); });
    // Sine and cosine of 45 degrees are equal. A positive angle turns counterclockwise on the
    // screen: the corner 80 to the right of the pivot rises by 80c, the far corner reaches 120c to
    // the right, and the one 40 below ends 40c below.
    const float c = std::sqrt(0.5f);
    EXPECT_TRUE(SameBox(BoundsOf(fed), Box{100, 100 - 80 * c, 100 + 120 * c, 100 + 40 * c}, 0.01f));
}

TEST_F(GlPictureDrawForegroundTest,
       PerPictureScaleAppliesAfterTheTurnAtZoomOneAndBeforeItOtherwise) {
    // Doubles the width only, so the order of scaling and turning shows in the shape of the
    // result.
    bar.SetScale(2, 1);
    struct ScaleCase {
        float angle, zoom;
        Box box;
    };
    // The order depends on zoom being exactly 1. At 1.5 the width is doubled first, 160 x 40, then
    // zoomed to 240 x 60 and turned upright about (140, 120), which gives x 110 to 170 and y 0 to
    // 240. At 1 the turned 40 x 80 shape is widened to 80 x 80 instead.
    const ScaleCase cases[] = {
        {0, 1, Box{60, 100, 220, 140}},    // stretched along x about (140, 120)
        {90, 1, Box{100, 80, 180, 160}},   // turned to 40 x 80, then x doubled
        {90, 1.5f, Box{110, 0, 170, 240}}, // 240 x 60 turned to 60 x 240
    };
    for (const ScaleCase &s : cases) {
        SCOPED_TRACE(::testing::Message() << "angle " << s.angle << " zoom " << s.zoom);
        EXPECT_TRUE(SameBox(BoundsOf(Fed([&] {
                                bar.BlitAlphaRotoZoom(0, 0, 80, 40, 100, 100, s.angle, s.zoom, 1,
                                                      false, false, 0, 0);
                            })),
                            s.box, 0.01f));
        // The float version has to follow the same order, so it is held to the same boxes.
        EXPECT_TRUE(SameBox(BoundsOf(Fed([&] {
                                bar.BlitAlphaRotoZoomF(0, 0, 80, 40, 100, 100, s.angle, s.zoom, 1,
                                                       false, false, 0, 0);
                            })),
                            s.box, 0.01f));
    }
    // The plain roto-zoom blit ignores the scale.
    EXPECT_TRUE(SameBox(
        BoundsOf(Fed([&] { bar.BlitRotoZoom(0, 0, 80, 40, 100, 100, 0, 1, false, false); })),
        Box{100, 100, 180, 140}, 0.01f));
}

TEST_F(GlPictureDrawForegroundTest, UnturnedAlphaRotoZoomDrawsWhereBlitAlphaDoes) {
    std::vector<uint32_t> pixels(6 * 4);
    // The 24 pixels all get different colours, so a blit that is off by a single texel changes the
    // frame.
    for (size_t i = 0; i < pixels.size(); i++) {
        pixels[i] = PixelOf(static_cast<uint32_t>(i * 0x0A0B0C) & 0xFFFFFF);
    }
    KGraphicGL picture;
    ASSERT_TRUE(picture.MakeFromPixels(pixels.data(), 6, 4, true));
    // The source is given by its edges: columns 1 to 5 and rows 0 to 4 make a 4 x 4 part, taken
    // off the left edge so that a lost source offset would show.
    picture.BlitAlpha(1, 0, 5, 4, 33, 44, false, false);
    const Frame expected = Frame::Read();
    ClearFrame();
    // A leftover colour the blit must replace; if it tinted the picture, the frames would differ.
    glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
    picture.BlitAlphaRotoZoom(1, 0, 5, 4, 33, 44, 0, 1, 1, false, false, 0, 0);
    // Compares the complete frames, so stray pixels elsewhere count as well.
    EXPECT_TRUE(Frame::Read().rgba == expected.rgba);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    // The blit ends with opaque white as the current colour, not with the colour it found.
    EXPECT_EQ(colour[0], 1);
    EXPECT_EQ(colour[3], 1);

    const std::vector<FedPrimitive> fed = Fed(
        [&] { picture.BlitAlphaRotoZoom(1, 0, 5, 4, 33, 44, 0, 1, 0.25f, false, false, 0, 0); });
    ASSERT_FALSE(fed.empty());
    // With modulation off the colour stays white, and the alpha argument travels only in the
    // vertex alpha.
    for (const FedVertex &v : fed[0].vertices) {
        EXPECT_FLOAT_EQ(v.r, 1);
        EXPECT_FLOAT_EQ(v.a, 0.25f);
    }
    EXPECT_TRUE(SameBox(BoundsOf(fed), Box{33, 44, 37, 48}, 0.01f));
}

TEST_F(GlPictureDrawForegroundTest, AlphaAndModulationColourMultiply) {
    bar.SetColor(0.5f, 1, 1, 0.5f);
    const std::vector<FedPrimitive> fed =
        Fed([&] { bar.BlitAlphaRotoZoom(0, 0, 80, 40, 100, 100, 0, 1, 0.5f, false, false, 0, 0); });
    ASSERT_FALSE(fed.empty());
    // Only the alphas are multiplied together, 0.5 by 0.5 giving 0.25; red keeps the 0.5 of the
    // modulation colour and is not dimmed by the alpha argument.
    EXPECT_FLOAT_EQ(fed[0].vertices[0].r, 0.5f);
    EXPECT_FLOAT_EQ(fed[0].vertices[0].a, 0.25f);
}

TEST_F(GlPictureDrawForegroundTest, ZoomZeroAndNonPositiveAlphaMakeNoOpenGLCall) {
    bar.BlitAlpha(0, 0, 8, 8, 0, 0, false, false); // a known state to compare with
    glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    const GlState before = GlState::Take();
    // The first four have zoom 0, the rest alpha 0 or -1. BlitStretch has a different rule: there
    // a negative alpha is drawn as opaque and zero is still sent.
    const std::vector<std::function<void()>> draws = {
        [&] { bar.BlitRotoZoom(0, 0, 80, 40, 100, 100, 30, 0, false, false); },
        [&] { bar.BlitRotoZoomF(0, 0, 80, 40, 100, 100, 30, 0, false, false); },
        [&] { bar.BlitAlphaRotoZoom(0, 0, 80, 40, 100, 100, 30, 0, 1, false, false, 0, 0); },
        [&] { bar.BlitAlphaRotoZoomF(0, 0, 80, 40, 100, 100, 30, 0, 1, false, false, 0, 0); },
        [&] { bar.BlitAlphaRotoZoom(0, 0, 80, 40, 100, 100, 30, 1, 0, false, false, 0, 0); },
        [&] { bar.BlitAlphaRotoZoom(0, 0, 80, 40, 100, 100, 30, 1, -1, false, false, 0, 0); },
        [&] { bar.BlitAlphaRotoZoomF(0, 0, 80, 40, 100, 100, 30, 1, 0, false, false, 0, 0); },
        [&] { bar.BlitAlphaRotoZoomF(0, 0, 80, 40, 100, 100, 30, 1, -1, false, false, 0, 0); },
    };
    for (size_t i = 0; i < draws.size(); i++) {
        SCOPED_TRACE(i);
        // No vertices shows that nothing was drawn, and the unchanged state shows that the draw
        // left before it set anything up.
        EXPECT_TRUE(Fed(draws[i]).empty());
        EXPECT_TRUE(GlState::Take() == before);
    }
}

TEST_F(GlPictureDrawForegroundTest, PictureWithoutTextureDrawsNothingAndTouchesNoState) {
    // Two ways to have no texture: a picture that was never filled, and one that was filled and
    // then freed.
    KGraphicGL empty;
    KGraphicGL freed;
    ASSERT_TRUE(freed.MakeFromPixels(quad, 2, 2, true));
    freed.FreePicture();
    bar.BlitAlpha(0, 0, 8, 8, 0, 0, false, false);
    glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    // Taken after FreePicture and the blit of another picture, so whatever those changed belongs
    // to the starting point and is not blamed on the draws.
    const GlState before = GlState::Take();
    for (KGraphicGL *p : {&empty, &freed}) {
        // Besides the blits, the list holds the texture settings, the upload and the screen copy,
        // since each of these would otherwise act on whichever texture happened to be bound.
        const std::vector<std::function<void()>> draws = {
            [&] { p->Blit(0, 0, 8, 8, 10, 10, false, false); },
            [&] { p->BlitF(0, 0, 8, 8, 10, 10, false, false); },
            [&] { p->BlitAlpha(0, 0, 8, 8, 10, 10, true, false); },
            [&] { p->BlitAlphaF(0, 0, 8, 8, 10, 10, false, true); },
            [&] { p->BlitRotoZoom(0, 0, 8, 8, 10, 10, 10, 2, false, false); },
            [&] { p->BlitRotoZoomF(0, 0, 8, 8, 10, 10, 10, 2, false, false); },
            [&] { p->BlitAlphaRotoZoom(0, 0, 8, 8, 10, 10, 10, 2, 1, false, false, 0, 0); },
            [&] { p->BlitAlphaRotoZoomF(0, 0, 8, 8, 10, 10, 10, 2, 1, false, false, 0, 0); },
            [&] { p->BlitFast(0, 0, 8, 8, 10, 10); },
            [&] { p->BlitFastKeyed(0, 0, 8, 8, 10, 10); },
            [&] { p->BlitWholeRotated(10, 10, 8, 8, 1, 30); },
            [&] { p->BlitQuad(0, 0, 8, 0, 8, 8, 0, 8, 10, 10, 20, 10, 20, 20, 10, 20); },
            [&] { p->BlitStretch(0, 0, 8, 8, 10, 10, 30, 30, 1, 20, false, false, 0, 0); },
            [&] { p->SetTextureFiltering(true); },
            [&] { p->SetTextureWrap(true); },
            [&] { p->SelectTexture(); },
            [&] { p->UpdateFromPixels(); },
            [&] { EXPECT_FALSE(p->CopyFromScreen(0, 0, 8, 8)); },
        };
        for (size_t i = 0; i < draws.size(); i++) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(Fed(draws[i]).empty());
            EXPECT_TRUE(GlState::Take() == before);
        }
    }
    // A call with an invalid texture would leave an error behind even where the state looks the
    // same.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The mirror flags and the colour each of the four destination pixels must then show.
struct MirrorCase {
    bool mirrorX, mirrorY;
    uint32_t topLeft, topRight, bottomLeft, bottomRight;
};

TEST_F(GlPictureDrawForegroundTest, MirrorsFlipWithinTheSameRectangle) {
    const MirrorCase cases[] = {
        {false, false, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00},
        {true, false, 0x00FF00, 0xFF0000, 0xFFFF00, 0x0000FF},
        {false, true, 0x0000FF, 0xFFFF00, 0xFF0000, 0x00FF00},
        {true, true, 0xFFFF00, 0x0000FF, 0x00FF00, 0xFF0000},
    };
    for (const MirrorCase &c : cases) {
        // The same expectation is run through five blits, so they must agree on what mirrorX and
        // mirrorY mean: mirrorX swaps the columns and mirrorY the rows.
        for (int op = 0; op < 5; op++) {
            SCOPED_TRACE(::testing::Message() << "mirrorX " << c.mirrorX << " mirrorY " << c.mirrorY
                                              << " operation " << op);
            ClearFrame();
            switch (op) {
            case 0:
                corners.Blit(0, 0, 2, 2, 10, 10, c.mirrorX, c.mirrorY);
                break;
            case 1:
                corners.BlitF(0, 0, 2, 2, 10, 10, c.mirrorX, c.mirrorY);
                break;
            case 2:
                corners.BlitAlpha(0, 0, 2, 2, 10, 10, c.mirrorX, c.mirrorY);
                break;
            case 3:
                corners.BlitAlphaRotoZoom(0, 0, 2, 2, 10, 10, 0, 1, 1, c.mirrorX, c.mirrorY, 0, 0);
                break;
            default:
                // BlitStretch takes the destination as edges, so 10 to 12 gives the same 2 x 2
                // pixels that the other blits get from the source size.
                corners.BlitStretch(0, 0, 2, 2, 10, 10, 12, 12, 1, 0, c.mirrorX, c.mirrorY, 0, 0);
                break;
            }
            const Frame frame = Frame::Read();
            EXPECT_TRUE(SameColour(frame.At(10, 10), RgbOf(c.topLeft)));
            EXPECT_TRUE(SameColour(frame.At(11, 10), RgbOf(c.topRight)));
            EXPECT_TRUE(SameColour(frame.At(10, 11), RgbOf(c.bottomLeft)));
            EXPECT_TRUE(SameColour(frame.At(11, 11), RgbOf(c.bottomRight)));
            // All four colours differ from the black background, so the bounds cover the complete
            // picture and show that a mirror does not shift it.
            const RECT box = frame.Bounds(0);
            EXPECT_EQ(box.left, 10);
            EXPECT_EQ(box.right, 12);
            EXPECT_EQ(box.bottom, 12);
        }
    }
}

TEST_F(GlPictureDrawForegroundTest, SetColorClampsAndSwitchesModulation) {
    float r, g, b, a;
    // Each channel is clamped to 0 to 1 on its own: 2 becomes 1, -1 becomes 0, and 0.5 passes
    // unchanged.
    bar.SetColor(2, -1, 0.5f, 1);
    EXPECT_TRUE(bar.IsColorOn());
    bar.GetColor(&r, &g, &b, &a);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0.5f);
    EXPECT_EQ(a, 1);
    bar.BlitAlpha(0, 0, 80, 40, 0, 0, false, false);
    const Rgba drawn = Frame::Read().At(5, 5);
    // The alpha read from the frame is compared with itself, so only the colour counts. Half of
    // 255 is 127.5, hence the tolerance of 1 around 128.
    EXPECT_TRUE(SameColour(drawn, Rgba{255, 0, 128, drawn.a}, 1));
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[2], 0.5f); // BlitAlpha leaves its colour current

    // Opaque white means no modulation: it switches the colour off without storing it. Code that
    // needs to know whether the colour applies has to ask IsColorOn, because GetColor still
    // returns the earlier values.
    bar.SetColor(1, 1, 1, 1);
    EXPECT_FALSE(bar.IsColorOn());
    bar.GetColor(&r, &g, &b, &a);
    EXPECT_EQ(g, 0); // the stored colour is left as it was
    ClearFrame();
    bar.BlitAlpha(0, 0, 80, 40, 0, 0, false, false);
    // White pixels show that the stored colour, still without green, is no longer applied.
    EXPECT_TRUE(SameColour(Frame::Read().At(5, 5), RgbOf(kWhite)));
}

TEST_F(GlPictureDrawForegroundTest, DrawLineMovesItsFirstEndPointLeftAndUp) {
    const std::vector<FedPrimitive> fed = Fed([&] { bar.DrawLine(10, 10, 20, 10, 1, 0, 0, 1); });
    ASSERT_EQ(fed.size(), 2u); // the loop runs each way once
    ASSERT_EQ(fed[0].vertices.size(), 2u);
    // The start (10, 10) is sent as (9, 9), one pixel left and one up, which feedback reports as y
    // 591. The end (20, 10) is sent unchanged as y 590.
    EXPECT_NEAR(fed[0].vertices[0].x, 9, 0.01);
    EXPECT_NEAR(fed[0].vertices[0].y, 591, 0.01);
    EXPECT_NEAR(fed[0].vertices[1].x, 20, 0.01);
    EXPECT_NEAR(fed[0].vertices[1].y, 590, 0.01);
    // The second line runs back and ends at the moved start point, not at the one passed in.
    EXPECT_NEAR(fed[1].vertices[1].x, 9, 0.01);
}

TEST_F(GlPictureDrawForegroundTest, DrawPixelAndFilledRectSendTheirPoints) {
    std::vector<FedPrimitive> fed = Fed([&] { bar.DrawPixel(5.5f, 7, 0, 1, 0, 1); });
    ASSERT_EQ(fed.size(), 1u);
    EXPECT_EQ(fed[0].kind, static_cast<GLenum>(GL_POINT_TOKEN));
    // A pixel keeps its fraction and is not moved, unlike a line's start or a filled rectangle's
    // corners; only y is flipped, from 7 to 593.
    EXPECT_NEAR(fed[0].vertices[0].x, 5.5, 0.01);
    EXPECT_NEAR(fed[0].vertices[0].y, 593, 0.01);
    // The flip comes first: 600 - 20.2 is 579.8, cut to 579, so the top lands on 21 and not 20.
    // Likewise 40.5 becomes 559 and lands on 41, while x is simply cut to 10 and 30.
    fed = Fed([&] { bar.DrawFilledRect(10.7f, 20.2f, 30.9f, 40.5f, 0, 0, 1, 1); });
    // Each coordinate is cut to an integer after the flip.
    EXPECT_TRUE(SameBox(BoundsOf(fed), Box{10, 600 - 579, 30, 600 - 559}, 0.01f));
}

TEST_F(GlPictureDrawForegroundTest, FilledRectBlendsWithItsOwnFactorsUnlessOpaque) {
    ClearFrame(0xFF0000);
    // Mode 5 is GL_ONE, GL_ZERO, which would replace the red outright. An even mix of red and blue
    // therefore shows that the rectangle uses factors of its own and not the picture's.
    bar.SetBlendMode(5);
    bar.DrawFilledRect(0, 0, 10, 10, 0, 0, 1, 0.5f);
    const Rgba mixed = Frame::Read().At(5, 5);
    EXPECT_TRUE(SameColour(mixed, Rgba{128, 0, 128, mixed.a}, 2));
    GLint source = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    // With alpha 1 the colour replaces what is there, giving pure green over the red background.
    bar.DrawFilledRect(20, 0, 30, 10, 0, 1, 0, 1);
    EXPECT_TRUE(SameColour(Frame::Read().At(25, 5), RgbOf(0x00FF00)));
}

TEST_F(GlPictureDrawForegroundTest, UntexturedDrawsLeaveTexturingOffAndTheNextBlitTurnsItOn) {
    const std::vector<std::function<void()>> draws = {
        [&] { corners.DrawFilledRect(100, 100, 110, 110, 0, 1, 0, 0.5f); },
        [&] { corners.DrawLine(100, 100, 110, 110, 0, 1, 0, 1); },
        [&] { corners.DrawPixel(100, 100, 0, 1, 0, 1); },
    };
    for (size_t i = 0; i < draws.size(); i++) {
        SCOPED_TRACE(i);
        ClearFrame();
        // Turns texturing on and binds the picture first, so that finding both undone below is the
        // work of the untextured draw.
        corners.Blit(0, 0, 2, 2, 0, 0, false, false);
        draws[i]();
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        // The record of the bound texture has to be reset together with texturing. If it still
        // named this picture, a blit that trusts the record could skip the setup it needs.
        EXPECT_EQ(g_boundTexture, -1);
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_EQ(colour[1], 1);
        // The filled rectangle was drawn with alpha 0.5, so a 1 here shows that its colour does
        // not stay current and cannot tint a later Blit, which sets none.
        EXPECT_EQ(colour[3], 1);
        corners.Blit(0, 0, 2, 2, 50, 50, false, false);
        EXPECT_TRUE(SameColour(Frame::Read().At(50, 50), RgbOf(0xFF0000)));
    }
}

TEST_F(GlPictureDrawForegroundTest, BlitsLeaveTheirStateBehind) {
    // Modulation is on from here, which separates the blits: Blit ignores it, while BlitAlpha
    // makes it the current colour.
    corners.SetColor(0.5f, 0.5f, 0.5f, 0.5f);
    glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    corners.Blit(0, 0, 2, 2, 0, 0, false, false);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(g_boundTexture, static_cast<int32_t>(corners.GetTextureName()));
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.1f); // Blit sets no colour

    corners.BlitAlpha(0, 0, 2, 2, 0, 0, false, false);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.5f);

    // BlitStretch is drawn with alpha 0.5 but ends with opaque white, so neither its alpha nor the
    // modulation colour set by BlitAlpha stays behind.
    corners.BlitStretch(0, 0, 2, 2, 0, 0, 4, 4, 0.5f, 0, false, false, 0, 0);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 1);
    EXPECT_FLOAT_EQ(colour[3], 1);
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    // Depth 1 is the untouched stack; a blit that pushed a matrix without popping it would leave
    // more and in time overflow the stack.
    EXPECT_EQ(depth, 1);
}

TEST_F(GlPictureDrawForegroundTest, BlitWholeRotatedShowsTheTextureTurnedAndDropsAnOddPixel) {
    std::vector<FedPrimitive> fed = Fed([&] { corners.BlitWholeRotated(100, 100, 5, 5, 1, 0); });
    // A size of 5 covers only 100 to 104, the same as a size of 4 would.
    EXPECT_TRUE(SameBox(BoundsOf(fed), Box{100, 100, 104, 104}, 0.01f));
    // A 2 x 2 picture in a 4 x 4 texture: texture extent 0.5 is the picture.
    corners.BlitWholeRotated(100, 100, 4, 4, 0.5f, 0);
    const Frame frame = Frame::Read();
    // Even at angle 0 the picture appears turned by half a turn: yellow, its bottom right pixel,
    // comes out at the top left, and red at the bottom right. Each pixel is shown as a 2 x 2
    // block.
    EXPECT_TRUE(SameColour(frame.At(100, 100), RgbOf(0xFFFF00)));
    EXPECT_TRUE(SameColour(frame.At(103, 100), RgbOf(0x0000FF)));
    EXPECT_TRUE(SameColour(frame.At(100, 103), RgbOf(0x00FF00)));
    EXPECT_TRUE(SameColour(frame.At(103, 103), RgbOf(0xFF0000)));
}

TEST_F(GlPictureDrawForegroundTest, BlitStretchAlphaRules) {
    // The alpha passed in and the alpha that must reach the vertices.
    struct StretchCase {
        float alpha;
        float sentAlpha;
    };
    // A negative alpha is sent as 1, so -1 draws an opaque picture. Zero is sent as it is, and the
    // vertices are still drawn.
    const StretchCase cases[] = {{-1, 1}, {0, 0}, {0.25f, 0.25f}, {1, 1}};
    for (const StretchCase &c : cases) {
        SCOPED_TRACE(c.alpha);
        const std::vector<FedPrimitive> fed = Fed([&] {
            corners.BlitStretch(0, 0, 2, 2, 10, 20, 50, 30, c.alpha, 0, false, false, 0, 0);
        });
        ASSERT_FALSE(fed.empty());
        EXPECT_FLOAT_EQ(fed[0].vertices[0].a, c.sentAlpha);
        EXPECT_TRUE(SameBox(BoundsOf(fed), Box{10, 20, 50, 30}, 0.01f));
    }
    // A quarter turn about the destination's centre.
    const std::vector<FedPrimitive> fed =
        Fed([&] { corners.BlitStretch(0, 0, 2, 2, 10, 20, 50, 30, 1, 90, false, false, 0, 0); });
    // The destination is 40 x 10 with its centre at (30, 25). Turned upright it is 10 x 40, so x
    // runs from 25 to 35 and y from 5 to 45.
    EXPECT_TRUE(SameBox(BoundsOf(fed), Box{25, 5, 35, 45}, 0.01f));
}

TEST_F(GlPictureDrawForegroundTest, BlitQuadSendsTheFourPointsInOrder) {
    // The first four points are in the picture, the last four on the screen, and they pair up by
    // position in the list. The screen shape is deliberately not a rectangle, so that each corner
    // can be recognised.
    const std::vector<FedPrimitive> fed =
        Fed([&] { corners.BlitQuad(0, 0, 2, 0, 2, 2, 0, 2, 10, 10, 30, 12, 28, 30, 12, 28); });
    // Corners by position: texture coordinates follow their source points.
    struct Expect {
        float x, y, s, t;
    };
    // Screen y is flipped, so 12 becomes 588. A picture 2 wide in a texture 4 wide ends at 2 / 4 =
    // 0.5, which is why the far texture coordinates are 0.5 and not 1.
    const Expect expected[] = {
        {10, 590, 0, 0}, {30, 588, 0.5f, 0}, {28, 570, 0.5f, 0.5f}, {12, 572, 0, 0.5f}};
    // Corners are looked up by position because OpenGL may split the quad into triangles, which
    // repeats vertices and changes their order. Every copy of a corner has to carry the right
    // texture coordinates.
    for (const Expect &e : expected) {
        bool found = false;
        for (const FedPrimitive &p : fed) {
            for (const FedVertex &v : p.vertices) {
                if (std::fabs(v.x - e.x) < 0.01f && std::fabs(v.y - e.y) < 0.01f) {
                    found = true;
                    EXPECT_FLOAT_EQ(v.s, e.s);
                    EXPECT_FLOAT_EQ(v.t, e.t);
                }
            }
        }
        // Without this a corner that was never sent would go unnoticed, since the coordinate
        // checks run only on a match.
        EXPECT_TRUE(found) << e.x << ", " << e.y;
    }
}

TEST_F(GlPictureDrawForegroundTest, TextureSettingsReachThePicturesOwnTexture) {
    // The filter is changed and read back both ways, since a single value could already have been
    // the default.
    corners.SetTextureFiltering(true);
    EXPECT_EQ(TextureParameter(corners, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    corners.SetTextureFiltering(false);
    EXPECT_EQ(TextureParameter(corners, GL_TEXTURE_MIN_FILTER), GL_NEAREST);

    // SelectTexture binds first, so its repeat wrapping lands on this picture
    // even while another texture is bound.
    bar.Blit(0, 0, 2, 2, 0, 0, false, false);
    corners.SelectTexture();
    EXPECT_EQ(TextureParameter(corners, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(TextureParameter(corners, GL_TEXTURE_WRAP_T), GL_REPEAT);
    // Wrapping belongs to each texture, so the picture bound just before must keep its clamping.
    EXPECT_EQ(TextureParameter(bar, GL_TEXTURE_WRAP_S), GL_CLAMP);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // The selected texture stays bound with texturing enabled, ready for drawing that the caller
    // does itself.
    EXPECT_EQ(static_cast<GLuint>(bound), corners.GetTextureName());
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

} // namespace
