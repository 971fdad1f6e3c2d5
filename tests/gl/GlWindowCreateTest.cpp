// Creating OpenGL windows: styles, placement, display-mode switches and their
// restoration, the full-screen toggle, child windows, the accelerator probe
// and the display-mode enumeration. Each test makes its own window beside the
// suite's shared one and hands the context back afterwards.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "GlTestSupport.h"
#include "KUserInput.h"

namespace {

struct Mode {
    DWORD width, height, bits;
};

Mode CurrentMode() {
    DEVMODEA mode;
    memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    return Mode{mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel};
}

bool ModeListed(DWORD width, DWORD height, DWORD bits) {
    DEVMODEA mode;
    for (DWORD i = 0;; i++) {
        memset(&mode, 0, sizeof mode);
        mode.dmSize = sizeof mode;
        if (!EnumDisplaySettingsA(nullptr, i, &mode))
            return false;
        if (mode.dmPelsWidth == width && mode.dmPelsHeight == height && mode.dmBitsPerPel == bits) {
            return true;
        }
    }
}

class GlWindowCreateForegroundTest : public GlWindowTest {
protected:
    void SetUp() override {
        GlWindowTest::SetUp();
        desktop = CurrentMode();
    }
    void TearDown() override {
        delete own;
        own = nullptr;
        // Every window gives the desktop its mode back when it goes.
        const Mode now = CurrentMode();
        EXPECT_EQ(now.width, desktop.width);
        EXPECT_EQ(now.height, desktop.height);
        EXPECT_EQ(now.bits, desktop.bits);
        Reactivate();
        GlWindowTest::TearDown();
    }

    Mode desktop = {0, 0, 0};
    KRenderWindowGL *own = nullptr;
};

TEST_F(GlWindowCreateForegroundTest, WindowedCreateMakesACentredCaptionedWindowAndKeepsTheMode) {
    own = new KRenderWindowGL(false);
    own->SetQuitRequested(true);
    ASSERT_TRUE(own->Create(640, 480, -1, true, "Windowed"));
    HWND hwnd = own->GetWindowHandle();
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_FALSE(own->IsQuitRequested());
    EXPECT_FALSE(own->IsFullscreen());
    EXPECT_EQ(own->GetWidth(), 640);
    EXPECT_EQ(own->GetHeight(), 480);
    char className[64] = {};
    GetClassNameA(hwnd, className, sizeof className);
    EXPECT_STREQ(className, "Tarn windowTitle");
    char title[64] = {};
    GetWindowTextA(hwnd, title, sizeof title);
    EXPECT_STREQ(title, "Windowed");
    EXPECT_EQ(GetClassLongA(hwnd, GCL_STYLE) & CS_DBLCLKS, static_cast<DWORD>(CS_DBLCLKS));
    const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE),
              WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    RECT outer;
    GetWindowRect(hwnd, &outer);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    EXPECT_NEAR(outer.left, (screenWidth - (outer.right - outer.left)) / 2, 1);
    EXPECT_EQ(reinterpret_cast<KRenderWindowGL *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)), own);
    EXPECT_EQ(g_inputWindow, hwnd);
    EXPECT_EQ(KGraphicGL::GetScreenWidth(), 640);
    EXPECT_EQ(KGraphicGL::GetScreenHeight(), 480);
    const Mode now = CurrentMode();
    EXPECT_EQ(now.width, desktop.width);
    EXPECT_EQ(now.bits, desktop.bits);
    // The first frame was presented black and the view spans the window.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
}

TEST_F(GlWindowCreateForegroundTest, FullScreenCreateSwitchesTheModeUntilTheWindowIsDeleted) {
    own = new KRenderWindowGL(false);
    ASSERT_TRUE(own->Create(800, 600, 32, false, "Full screen"));
    EXPECT_TRUE(own->IsFullscreen());
    const Mode now = CurrentMode();
    EXPECT_EQ(now.width, 800u);
    EXPECT_EQ(now.height, 600u);
    EXPECT_EQ(now.bits, 32u);
    HWND hwnd = own->GetWindowHandle();
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) &
                  (WS_POPUP | WS_VISIBLE | WS_CAPTION),
              static_cast<DWORD>(WS_POPUP | WS_VISIBLE));
    RECT outer;
    GetWindowRect(hwnd, &outer);
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
    EXPECT_EQ(outer.right, 800);
    EXPECT_EQ(outer.bottom, 600);
    // TearDown checks that deleting the window gives the desktop its mode back.
}

