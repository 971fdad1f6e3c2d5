// The exit rules: pointer movement measured between two movement events,
// typed characters, and what the callback does with the window.
#include <gtest/gtest.h>

#include "AppState.h"
#include "FakeEngine.h"
#include "WindowEvents.h"

namespace {

// Checks when input ends the saver, first through the two decision functions on a local AppState,
// then through the window callback, which works on the global g_app and a fake window that counts
// terminations. The movement tests call MouseMoveEndsSaver at least twice where a distance
// matters, because the first call has no earlier position to compare with.
TEST(MouseMoveTest, FirstMovementOnlyRecordsThePosition) {
    AppState app;
    EXPECT_FALSE(MouseMoveEndsSaver(&app, 400, 300));
    EXPECT_EQ(app.lastMouseX, 400);
    EXPECT_EQ(app.lastMouseY, 300);
}

struct MoveCase {
    int dx;
    int dy;
    bool ends;
};

class MouseMoveThresholdTest : public ::testing::TestWithParam<MoveCase> {};

// The limit itself does not end the saver: (5, 5) gives 25 + 25 = 50 and stays, while (5, 6) gives
// 61 and ends. Along one axis 7 gives 49 and stays, 8 gives 64 and ends. The position is recorded
// in either case.
TEST_P(MouseMoveThresholdTest, SquaredDistanceAboveFiftyEnds) {
    AppState app;
    MouseMoveEndsSaver(&app, 100, 100);
    const MoveCase &c = GetParam();
    EXPECT_EQ(MouseMoveEndsSaver(&app, 100 + c.dx, 100 + c.dy), c.ends);
    EXPECT_EQ(app.lastMouseX, 100 + c.dx);
    EXPECT_EQ(app.lastMouseY, 100 + c.dy);
}

INSTANTIATE_TEST_SUITE_P(Moves, MouseMoveThresholdTest,
                         ::testing::Values(MoveCase{5, 5, false}, MoveCase{7, 0, false},
                                           MoveCase{0, -7, false}, MoveCase{5, 6, true},
                                           MoveCase{8, 0, true}, MoveCase{-8, 0, true},
                                           MoveCase{0, 0, false}));

// Each step is measured from the previous position, not from the start: 7 units give 49 every
// time, though the pointer ends up 700 away.
TEST(MouseMoveTest, SlowMovementNeverAddsUp) {
    AppState app;
    MouseMoveEndsSaver(&app, 0, 0);
    for (int step = 1; step <= 100; step++) {
        ASSERT_FALSE(MouseMoveEndsSaver(&app, 7 * step, 0)) << "step " << step;
    }
}

TEST(MouseMoveTest, AJumpAcrossTheWholeRangeEnds) {
    // Squared in 32 bits, 65535 x 65535 would wrap to a negative distance.
    AppState app;
    // Both axes differ by 65535, so the true sum of squares is 8589672450, beyond what 32 bits
    // hold.
    MouseMoveEndsSaver(&app, -32768, -32768);
    EXPECT_TRUE(MouseMoveEndsSaver(&app, 32767, 32767));
}

TEST(CharacterTest, LowerCaseTStartsTheNextFadeEverythingElseEnds) {
    struct {
        unsigned char character;
        bool ends;
    } cases[] = {{'t', false}, {'T', true}, {'a', true}, {27, true}, {' ', true}, {'\r', true}};
    for (const auto &c : cases) {
        AppState app;
        // A starting value far from 1 shows whether the counter was touched: 't' cuts it to 1, and
        // the characters that end the saver leave it at 5000.
        app.framesLeft = 5000;
        EXPECT_EQ(CharacterEndsSaver(&app, c.character), c.ends) << int(c.character);
        EXPECT_EQ(app.framesLeft, c.ends ? 5000 : 1) << int(c.character);
    }
}

TEST(OnWindowEventTest, CharactersReachTheWindowAndOtherEventsDoNot) {
    FakeWindow window;
    // The callback receives only the event, so the window it acts on has to be reachable through
    // g_app.
    g_app = AppState();
    g_app.window = &window;

    struct {
        int type;
        unsigned char character;
        int terminations;
    } cases[] = {
        {K_EVENT_CHAR, 'x', 1},     {K_EVENT_CHAR, 't', 0},      {K_EVENT_MOUSEDOWN, 0, 0},
        {K_EVENT_MOUSEUP, 0, 0},    {K_EVENT_DOUBLECLICK, 0, 0}, {K_EVENT_MOUSEWHEEL, 0, 0},
        {K_EVENT_KEYDOWN, 0x2a, 0}, {K_EVENT_KEYUP, VK_F5, 0},   {K_EVENT_CONTEXTMENU, 0, 0},
        {K_EVENT_NONE, 0, 0},
    };
    for (const auto &c : cases) {
        // The fake window is shared by all cases, so its count restarts for each one.
        window.terminateCount = 0;
        KWindowEvent event = {};
        event.type = c.type;
        event.character = c.character;
        // The result is true for every case, including the one that terminates the window.
        EXPECT_TRUE(OnWindowEvent(&event));
        EXPECT_EQ(window.terminateCount, c.terminations) << "type " << c.type;
    }
    // Drops the pointer to the local window before that window goes out of scope.
    g_app = AppState();
}

} // namespace
