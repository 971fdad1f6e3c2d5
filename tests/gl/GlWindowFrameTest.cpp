// The OpenGL window per frame: the view, brightness, the frame limiter and
// vertical sync, the quit flag and the window procedure's own handling,
// painting and activation, the inactive wait, screen saves and the hot-key.
//
// Wine keeps the back buffer's content through SwapBuffers (measured: a
// cleared frame reads back unchanged after the swap), so what FlipFrame
// presented can be read from the back buffer afterwards.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../engine/TestInput.h"
#include "GlTestSupport.h"
#include "KClock.h"
#include "KImage.h"
#include "KRenderFactory.h"
#include "KSystem.h"
#include "KUserInput.h"

namespace {

// Drives an 800 x 600 OpenGL window by direct calls and by messages sent to its window procedure,
// then reads the outcome from the back buffer, saved files, the display mode or globals filled by
// small recording functions. The fixture brings the window to the foreground before a test and
// undoes replaced hooks and held keys after it, because these tests share the window, the keyboard
// and the desktop. Recording globals are reset before the action they measure. Drawing comes
// before a flip or a save, and pixels are read after it. The hot-key tests also need the keyboard
// state settled when the suite starts.
std::vector<int> g_intervals;

// Takes the place of the driver's swap-interval function. It returns TRUE so the caller sees
// success, and only logs the value, so the order and number of requests can be compared as a list.
BOOL WINAPI RecordSwapInterval(int interval) {
    g_intervals.push_back(interval);
    return TRUE;
}

// Handles a timer by bringing g_bringBack to the foreground.
HWND g_bringBack = nullptr;

LRESULT CALLBACK HelperProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        // Windows timers repeat until killed. Ending this one at its first tick means the
        // foreground changes once and is not taken again later in the test.
        KillTimer(hwnd, wParam);
        if (g_bringBack != nullptr)
            SetForegroundWindow(g_bringBack);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A plain top-level window of this thread, made the foreground window.
HWND ForegroundHelper() {
    // A window class name can be registered only once per process, so the flag lets several tests
    // call this function. The caller owns the returned window and must destroy it.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc;
        memset(&wc, 0, sizeof wc);
        wc.lpfnWndProc = HelperProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "GlTestHelper";
        RegisterClassA(&wc);
        registered = true;
    }
    HWND hwnd = CreateWindowExA(0, "GlTestHelper", "helper", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                                10, 200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    // Windows may refuse a change of foreground window, and the result is not looked at here.
    // Callers that depend on it therefore check GetForegroundWindow themselves.
    SetForegroundWindow(hwnd);
    return hwnd;
}

struct Mode {
    DWORD width, height;
};

Mode CurrentMode() {
    DEVMODEA mode;
    memset(&mode, 0, sizeof mode);
    // EnumDisplaySettings reads dmSize to learn which layout of the structure it has been given,
    // so the field must be set before the call.
    mode.dmSize = sizeof mode;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    return Mode{mode.dmPelsWidth, mode.dmPelsHeight};
}

class GlWindowFrameForegroundTest : public GlWindowTest {
protected:
    // The hot-key tests inject keys: the window's first focus must have
    // brought the key state in line with the X server's before they do.
    static void SetUpTestSuite() {
        // Made before the base class sets up the window, so that the window's first focus falls
        // between this line and Wait. The result is kept in a static member because this function
        // runs once for the suite, and the hot-key tests assert it.
        FocusKeyResync resync;
        GlWindowTest::SetUpTestSuite();
        focusSettled = resync.Wait();
    }
    void SetUp() override {
        // The base set-up comes first because the lines after it use the window. The interval log
        // is emptied here, so a test's expected list starts from its own first flip.
        GlWindowTest::SetUp();
        savedProc = g_swapIntervalProc;
        g_intervals.clear();
        SetForegroundWindow(window->GetWindowHandle());
    }
    void TearDown() override {
        g_swapIntervalProc = savedProc;
        // A hot-key test that stops at a failed assertion leaves its keys down. Releasing all
        // three here keeps them from triggering a screenshot in a later test's flip.
        for (WORD vk : {VK_F12, VK_SNAPSHOT, VK_LSHIFT})
            SendKey(vk, true);
        g_bringBack = nullptr;
        // A test may have left another window in front. This has to happen before the base class
        // tears down, while the window handle is still in use.
        SetForegroundWindow(window->GetWindowHandle());
        GlWindowTest::TearDown();
    }
    // Brackets a draw and returns what OpenGL was sent.
    template <typename Draw> std::vector<FedPrimitive> Fed(Draw draw) {
        Feedback feedback;
        feedback.Begin();
        draw();
        return feedback.End();
    }