// While set, windows of the class "Tarn windowTitle" on the thread that
// installed RefuseActivation are not activated.
std::atomic<bool> g_refuseActivation{false};

// Windows keeps a window made in the background from taking the foreground;
// Wine lets it. This hook refuses its activation the way Windows does.
LRESULT CALLBACK RefuseActivation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && g_refuseActivation) {
        char name[64] = {};
        GetClassNameA(reinterpret_cast<HWND>(wParam), name, sizeof name);
        if (strcmp(name, "Tarn windowTitle") == 0)
            return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A window of a thread of its own in the foreground, so that the window a
// test makes next starts in the background. Once the first window of the
// given title is made and holds its object (its window procedure then
// handles activation), the thread lets it be activated and brings it
// forward.
class ForegroundElsewhere {
public:
    explicit ForegroundElsewhere(const char *title) : title_(title) {
        ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([this] { Run(); });
        WaitForSingleObject(ready_, 10000);
    }
    ~ForegroundElsewhere() {
        done_ = true;
        thread_.join();
        CloseHandle(ready_);
    }
    HWND Window() const { return window_; }
    bool BroughtForward() const { return broughtForward_; }

private:
    void Run() {
        window_ = CreateWindowExA(0, "STATIC", "elsewhere", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100,
                                  nullptr, nullptr, nullptr, nullptr);
        SetForegroundWindow(window_);
        const DWORD start = GetTickCount();
        // Each wait is bounded: two seconds to become the foreground window,
        // ten more for the awaited window.
        while (GetForegroundWindow() != window_ && GetTickCount() - start < 2000)
            PumpAWhile();
        SetEvent(ready_);
        while (!done_ && !broughtForward_ && GetTickCount() - start < 12000) {
            HWND awaited = FindWindowA("Tarn windowTitle", title_);
            if (awaited != nullptr && GetWindowLongPtrA(awaited, GWLP_USERDATA) != 0) {
                g_refuseActivation = false;
                SetForegroundWindow(awaited);
                broughtForward_ = true;
            }
            PumpAWhile();
        }
        while (!done_)
            PumpAWhile();
        DestroyWindow(window_);
    }
    static void PumpAWhile() {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }

    const char *title_;
    HANDLE ready_ = nullptr;
    HWND window_ = nullptr;
    std::atomic<bool> broughtForward_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

TEST_F(GlWindowCreateForegroundTest, AFirstActivationAfterTheSwitchKeepsTheDesktopsModeToRestore) {
    HHOOK hook = SetWindowsHookExA(WH_CBT, RefuseActivation, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    g_refuseActivation = true;
    {
        ForegroundElsewhere elsewhere("Made in the background");
        ASSERT_EQ(GetForegroundWindow(), elsewhere.Window());
        own = new KRenderWindowGL(false);
        // Create switches the mode, then its first frame waits until the
        // window is brought forward: that activation comes after the switch.
        ASSERT_TRUE(own->Create(800, 600, 32, false, "Made in the background"));
        EXPECT_TRUE(elsewhere.BroughtForward());
        EXPECT_EQ(GetForegroundWindow(), own->GetWindowHandle());
        EXPECT_EQ(CurrentMode().width, 800u);
        delete own;
        own = nullptr;
    }
    g_refuseActivation = false;
    UnhookWindowsHookEx(hook);
    const Mode now = CurrentMode();
    EXPECT_EQ(now.width, desktop.width);
    EXPECT_EQ(now.height, desktop.height);
    // Whatever happened, the next tests start on the desktop's own mode.
    ChangeDisplaySettingsA(nullptr, 0);
}

TEST_F(GlWindowCreateForegroundTest, WindowedDepthChangesOnlyTheDesktopsDepth) {
    own = new KRenderWindowGL(false);
    ASSERT_TRUE(own->Create(320, 240, 16, true, "Sixteen bits"));
    const Mode now = CurrentMode();
    EXPECT_EQ(now.width, desktop.width);
    EXPECT_EQ(now.height, desktop.height);
    // Wine refuses a request that names the depth alone (both the one with
    // the frequency and the one without); a refusal leaves the desktop as it
    // was and Create goes on.
    EXPECT_TRUE(now.bits == 16u || now.bits == desktop.bits) << now.bits;
}

TEST_F(GlWindowCreateForegroundTest, FullScreenWithDepthZeroAsksForSixteenBits) {
    own = new KRenderWindowGL(false);
    ASSERT_TRUE(own->Create(800, 600, 0, false, "Depth zero"));
    const Mode now = CurrentMode();
    EXPECT_EQ(now.width, 800u);
    if (ModeListed(800, 600, 16)) {
        EXPECT_EQ(now.bits, 16u);
    }
}

TEST_F(GlWindowCreateForegroundTest, FullScreenToggleRoundTrip) {
    own = new KRenderWindowGL(false);
    ASSERT_TRUE(own->Create(640, 480, -1, true, "Toggle"));
    HWND hwnd = own->GetWindowHandle();
    EXPECT_FALSE(own->SetFullscreen(false)); // already windowed: nothing happens

    EXPECT_TRUE(own->SetFullscreen(true));
    EXPECT_TRUE(own->IsFullscreen());
    EXPECT_TRUE(own->SetFullscreen(true));
    Mode now = CurrentMode();
    EXPECT_EQ(now.width, 640u);
    EXPECT_EQ(now.height, 480u);
    EXPECT_EQ(GetWindowLongA(hwnd, GWL_STYLE) & WS_CAPTION, 0);

    EXPECT_FALSE(own->SetFullscreen(false));
    EXPECT_FALSE(own->IsFullscreen());
    now = CurrentMode();
    EXPECT_EQ(now.width, desktop.width);
    EXPECT_EQ(now.height, desktop.height);
    EXPECT_EQ(GetWindowLongA(hwnd, GWL_STYLE) & WS_CAPTION, WS_CAPTION);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    RECT outer;
    GetWindowRect(hwnd, &outer);
    EXPECT_NEAR(outer.left, (GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2, 1);
}

TEST_F(GlWindowCreateForegroundTest, WindowThatNeverSwitchedChangesNoModeWhenDeleted) {
    // The suite's window is full of life meanwhile: deleting another window
    // object must not take its context away either.
    KRenderWindowGL *never = new KRenderWindowGL(true);
    delete never;
    EXPECT_EQ(wglGetCurrentContext(), windowContext);
    own = new KRenderWindowGL(false);
    ASSERT_TRUE(own->Create(200, 100, -1, true, "Plain"));
    // TearDown checks the mode after the delete.
}

TEST_F(GlWindowCreateForegroundTest, DepthBufferRequestStillGivesAWorkingContext) {
    own = new KRenderWindowGL(true);
    ASSERT_TRUE(own->Create(200, 100, -1, true, "Depth"));
    PIXELFORMATDESCRIPTOR pfd;
    HDC dc = wglGetCurrentDC();
    DescribePixelFormat(dc, GetPixelFormat(dc), sizeof pfd, &pfd);
    EXPECT_TRUE(pfd.dwFlags & PFD_SUPPORT_OPENGL);
    EXPECT_TRUE(pfd.dwFlags & PFD_DOUBLEBUFFER);
}

TEST_F(GlWindowCreateForegroundTest, ChildWindowFillsItsParentAndCreateReturns) {
    HWND parent = CreateWindowExA(0, "STATIC", "parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50,
                                  400, 300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    SetForegroundWindow(parent);
    RECT parentClient;
    GetClientRect(parent, &parentClient);
    own = new KRenderWindowGL(false);
    own->SetParentWindow(parent);
    // A window made with a parent is never the foreground window itself:
    // Create's first frame waits for its top-level owner instead of forever.
    ASSERT_TRUE(own->Create(100, 100, -1, true, "Child"));
    HWND child = own->GetWindowHandle();
    EXPECT_EQ(GetParent(child), parent);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE)) &
                  (WS_POPUP | WS_CHILD | WS_VISIBLE),
              static_cast<DWORD>(WS_POPUP | WS_CHILD | WS_VISIBLE));
    RECT client;
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, parentClient.right);
    EXPECT_EQ(client.bottom, parentClient.bottom);
    delete own;
    own = nullptr;
    DestroyWindow(parent);
    SetForegroundWindow(window->GetWindowHandle());
}

TEST_F(GlWindowCreateForegroundTest, FailedWindowCreationReturnsFalseAndDeletesSafely) {
    own = new KRenderWindowGL(false);
    own->SetParentWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFF0000)));
    EXPECT_FALSE(own->Create(100, 100, -1, true, "No parent"));
    EXPECT_EQ(own->GetWindowHandle(), nullptr);
    own->FlipFrame(true, true); // no window: no wait
    own->SetView(0, 0, 0, 1, true);
    EXPECT_FALSE(own->SaveScreen("never.tga", 2, 0, 0));
    EXPECT_FALSE(own->IsVisible());
    EXPECT_EQ(ReadFileBytes("never.tga").size(), 0u);
}

