// One frame of the slideshow against stand-in window and pictures: what is
// drawn, where, at which alpha and zoom, and in which order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppState.h"
#include "FakeEngine.h"
#include "Slideshow.h"

namespace {

class SlideshowFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_app = AppState();
        g_app.window = &window;
        g_app.pictures[0] = &slot0;
        g_app.pictures[1] = &slot1;
        g_app.quotes.resize(3);
        g_app.framesLeft = kPictureFrames;
    }
    void TearDown() override { g_app = AppState(); }

    FakeWindow window;
    FakeGraphic slot0{400, 300};
    FakeGraphic slot1{641, 481};
};

TEST_F(SlideshowFrameTest, FirstFrameShowsOnlySlotOneAtFullAlpha) {
    CrossFade fade;
    DrawFrame(&g_app, &fade);

    EXPECT_TRUE(slot0.blits.empty());
    ASSERT_EQ(slot1.blits.size(), 1u);
    const BlitCall &b = slot1.blits[0];
    EXPECT_EQ(b.sx1, 0);
    EXPECT_EQ(b.sy1, 0);
    EXPECT_EQ(b.sx2, 641);
    EXPECT_EQ(b.sy2, 481);
    EXPECT_EQ(b.dx, 79); // (800 - 641) / 2, truncated
    EXPECT_EQ(b.dy, 59);
    EXPECT_EQ(b.angle, 0);
    EXPECT_EQ(b.zoom, 1.0f);
    EXPECT_EQ(b.alpha, 1.0f);

    // Clear, then one zoomed view per quotation (slot 0 invisible at 1.1,
    // slot 1 at 1.0), the reset view for the address line, the flip.
    EXPECT_EQ(window.calls,
              (std::vector<std::string>{"clear", "view", "view", "view", "reset", "flip"}));
    ASSERT_EQ(window.views.size(), 3u);
    EXPECT_EQ(window.views[0].zoom, 1.0f);
    EXPECT_TRUE(window.views[0].clear);
    EXPECT_FLOAT_EQ(window.views[1].zoom, 1.1f);
    EXPECT_FALSE(window.views[1].clear);
    EXPECT_EQ(window.views[2].zoom, 1.0f);
    EXPECT_FALSE(window.views[2].clear);
}

TEST_F(SlideshowFrameTest, MidFadeDrawsBothSlotsWithTheirWeights) {
    CrossFade fade;
    fade.value = 0.25f;
    fade.step = kFadeStep;
    g_app.framesLeft = 0;
    DrawFrame(&g_app, &fade);
    ASSERT_EQ(slot0.blits.size(), 1u);
    ASSERT_EQ(slot1.blits.size(), 1u);
    EXPECT_FLOAT_EQ(slot0.blits[0].alpha, 0.3f);
    EXPECT_FLOAT_EQ(slot1.blits[0].alpha, 0.7f);
    EXPECT_EQ(slot0.blits[0].dx, 200);
    EXPECT_EQ(slot0.blits[0].dy, 150);
    EXPECT_FLOAT_EQ(window.views[1].zoom, 1.07f);
    EXPECT_FLOAT_EQ(window.views[2].zoom, 1.03f);
}

TEST_F(SlideshowFrameTest, EmptySlotsAndFailedLoadsDrawNothingHarmful) {
    FakeGraphic empty{0, 0};
    g_app.pictures[0] = nullptr;
    g_app.pictures[1] = &empty;
    g_app.weights[0] = 0.5f;
    g_app.weights[1] = 0.5f;
    DrawPictures(&g_app);
    // A failed load is drawn as the 0 x 0 picture it is, which shows nothing.
    ASSERT_EQ(empty.blits.size(), 1u);
    EXPECT_EQ(empty.blits[0].dx, 400);
    EXPECT_EQ(empty.blits[0].dy, 300);
}

TEST_F(SlideshowFrameTest, WithoutQuotationsOnlyTheAddressLineIsDrawn) {
    g_app.quotes.clear();
    CrossFade fade;
    DrawFrame(&g_app, &fade);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"clear", "view", "reset", "flip"}));
    EXPECT_EQ(slot1.blits.size(), 1u);
}

TEST(RunSlideshowTest, AWindowThatCannotBeCreatedEndsTheSlideshowCleanly) {
    g_app = AppState();
    bool destroyed = false;
    FakeWindow *window = new FakeWindow(false, &destroyed);
    EXPECT_EQ(RunSlideshowIn(window), 0);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(g_app.window, nullptr);
    EXPECT_EQ(g_app.text, nullptr);
    EXPECT_EQ(g_app.pictures[0], nullptr);
    EXPECT_EQ(g_app.pictures[1], nullptr);
    EXPECT_TRUE(g_app.quotes.empty());
    // The pointer was never hidden and is shown.
    CURSORINFO info = {};
    info.cbSize = sizeof(info);
    if (GetCursorInfo(&info)) {
        EXPECT_TRUE(info.flags & CURSOR_SHOWING);
    }
    g_app = AppState();
}

} // namespace