    KSwapIntervalProc savedProc = nullptr;
    static bool focusSettled;
};

bool GlWindowFrameForegroundTest::focusSettled = false;

// Screen-space bounds of every vertex sent.
RECT BoundsOf(const std::vector<FedPrimitive> &primitives) {
    float box[4] = {1e9f, 1e9f, -1e9f, -1e9f};
    for (const FedPrimitive &p : primitives) {
        for (const FedVertex &v : p.vertices) {
            box[0] = std::min(box[0], v.x);
            box[1] = std::min(box[1], 600 - v.y);
            box[2] = std::max(box[2], v.x);
            box[3] = std::max(box[3], 600 - v.y);
        }
    }
    // Rotation leaves small floating-point errors, such as 199.9999 for 200, so the edges are
    // rounded, not truncated.
    return RECT{std::lround(box[0]), std::lround(box[1]), std::lround(box[2]), std::lround(box[3])};
}

// The angle is in degrees, counter-clockwise on the screen, and a zoom of 1 is natural size. The
// expected rectangle is in window pixels with y downwards.
struct ViewCase {
    float offsetX, offsetY, angle, zoom;
    float x, y;    // a 10 x 10 square's top-left corner
    RECT expected; // where it lands
};

TEST_F(GlWindowFrameForegroundTest, ViewTurnsZoomsAndShiftsAboutTheWindowCentre) {
    // The quarter turn can be checked by hand. Relative to the centre (400, 300) the square spans
    // (0, -200) to (10, -190). Turning sends (x, y) to (y, -x), giving (-200, 0) and (-190, -10),
    // which is x 200 to 210 and y 290 to 300. For the zoom of 2, the corner at 380 is 20 left of
    // the centre and lands 40 left of it, at 360.
    const ViewCase cases[] = {
        {0, 0, 0, 1, 400, 100, {400, 100, 410, 110}},
        {0, 0, 90, 1, 400, 100, {200, 290, 210, 300}},  // a quarter turn counter-clockwise
        {0, 10, 0, 1, 400, 100, {400, 90, 410, 100}},   // positive y offset moves up
        {10, 0, 90, 1, 400, 100, {200, 280, 210, 290}}, // the offset turns with the view
        {0, 0, 0, 2, 400, 300, {400, 300, 420, 320}},   // twice as large about (400, 300)
        {0, 0, 0, 2, 380, 280, {360, 260, 380, 280}},
        {20, 0, 0, 2, 400, 300, {420, 300, 440, 320}}, // the offset is in screen pixels
    };
    KGraphicGL brush;
    for (const ViewCase &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.offsetX << ", " << c.offsetY << ", " << c.angle << ", " << c.zoom);
        window->SetView(c.offsetX, c.offsetY, c.angle, c.zoom, false);
        const RECT box =
            BoundsOf(Fed([&] { brush.DrawFilledRect(c.x, c.y, c.x + 10, c.y + 10, 1, 1, 1, 1); }));
        EXPECT_EQ(box.left, c.expected.left);
        EXPECT_EQ(box.top, c.expected.top);
        EXPECT_EQ(box.right, c.expected.right);
        EXPECT_EQ(box.bottom, c.expected.bottom);
    }
    window->ResetView();
    GLint mode = 0;
    // Setting a view works on OpenGL's matrices, so this checks that the modelview matrix is the
    // current one afterwards. Code that loads or multiplies a matrix without choosing a mode
    // depends on that.
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(GlWindowFrameForegroundTest, ClearingUsesTheClearColour) {
    window->SetClearColor(0, 1, 0, 1);
    // The view is turned and enlarged on purpose: the corner pixel must still be green, since a
    // clear covers the window whatever the matrices hold.
    window->SetView(0, 0, 45, 3, true);
    EXPECT_TRUE(SameColour(Frame::Read().At(0, 0), RgbOf(0x00FF00)));
    window->SetClearColor(1, 0, 0, 1);
    // The last argument decides whether the frame is cleared. The clear colour is now red, so a
    // corner that is still green proves that passing false left the frame alone.
    window->SetView(0, 0, 0, 1, false);
    EXPECT_TRUE(SameColour(Frame::Read().At(799, 599), RgbOf(0x00FF00)));
}

struct BrightnessCase {
    float brightness;
    int grey;
};

TEST_F(GlWindowFrameForegroundTest, BrightnessDarkensThePresentedFrame) {
    // A white frame scaled by 0.25 gives 255 * 0.25 = 63.75, so 64. Factors above 1 leave white at
    // 255 and negative ones give black, yet GetBrightness must return the number as it was set,
    // not a clamped one.
    const BrightnessCase cases[] = {{0.25f, 64}, {0.5f, 128}, {1, 255}, {1.5f, 255}, {-1, 0}};
    for (const BrightnessCase &c : cases) {
        SCOPED_TRACE(c.brightness);
        // The back buffer keeps the darkened picture after a flip, so it has to be white again for
        // each case. Otherwise 0.5 after 0.25 would give about 32 instead of 128.
        ClearFrame(0xFFFFFF);
        window->SetBrightness(c.brightness);
        EXPECT_EQ(window->GetBrightness(), c.brightness);
        window->FlipFrame(false, true);
        const Rgba presented = Frame::Read().At(400, 300);
        // The alpha is compared with itself, which leaves only the three colours to be tested,
        // within 1 for rounding.
        EXPECT_TRUE(SameColour(presented, Rgba{c.grey, c.grey, c.grey, presented.a}, 1));
        EXPECT_EQ(g_boundTexture, -1);
    }
}

TEST_F(GlWindowFrameForegroundTest, FrameLimiterHoldsTheInterval) {
    window->SetMaxFrameRate(3000);
    // The interval is in whole milliseconds, 1000 divided by the rate. 3000 frames a second comes
    // to 0, the same as no limit, and 30 comes to 33.
    EXPECT_EQ(window->GetFrameInterval(), 0);
    window->SetMaxFrameRate(0);
    EXPECT_EQ(window->GetFrameInterval(), 0);
    window->SetMaxFrameRate(30);
    EXPECT_EQ(window->GetFrameInterval(), 33);
    window->FlipFrame(false, true);
    // The first flip only supplies a starting time. The second must not finish until 33 ms after
    // it, and the unsigned subtraction stays correct even if the millisecond counter wraps between
    // the two.
    const uint32_t endOfFirst = g_glLastFlipTime;
    window->FlipFrame(false, true);
    EXPECT_GE(KClock::Milliseconds() - endOfFirst, 33u);
    EXPECT_GE(g_glLastFlipTime - endOfFirst, 33u);
}

TEST_F(GlWindowFrameForegroundTest, SwapIntervalFollowsTheFrameRateSetting) {
    ASSERT_TRUE(window->HasSwapControl()); // Wine lists WGL_EXT_swap_control
    g_swapIntervalProc = RecordSwapInterval;
    window->FlipFrame(false, true);
    EXPECT_EQ(g_intervals, std::vector<int>({1}));
    // A rate of -1 turns vertical sync off at once, without waiting for a flip, and the two flips
    // that follow must not repeat the request. Going back to 0 works differently: nothing is sent
    // until the next flip asks for 1.
    window->SetMaxFrameRate(-1);
    EXPECT_EQ(window->GetFrameInterval(), -1);
    EXPECT_EQ(g_intervals, std::vector<int>({1, 0}));
    window->FlipFrame(false, true);
    window->FlipFrame(false, true);
    EXPECT_EQ(g_intervals, std::vector<int>({1, 0}));
    window->SetMaxFrameRate(0);
    EXPECT_EQ(g_intervals, std::vector<int>({1, 0}));
    window->FlipFrame(false, true);
    EXPECT_EQ(g_intervals, std::vector<int>({1, 0, 1}));
}

TEST_F(GlWindowFrameForegroundTest, TerminateSetsTheFlagAndPostsQuit) {
    MSG message;
    // Removes any quit message already waiting, so that the one found after Terminate must have
    // come from it. The later PeekMessage removes that one too, which keeps it from reaching
    // another test's message loop.
    while (PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    window->Terminate();
    EXPECT_TRUE(window->IsQuitRequested());
    EXPECT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // The flag is true at this point, so a result of false shows that the call returns the new
    // value and not the previous one.
    EXPECT_FALSE(window->SetQuitRequested(false));
    EXPECT_TRUE(window->SetQuitRequested(true));
    EXPECT_TRUE(window->IsQuitRequested());
}

int g_hookCalls = 0;
int g_callbackCalls = 0;
UINT g_stopMessage = 0;
KWindowEvent g_lastEvent;

// Returning false tells the window procedure to stop handling the message. With g_stopMessage at 0
// none of the messages sent in these tests is refused.
bool CountingHook(HWND, UINT message, WPARAM, LPARAM) {
    g_hookCalls++;
    return message != g_stopMessage;
}

bool CountingCallback(KWindowEvent *event) {
    g_callbackCalls++;
    // Copies the whole event, so the test can inspect it after SendMessage has returned without
    // relying on the pointer still being valid.
    g_lastEvent = *event;
    return true;
}

TEST_F(GlWindowFrameForegroundTest, CloseAndDestroySetTheQuitFlagAndLeaveTheWindowOpen) {
    HWND hwnd = window->GetWindowHandle();
    for (UINT message : {WM_CLOSE, WM_DESTROY}) {
        // Cleared for each message, so WM_DESTROY has to set the flag itself and cannot pass on
        // what WM_CLOSE left. The default handling of WM_CLOSE would destroy the window, so
        // IsWindow also shows that the message was not passed on to it.
        window->SetQuitRequested(false);
        EXPECT_EQ(SendMessageA(hwnd, message, 0, 0), 0);
        EXPECT_TRUE(window->IsQuitRequested());
        EXPECT_TRUE(IsWindow(hwnd));
    }
}

TEST_F(GlWindowFrameForegroundTest, HookThatRefusesCloseKeepsTheFlagClearAndTheCallbackUncalled) {
    g_hookCalls = g_callbackCalls = 0;
    g_stopMessage = WM_CLOSE;
    window->SetMessageHook(CountingHook);
    window->SetEventCallback(CountingCallback);
    // SendMessage to a window of the same thread runs the window procedure before it returns, so
    // the counters can be read straight away. The hook runs first: its refusal keeps both the quit
    // flag and the event callback untouched.
    EXPECT_EQ(SendMessageA(window->GetWindowHandle(), WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(window->IsQuitRequested());
    EXPECT_EQ(g_hookCalls, 1);
    EXPECT_EQ(g_callbackCalls, 0);
}

TEST_F(GlWindowFrameForegroundTest, WithoutCallbackTheHookStillSeesEveryMessage) {
    g_hookCalls = 0;
    g_stopMessage = 0;
    window->SetMessageHook(CountingHook);
    HWND hwnd = window->GetWindowHandle();
    SendMessageA(hwnd, WM_USER + 1, 0, 0);
    SendMessageA(hwnd, WM_KEYDOWN, 'A', 0x001E0001);
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(g_hookCalls, 3);
    EXPECT_TRUE(window->IsQuitRequested());
}

TEST_F(GlWindowFrameForegroundTest, WheelMessageReachesTheCallbackAndTheInput) {
    g_callbackCalls = 0;
    window->SetEventCallback(CountingCallback);
    g_wheelDelta = 0;
    // The wheel distance is a signed 16-bit number in the high word of wParam. Going through
    // uint16_t turns -120 into 0xFF88 and so gives 0xFF880000, without spreading the sign into the
    // upper half of a 64-bit WPARAM.
    const WPARAM down = static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16;
    EXPECT_EQ(SendMessageA(window->GetWindowHandle(), WM_MOUSEWHEEL, down, 0), 0);
    EXPECT_EQ(g_callbackCalls, 1);
    EXPECT_EQ(g_lastEvent.type, K_EVENT_MOUSEWHEEL);
    EXPECT_EQ(g_lastEvent.wheelDelta, -120);
    EXPECT_EQ(g_wheelDelta, -120);
}

TEST_F(GlWindowFrameForegroundTest, PaintInTheForegroundDrawsNothingInTheBackgroundAFrame) {
    HWND hwnd = window->GetWindowHandle();
    g_swapIntervalProc = RecordSwapInterval;
    ASSERT_EQ(GetForegroundWindow(), hwnd);
    // Sending WM_PAINT does not itself make any area invalid. The window is invalidated first so
    // that GetUpdateRect can tell whether the handler validated it.
    InvalidateRect(hwnd, nullptr, FALSE);
    EXPECT_EQ(SendMessageA(hwnd, WM_PAINT, 0, 0), 0);
    EXPECT_TRUE(g_intervals.empty());
    EXPECT_TRUE(GetUpdateRect(hwnd, nullptr, FALSE)); // left invalid: the loop draws

    HWND helper = ForegroundHelper();
    ASSERT_EQ(GetForegroundWindow(), helper);
    InvalidateRect(hwnd, nullptr, FALSE);
    EXPECT_EQ(SendMessageA(hwnd, WM_PAINT, 0, 0), 0);
    // The recorded interval request serves as evidence of a flip: the list was still empty after
    // the foreground paint, so this entry comes from the background one.
    EXPECT_EQ(g_intervals, std::vector<int>({1})); // one flip
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
    DestroyWindow(helper);
}

TEST_F(GlWindowFrameForegroundTest, InactiveWaitReturnsOnceTheWindowIsInTheForeground) {
    HWND helper = ForegroundHelper();
    ASSERT_NE(GetForegroundWindow(), window->GetWindowHandle());
    g_bringBack = window->GetWindowHandle();
    // The timer has no callback, so its message reaches HelperProc only if this thread dispatches
    // messages. FlipFrame must therefore keep pumping them while it waits, or the window would
    // never come back to the front.
    SetTimer(helper, 1, 150, nullptr);
    const DWORD start = GetTickCount();
    window->FlipFrame(true, true);
    // The limit is below the timer's 150 ms because GetTickCount advances in coarse steps. It is
    // still far longer than a flip that did not wait.
    EXPECT_GE(GetTickCount() - start, 100u);
    EXPECT_EQ(GetForegroundWindow(), window->GetWindowHandle());
    // Without the wait, the flip returns at once in the background.
    SetForegroundWindow(helper);
    window->FlipFrame(false, true);
    EXPECT_EQ(GetForegroundWindow(), helper);
    DestroyWindow(helper);
}

TEST_F(GlWindowFrameForegroundTest, DeactivationGivesTheDesktopItsModeAndActivationTakesItBack) {
    const Mode desktop = CurrentMode();
    KRenderWindowGL *full = new KRenderWindowGL(false);
    ASSERT_TRUE(full->Create(800, 600, 32, false, "Activation"));
    HWND hwnd = full->GetWindowHandle();
    EXPECT_EQ(CurrentMode().width, 800u);
    // Sent directly, so the handler runs without a real change of application. The desktop's mode
    // returns and the window is minimised, but IsFullscreen must stay true: it describes how the
    // window was created, not the mode in force.
    SendMessageA(hwnd, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_EQ(CurrentMode().width, desktop.width);
    EXPECT_EQ(CurrentMode().height, desktop.height);
    EXPECT_TRUE(IsIconic(hwnd));
    EXPECT_TRUE(full->IsFullscreen());
    SendMessageA(hwnd, WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_EQ(CurrentMode().width, 800u);
    EXPECT_EQ(CurrentMode().height, 600u);
    // Deleted while its own 800 x 600 mode is active, so the check after it shows that destroying
    // the window also restores the desktop's mode.
    delete full;
    EXPECT_EQ(CurrentMode().width, desktop.width);
    Reactivate();

    // A windowed window is left alone.
    SendMessageA(window->GetWindowHandle(), WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_FALSE(IsIconic(window->GetWindowHandle()));
    EXPECT_EQ(CurrentMode().width, desktop.width);
}

// Top half red, bottom half blue.
void DrawHalves() {
    KGraphicGL brush;
    brush.DrawFilledRect(0, 0, 800, 300, 1, 0, 0, 1);
    brush.DrawFilledRect(0, 300, 800, 600, 0, 0, 1, 1);
}

// SaveScreen and the image loader number their formats separately, so a case holds both. The
// tolerance allows for the loss in JPEG compression; the other formats must match exactly.
struct SaveCase {
    int format;
    int kitFormat;
    const char *name;
    int tolerance;
};

TEST_F(GlWindowFrameForegroundTest, SaveScreenWritesTheWholeWindowUprightInEachFormat) {
    const SaveCase cases[] = {{0, K_IMAGE_BMP, "save.bmp", 0},
                              {1, K_IMAGE_JPG, "save.jpg", 8},
                              {2, K_IMAGE_TGA, "save.tga", 0},
                              {3, K_IMAGE_PNG, "save.png", 0}};
    for (const SaveCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A file left by an earlier run could be read back as if this save had written it.
        remove(c.name);
        ClearFrame();
        DrawHalves();
        // Blending leaves the frame's alpha below 1; the file is opaque all the same.
        KGraphicGL brush;
        brush.DrawFilledRect(0, 0, 10, 10, 1, 0, 0, 0.5f);
        EXPECT_TRUE(window->SaveScreen(c.name, c.format, 0, 0));
        const std::vector<uint8_t> bytes = ReadFileBytes(c.name);
        KImage image(bytes.data(), bytes.size(), c.kitFormat);
        ASSERT_EQ(image.GetWidth(), 800);
        ASSERT_EQ(image.GetHeight(), 600);
        const KImageColor top = image.GetPixelColor(400, 599, true); // rows from the bottom
        const KImageColor bottom = image.GetPixelColor(400, 0, true);
        EXPECT_TRUE(SameColour(Rgba{top.red, top.green, top.blue, top.alpha}, RgbOf(0xFF0000),
                               c.tolerance));
        EXPECT_TRUE(SameColour(Rgba{bottom.red, bottom.green, bottom.blue, bottom.alpha},
                               RgbOf(0x0000FF), c.tolerance));
        // Row 597 from the bottom is row 2 from the top, which puts this pixel inside the 10 x 10
        // square drawn at half alpha.
        EXPECT_EQ(image.GetPixelColor(2, 597, true).alpha, 255);
    }
}

TEST_F(GlWindowFrameForegroundTest, SaveScreenDrawsTheGrabBackTenPixelsOff) {
    remove("nothing.xyz");
    DrawHalves();
    // Format 7 matches no file type, yet the call returns true and still draws its grab back, so
    // true does not prove that a file exists.
    EXPECT_TRUE(window->SaveScreen("nothing.xyz", 7, 0, 0));
    EXPECT_TRUE(ReadFileBytes("nothing.xyz").empty());
    // The copy starts at (10, 10), so its pixel at (15, 305) comes from (5, 295), in the red half,
    // although the original there was blue. The one at (15, 315) comes from (5, 305), which is
    // blue.
    const Frame frame = Frame::Read();
    EXPECT_TRUE(SameColour(frame.At(5, 305), RgbOf(0x0000FF)));  // left of the copy
    EXPECT_TRUE(SameColour(frame.At(15, 305), RgbOf(0xFF0000))); // the copy's top half
    EXPECT_TRUE(SameColour(frame.At(15, 315), RgbOf(0x0000FF)));
}

TEST_F(GlWindowFrameForegroundTest, SaveScreenThumbnailShrinksTheWholeScreen) {
    remove("thumb.tga");
    DrawHalves();
    EXPECT_TRUE(window->SaveScreen("thumb.tga", 2, 200, 150));
    const std::vector<uint8_t> bytes = ReadFileBytes("thumb.tga");
    KImage image(bytes.data(), bytes.size(), K_IMAGE_TGA);
    ASSERT_EQ(image.GetWidth(), 200);
    ASSERT_EQ(image.GetHeight(), 150);
    const KImageColor top = image.GetPixelColor(100, 140, true);
    const KImageColor bottom = image.GetPixelColor(100, 10, true);
    EXPECT_EQ(top.red, 255);
    EXPECT_EQ(bottom.blue, 255);
    // The thumbnail stays in the bottom-left corner, under the grab at (10, 10).
    const Frame frame = Frame::Read();
    // At 150 rows high, the thumbnail fills rows 450 to 599 of the window. Row 460 was blue before
    // the save, so red there must be the thumbnail's upper half; x = 5 keeps clear of the grab,
    // which starts at 10.
    EXPECT_TRUE(SameColour(frame.At(5, 460), RgbOf(0xFF0000)));
    EXPECT_TRUE(SameColour(frame.At(5, 590), RgbOf(0x0000FF)));
}

// A thumbnail the imaging kit could not hold (past 16384 a side or 256 MB)
// is refused before anything is grabbed, drawn or allocated.
TEST_F(GlWindowFrameForegroundTest, SaveScreenRefusesAThumbnailPastTheKitsCaps) {
    const struct {
        // The third case passes both side limits and fails on size alone: at 4 bytes a pixel,
        // 16384 x 4096 is exactly 256 MB and one more row exceeds it. The last would overflow a
        // 32-bit product, so the check must not depend on one.
        int width, height;
    } cases[] = {{16385, 1}, {1, 16385}, {16384, 4097}, {0x7FFFFFFF, 0x7FFFFFFF}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        remove("huge.tga");
        DrawHalves();
        EXPECT_FALSE(window->SaveScreen("huge.tga", 2, c.width, c.height));
        EXPECT_TRUE(ReadFileBytes("huge.tga").empty());
        const Frame frame = Frame::Read();
        EXPECT_TRUE(SameColour(frame.At(15, 305), RgbOf(0x0000FF))); // no grab drawn back
    }
}

std::string ScreenshotPath(int number) {
    // Large enough for any int: 10 letters, up to 11 characters of number, 4 of extension and the
    // terminator make 26. The returned string holds its own copy of the path.
    char name[32];
    snprintf(name, sizeof name, "screenshot%d.tga", number);
    return KSystem::MakeAppPath(name);
}

// Takes the path made beforehand: the engine's path buffer is shared, and a
// release thread that made paths would overwrite the one a save is using.
bool ScreenshotSaved(const std::string &path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST_F(GlWindowFrameForegroundTest, ShiftPrintScreenSavesThePresentedFrameOnce) {
    InputLock lock;
    ASSERT_TRUE(focusSettled);
    // Numbers of its own, so that a test program running beside this one in
    // the same folder never writes the same file.
    g_glScreenshotCounter = 100;
    // The counter goes up before the file is named, so starting from 100 the save writes
    // screenshot101.tga and leaves the counter at 101.
    const int next = g_glScreenshotCounter + 1;
    // An old file would satisfy the release condition at once, and the keys could go up before the
    // flip had seen them.
    remove(ScreenshotPath(next).c_str());
    ClearFrame(0xFFFFFF);
    DrawHalves();
    window->SetBrightness(0.5f);
    ASSERT_TRUE(SendKey(VK_LSHIFT, false));
    ASSERT_TRUE(SendKey(VK_SNAPSHOT, false));
    // The keys go up once the file is there: the frame is saved first.
    const std::string path = ScreenshotPath(next);
    // FlipFrame waits for the keys to go up after saving, so another thread has to release them
    // while this one is inside the call. The condition refers to path, which is declared first and
    // so outlives the release object.
    KeyRelease release([&path] { return ScreenshotSaved(path); }, {VK_SNAPSHOT, VK_LSHIFT});
    window->FlipFrame(false, true);
    EXPECT_TRUE(release.Join());
    EXPECT_EQ(g_glScreenshotCounter, next);
    const std::vector<uint8_t> bytes = ReadFileBytes(ScreenshotPath(next));
    KImage image(bytes.data(), bytes.size(), K_IMAGE_TGA);
    ASSERT_EQ(image.GetWidth(), 800);
    ASSERT_EQ(image.GetHeight(), 600);
    // The frame as it was presented: darkened, top half red.
    const KImageColor top = image.GetPixelColor(400, 500, true);
    const KImageColor bottom = image.GetPixelColor(400, 100, true);
    EXPECT_NEAR(top.red, 128, 1);
    EXPECT_EQ(top.blue, 0);
    EXPECT_NEAR(bottom.blue, 128, 1);
    EXPECT_EQ(top.alpha, 255);
    // With the keys up, the next flip saves nothing.
    window->FlipFrame(false, true);
    EXPECT_EQ(g_glScreenshotCounter, next);
}

TEST_F(GlWindowFrameForegroundTest, ShiftF12SavesOncePerShiftPress) {
    InputLock lock;
    ASSERT_TRUE(focusSettled);
    g_glScreenshotCounter = 200;
    const int next = g_glScreenshotCounter + 1;
    remove(ScreenshotPath(next).c_str());
    remove(ScreenshotPath(next + 1).c_str());
    DrawHalves();
    // F12 goes down once and is held through both rounds, so the second save can only come from
    // the new press of Shift. The counter moves from 200 to 201 and then 202.
    ASSERT_TRUE(SendKey(VK_F12, false));
    for (int press = 0; press < 2; press++) {
        SCOPED_TRACE(press);
        ASSERT_TRUE(SendKey(VK_LSHIFT, false));
        // Only Shift is waited for: F12 stays down.
        const int number = next + press;
        const std::string path = ScreenshotPath(number);
        KeyRelease release([&path] { return ScreenshotSaved(path); }, {VK_LSHIFT});
        window->FlipFrame(false, true);
        EXPECT_TRUE(release.Join());
        EXPECT_EQ(g_glScreenshotCounter, number);
        EXPECT_FALSE(ReadFileBytes(ScreenshotPath(number)).empty());
    }
    // F12 is still down but Shift is up, so this flip must leave the counter at 202.
    window->FlipFrame(false, true);
    EXPECT_EQ(g_glScreenshotCounter, next + 1);
    EXPECT_TRUE(SendKey(VK_F12, true));
}

TEST_F(GlWindowFrameForegroundTest, SoftwareCursorIsDrawnAtThePointerBeforeThePresent) {
    g_rendererKind = K_RENDERER_GL;
    // Drops any cursor picture made earlier, so the one found after the flip was created during
    // this test with the OpenGL renderer selected.
    KUserInput::FreeSoftwareCursor();
    ClearFrame(0x404040);
    ASSERT_TRUE(MovePointerTo(window->GetWindowHandle(), 300, 200));
    window->SetSoftwareCursor(true);
    window->FlipFrame(false, true);
    ASSERT_NE(g_softwareCursor, nullptr);
    const Frame frame = Frame::Read();
    // The grey background differs from both cursor colours, so these four pixels tell the white
    // tip, the black inside, the white edge and the untouched frame apart.
    EXPECT_TRUE(SameColour(frame.At(300, 200), RgbOf(0xFFFFFF)));
    EXPECT_TRUE(SameColour(frame.At(301, 202), RgbOf(0x000000)));
    EXPECT_TRUE(SameColour(frame.At(303, 202), RgbOf(0xFFFFFF)));
    EXPECT_TRUE(SameColour(frame.At(305, 202), RgbOf(0x404040)));
    window->SetSoftwareCursor(false);
    // The cursor picture is held in a global and would otherwise remain for later tests.
    KUserInput::FreeSoftwareCursor();
}

} // namespace