TEST_F(GlWindowCreateForegroundTest, AcceleratorTestOnACreatedWindowMakesNoProbe) {
    const char *vendor = reinterpret_cast<const char *>(glGetString(GL_VENDOR));
    ASSERT_NE(vendor, nullptr);
    const bool software = strstr(vendor, "Microsoft Corporation") != nullptr;
    HWND input = g_inputWindow;
    window->SetQuitRequested(true);
    EXPECT_EQ(window->IsHardwareAccelerated(), !software);
    EXPECT_FALSE(window->IsQuitRequested());
    EXPECT_EQ(g_inputWindow, input);
    EXPECT_EQ(wglGetCurrentContext(), windowContext);
}

TEST_F(GlWindowCreateForegroundTest, AcceleratorTestBeforeCreateProbesWithAHiddenWindow) {
    own = new KRenderWindowGL(false);
    own->SetQuitRequested(true);
    EXPECT_TRUE(own->IsHardwareAccelerated()); // llvmpipe is not GDI's renderer
    EXPECT_FALSE(own->IsQuitRequested());
    // The probe's window is gone again; it was the last input window.
    EXPECT_NE(g_inputWindow, window->GetWindowHandle());
    EXPECT_FALSE(IsWindow(g_inputWindow));
    EXPECT_EQ(KGraphicGL::GetScreenWidth(), 256);
    Reactivate();
    KUserInput::Init(window->GetWindowHandle());
}

int g_modesSeen = 0;
KDisplayMode g_firstMode;

bool StopAtOnce(KDisplayMode *mode) {
    if (g_modesSeen++ == 0)
        g_firstMode = *mode;
    return false;
}

bool CountAll(KDisplayMode *) {
    g_modesSeen++;
    return true;
}

TEST_F(GlWindowCreateForegroundTest, DisplayModeEnumeration) {
    DEVMODEA first;
    memset(&first, 0, sizeof first);
    first.dmSize = sizeof first;
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 0, &first));
    int listed = 0;
    DEVMODEA any;
    for (;; listed++) {
        memset(&any, 0, sizeof any);
        any.dmSize = sizeof any;
        if (!EnumDisplaySettingsA(nullptr, listed, &any))
            break;
    }

    g_modesSeen = 0;
    window->ForEachDisplayMode(StopAtOnce);
    EXPECT_EQ(g_modesSeen, 1);
    EXPECT_EQ(g_firstMode.width, static_cast<int32_t>(first.dmPelsWidth));
    EXPECT_EQ(g_firstMode.height, static_cast<int32_t>(first.dmPelsHeight));
    EXPECT_EQ(g_firstMode.bitsPerPixel, static_cast<int32_t>(first.dmBitsPerPel));
    EXPECT_EQ(g_firstMode.frequency, static_cast<int32_t>(first.dmDisplayFrequency));

    g_modesSeen = 0;
    KRenderWindowGL notCreated(false); // needs no Create
    notCreated.ForEachDisplayMode(CountAll);
    EXPECT_EQ(g_modesSeen, listed);
    notCreated.ForEachDisplayMode(nullptr);
}

TEST_F(GlWindowCreateForegroundTest, ClipRectSetsTheScissorBoxInOpenGLRows) {
    window->SetClipRect(10, 20, 110, 220);
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 10);
    EXPECT_EQ(box[1], 380);
    EXPECT_EQ(box[2], 100);
    EXPECT_EQ(box[3], 200);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // Clearing reaches only the clip rectangle.
    window->SetClearColor(1, 0, 0, 1);
    window->SetView(0, 0, 0, 1, true);
    const Frame frame = Frame::Read();
    EXPECT_TRUE(SameColour(frame.At(10, 20), RgbOf(0xFF0000)));
    EXPECT_TRUE(SameColour(frame.At(109, 219), RgbOf(0xFF0000)));
    EXPECT_TRUE(SameColour(frame.At(9, 20), RgbOf(0)));
    EXPECT_TRUE(SameColour(frame.At(110, 100), RgbOf(0)));
    EXPECT_TRUE(SameColour(frame.At(50, 220), RgbOf(0)));
    window->SetClipRect(0, 0, 800, 600);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[1], 0);
    EXPECT_EQ(box[3], 600);
    glDisable(GL_SCISSOR_TEST);
}

} // namespace
