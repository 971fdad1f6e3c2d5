// The Direct3D window against Wine's real DirectDraw 7 and Direct3D 7: what
// it draws is read back from its back buffer (locked) or from the files its
// screen save writes; messages go through its real window procedure.
#include "KRenderWindowD3D.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "D3DTestPictures.h"
#include "KClock.h"
#include "KGraphicD3D.h"
#include "KImage.h"
#include "KSystem.h"
#include "KUserInput.h"

#include "../engine/TestInput.h"

namespace {

// The back buffer's pixels as 0xRRGGBB, rows from the top.
struct Frame {
    // These stay 0, with no pixels, when the buffer could not be read.
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // There is no bounds check, so a caller must know the size first. In a 64 x 48 frame At(63,
    // 47) reads index 47 * 64 + 63 = 3071, the last pixel.
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Copies the surface out while it is locked, so the result stays valid after later drawing, a flip
// or a rebuild of the device. A missing surface or a refused lock, as on a lost surface, gives an
// empty frame.
Frame ReadBackBuffer() {
    Frame frame;
    IDirectDrawSurface7 *surface = KGraphicD3D::backBuffer;
    if (!surface)
        return frame;
    DDSURFACEDESC2 desc = {};
    // DirectDraw tells the version of the structure by its size, so this has to be set before
    // Lock.
    desc.dwSize = sizeof(desc);
    // DDLOCK_WAIT makes Lock wait for drawing still under way instead of failing at once because
    // the surface is busy.
    if (FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) {
        return frame;
    }
    frame.width = desc.dwWidth;
    frame.height = desc.dwHeight;
    frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
    // Any other depth is read below as 16 bits in 5-6-5.
    const bool is32 = desc.ddpfPixelFormat.dwRGBBitCount == 32;
    for (int y = 0; y < frame.height; y++) {
        // The pitch counts bytes and can be more than the width times the pixel size, so the row
        // is found with a byte pointer before it is cast to pixels.
        const uint8_t *row = static_cast<const uint8_t *>(desc.lpSurface) + y * desc.lPitch;
        for (int x = 0; x < frame.width; x++) {
            uint32_t value;
            if (is32) {
                // The top byte is dropped, as it holds no colour and would upset exact
                // comparisons.
                value = reinterpret_cast<const uint32_t *>(row)[x] & 0xFFFFFF;
            } else {
                // 5-6-5, widened to 8 bits a channel.
                const uint32_t p = reinterpret_cast<const uint16_t *>(row)[x];
                // Full channels widen to full ones: 0xF800 gives 31 * 255 / 31 = 255 of red, so
                // 0xFF0000. Values between round down: a green of 32 gives 129.
                value = (((p >> 11) & 31) * 255 / 31) << 16 | (((p >> 5) & 63) * 255 / 63) << 8 |
                        (p & 31) * 255 / 31;
            }
            frame.pixels[static_cast<size_t>(y) * frame.width + x] = value;
        }
    }
    // The surface cannot be drawn to while it is locked, so the lock ends before the frame is
    // handed back.
    surface->Unlock(nullptr);
    return frame;
}

// Copies the whole buffer for one pixel. The answer for a place outside the frame, or for an empty
// frame, has a top byte that is not zero, so it can equal no pixel read above. Negative
// coordinates are not caught.
uint32_t BackBufferPixel(int x, int y) {
    const Frame frame = ReadBackBuffer();
    if (x >= frame.width || y >= frame.height)
        return 0xDEADBEEF;
    return frame.At(x, y);
}

// The smallest rectangle holding every pixel of that exact colour; empty
// (right < left) when there is none.
struct Box {
    // The edges start the wrong way round, so the first pixel found replaces all four through min
    // and max, and a box left untouched counts as empty.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool Empty() const { return right < left; }
    // The edges are inclusive, hence the 1 added: columns 180 to 199 have their centre at (180 +
    // 199 + 1) / 2 = 190.
    double CentreX() const { return (left + right + 1) / 2.0; }
    double CentreY() const { return (top + bottom + 1) / 2.0; }
    // Means something only for a box that is not empty; an untouched one gives a large negative
    // number.
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// The match is exact, so blended edge pixels are left out, and separate patches of one colour end
// up in a single box.
Box FindColour(const Frame &frame, uint32_t colour) {
    Box box;
    for (int y = 0; y < frame.height; y++) {
        for (int x = 0; x < frame.width; x++) {
            if (frame.At(x, y) != colour)
                continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// A picture of one opaque colour (0xRRGGBB), made from pixels.
KGraphicD3D *SolidPicture(uint32_t colour, int width, int height) {
    // Red and blue change places: 0xFF0000 becomes 0xFF0000FF, which lies in memory as the bytes
    // red, green, blue, alpha.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height,
                                 0xFF000000 | (colour & 0xFF) << 16 | (colour & 0xFF00) |
                                     (colour >> 16 & 0xFF));
    // The caller owns the picture; tests pass it to Keep. A failed MakeFromPixels is recorded as a
    // test failure, but the picture is still returned.
    KGraphicD3D *picture = new KGraphicD3D();
    EXPECT_TRUE(picture->MakeFromPixels(pixels.data(), width, height, true));
    return picture;
}

// Empties the queue at least once, even for 0 milliseconds, and goes on until the time is up. It
// takes the messages of every window of this thread, and a WM_QUIT among them is swallowed.
void PumpMessages(int milliseconds) {
    // The loop looks at the sign of the difference to the present tick, so the wait stays right
    // when the tick count wraps round to 0.
    const DWORD end = GetTickCount() + milliseconds;
    do {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(5);
    } while (static_cast<LONG>(end - GetTickCount()) > 0);
}

// A quit message belongs to the thread and not to a window, so it outlives the window that caused
// it. The filter leaves other posted messages in the queue.
void DropQueuedQuit() {
    MSG message;
    while (PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

// Reads the mode in force at the moment of the call, so two calls can show whether something
// changed it.
int DesktopDepth() {
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    return mode.dmBitsPerPel;
}

// The buffer starts as an empty string, which is what comes back when the name cannot be read.
std::string ClassOf(HWND window) {
    char name[256] = "";
    GetClassNameA(window, name, sizeof(name));
    return name;
}

// A folder of that name counts as well.
bool FileExists(const std::string &path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Owns the one window and the pictures of a test. The device and the back buffer are static
// members of KGraphicD3D, so the helpers above reach them without being given the window.
class D3DWindowTest : public testing::Test {
protected:
    void SetUp() override {
        KSystem::InitPaths();
        // The screensaver's own offsets: positions as computed.
        KGraphicD3D::SetTexelOffsets(0, 0, 0, 0);
    }
    void TearDown() override {
        // The pictures go first, while the window whose Create set up the shared device still
        // exists.
        for (KGraphicD3D *picture : pictures)
            delete picture;
        // Deleting null does nothing, so a test may delete the window itself as long as it sets
        // the pointer to null.
        delete window;
        window = nullptr;
        // The window puts no mode back itself; later tests start from the desktop's.
        ChangeDisplaySettingsA(nullptr, 0);
        // Comes after the window is gone, so that a quit posted by this test or during the
        // teardown does not reach the next one.
        DropQueuedQuit();
    }
    // The result is kept in created because an ASSERT in here would leave this helper and not the
    // test; tests assert on it themselves. Call it once in a test, as a second call would lose the
    // first window.
    KRenderWindowD3D *Make(bool depth, int w, int h, int bpp, bool windowed) {
        window = new KRenderWindowD3D(depth);
        created = window->Create(w, h, bpp, windowed, "D3D window test");
        return window;
    }
    // Takes ownership until TearDown and returns the same pointer, so it can wrap the call that
    // makes the picture.
    KGraphicD3D *Keep(KGraphicD3D *picture) {
        pictures.push_back(picture);
        return picture;
    }

    KRenderWindowD3D *window = nullptr;
    bool created = false;
    std::vector<KGraphicD3D *> pictures;
};

// ---------------------------------------------------------------- creation

TEST_F(D3DWindowTest, WindowedCreateMakesAWindowOfTheClassCentredOnTheDesktop) {
    Make(false, 320, 240, -1, true);
    ASSERT_TRUE(created);
    HWND handle = window->GetWindowHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(ClassOf(handle), kD3DWindowClassName);
    const std::string name = kD3DWindowClassName;
    EXPECT_NE(name.find(".example"), std::string::npos);
    // The ending is 20 characters long, counting its two leading spaces and the full stop. A name
    // shorter than that would make substr throw.
    EXPECT_EQ(name.substr(name.size() - 20), "  Tarn Game Library.");
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(window->GetWidth(), 320);
    EXPECT_EQ(window->GetHeight(), 240);

    // A client rectangle starts at 0, 0, so its right and bottom are its size. The size asked for
    // is that of the client area; caption and frame come on top of it.
    RECT client;
    GetClientRect(handle, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);
    RECT outer;
    GetWindowRect(handle, &outer);
    // Centring goes by the outer size. On a desktop 1024 wide, an outer width of 330 puts the left
    // edge at (1024 - 330) / 2 = 347.
    EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2);
    EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)) / 2);
    EXPECT_TRUE(GetWindowLongA(handle, GWL_STYLE) & WS_CAPTION);

    // Create has filled in the static members that the pictures and the helpers above work with.
    EXPECT_NE(KGraphicD3D::device, nullptr);
    EXPECT_NE(KGraphicD3D::directDraw, nullptr);
    EXPECT_EQ(KGraphicD3D::screenWidth, 320);
    EXPECT_EQ(KGraphicD3D::screenHeight, 240);
    EXPECT_EQ(g_inputWindow, handle);
}

TEST_F(D3DWindowTest, TheScreensaversFullScreenCallTakesTheDisplayTo800x600x32) {
    window = new KRenderWindowD3D(false);
    ASSERT_TRUE(window->Create(800, 600, 32, false, "Ambergate."));
    HWND handle = window->GetWindowHandle();
    // The system metrics follow the display mode, so they show that the mode itself has changed
    // and not just the window's size.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    EXPECT_TRUE(GetWindowLongA(handle, GWL_STYLE) & WS_POPUP);
    RECT outer;
    GetWindowRect(handle, &outer);
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
    char title[64] = "";
    GetWindowTextA(handle, title, sizeof(title));
    EXPECT_STREQ(title, "Ambergate.");
    // Finds top-level windows only, by class and title together.
    EXPECT_NE(FindWindowA(kD3DWindowClassName, "Ambergate."), nullptr);

    // The flip chain's back buffer is the render target, 800 x 600 x 32.
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(KGraphicD3D::backBuffer->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, 800u);
    EXPECT_EQ(desc.dwHeight, 600u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 32u);
    EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_BACKBUFFER);

    window->SetClearColor(0, 1, 0, 1);
    window->SetView(0, 0, 0, 1, true);
    // Read before the flip: in full screen the flip exchanges the surfaces, and the back buffer
    // need not hold this frame afterwards.
    EXPECT_EQ(BackBufferPixel(400, 300), 0x00FF00u);
    window->FlipFrame(false, true);
    EXPECT_FALSE(window->IsQuitRequested());
}

// Two roads to a full-screen window: Create itself, or a windowed one
// switched over.
struct FullScreenRoad {
    // Becomes part of the test's name as well as of its failure messages.
    const char *name;
    bool throughSetFullscreen;
};

class D3DFullScreenPointerTest : public D3DWindowTest,
                                 public testing::WithParamInterface<FullScreenRoad> {};

// Places the pointer before there is a window, enters full screen by either road, and then checks
// that client and screen coordinates agree, at once, over half a second of frames and after a real
// move.
TEST_P(D3DFullScreenPointerTest, TheClientAreaIsTheNewScreenAndThePointerReadsTrueFromTheStart) {
    InputLock lock;
    // The window is made centred on the larger desktop (at 112, 84), then
    // the mode changes under it.
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    // A window left at 112, 84 would report the pointer at 400 - 112 = 288, 300 - 84 = 216 instead
    // of 400, 300. Another desktop size would give other numbers, so the test stops here.
    ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    // Over the centred window and inside the new screen.
    ASSERT_TRUE(MovePointerTo(400, 300));

    window = new KRenderWindowD3D(false);
    // Both roads ask for the same size and depth, so the checks below hold for either.
    if (GetParam().throughSetFullscreen) {
        ASSERT_TRUE(window->Create(800, 600, 32, true, "windowed first"));
        ASSERT_TRUE(window->SetFullscreen(true));
    } else {
        ASSERT_TRUE(window->Create(800, 600, 32, false, "Ambergate."));
    }
    HWND handle = window->GetWindowHandle();
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    RECT client;
    GetClientRect(handle, &client);
    // Turning both corners of the client area into screen coordinates checks its place and its
    // size together, and would show a border that was left on.
    POINT topLeft = {0, 0};
    POINT bottomRight = {client.right, client.bottom};
    ClientToScreen(handle, &topLeft);
    ClientToScreen(handle, &bottomRight);
    EXPECT_EQ(topLeft.x, 0);
    EXPECT_EQ(topLeft.y, 0);
    EXPECT_EQ(bottomRight.x, 800);
    EXPECT_EQ(bottomRight.y, 600);

    // The first frames, with every queued message handled: the pointer,
    // which has not moved, is never seen anywhere else (the saver ends on a
    // jump of more than a few pixels).
    const DWORD end = GetTickCount() + 500;
    // Counted for the failure message, to tell how long after the start the pointer was misread.
    int frame = 0;
    do {
        window->FlipFrame(false, true);
        PumpMessages(10);
        const int x = KUserInput::GetMouseX();
        const int y = KUserInput::GetMouseY();
        ASSERT_TRUE(x == 400 && y == 300)
            << GetParam().name << ": frame " << frame << " sees the pointer at " << x << ", " << y;
        frame++;
    } while (static_cast<LONG>(end - GetTickCount()) > 0);

    // A real move reads the same in client and screen coordinates.
    ASSERT_TRUE(MovePointerTo(250, 150));
    // The messages of the move need time to arrive and be handled before the position is read.
    PumpMessages(50);
    POINT screen;
    GetCursorPos(&screen);
    EXPECT_EQ(screen.x, 250);
    EXPECT_EQ(screen.y, 150);
    EXPECT_EQ(KUserInput::GetMouseX(), 250) << GetParam().name;
    EXPECT_EQ(KUserInput::GetMouseY(), 150) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Roads, D3DFullScreenPointerTest,
                         testing::Values(FullScreenRoad{"Create", false},
                                         FullScreenRoad{"SetFullscreen", true}),
                         [](const testing::TestParamInfo<FullScreenRoad> &info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // name of a road must have no spaces.
                             return std::string(info.param.name);
                         });

TEST_F(D3DWindowTest, ARefusedDesktopDepthChangeLeavesTheDepthAndCreateGoesOn) {
    // Wine refuses a request that names the depth alone; the window carries on.
    const int depth = DesktopDepth();
    // The depth is compared with the one read before, not with a fixed number, so the test does
    // not depend on the desktop it runs on.
    Make(false, 320, 240, 16, true);
    EXPECT_TRUE(created);
    EXPECT_EQ(DesktopDepth(), depth);
}

// The style a window of the class is created with.
DWORD g_createdStyle;
// The system calls this while the window is being made, with the parameters given to
// CreateWindowEx. The style is therefore the one asked for, before a later ShowWindow can add
// WS_VISIBLE.
LRESULT CALLBACK RecordCreatedStyle(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const CBT_CREATEWNDA *create = reinterpret_cast<CBT_CREATEWNDA *>(lParam);
        // The class may be given as an atom instead of a string. This check has to come first,
        // because reading an atom as a pointer to text would crash.
        if (!IS_INTRESOURCE(create->lpcs->lpszClass) &&
            std::string(create->lpcs->lpszClass) == kD3DWindowClassName) {
            g_createdStyle = create->lpcs->style;
        }
    }
    // The result decides whether the window may be made: a value other than 0 would refuse it.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(D3DWindowTest, SetVisibleFalseBeforeCreateLeavesOutTheStyleButCreateShowsTheWindow) {
    // A value with all bits set stands for a hook that was not called. It is checked first below,
    // as it would pass the caption check by itself.
    g_createdStyle = 0xFFFFFFFF;
    // Limited to this thread, which is why the hook needs no module handle.
    HHOOK hook = SetWindowsHookExA(WH_CBT, RecordCreatedStyle, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    window = new KRenderWindowD3D(false);
    window->SetVisible(false);
    EXPECT_FALSE(window->IsVisible());
    EXPECT_TRUE(window->Create(320, 240, -1, true, "hidden at first"));
    // Removed before the next ASSERT, which could leave the test with the hook still in place.
    UnhookWindowsHookEx(hook);

    ASSERT_NE(g_createdStyle, 0xFFFFFFFFu);
    EXPECT_FALSE(g_createdStyle & WS_VISIBLE);
    EXPECT_TRUE(g_createdStyle & WS_CAPTION);
    EXPECT_TRUE(window->IsVisible());
    // Once the window exists, the same call takes effect at once, and IsVisible follows it both
    // ways.
    window->SetVisible(false);
    EXPECT_FALSE(window->IsVisible());
    window->SetVisible(true);
    EXPECT_TRUE(window->IsVisible());
}

TEST_F(D3DWindowTest, WithAParentTheWindowBelongsToItWithTheGivenSizeAtTheOrigin) {
    // STATIC is a class of the system, so the parent needs no class registered by the test.
    HWND parent = CreateWindowExA(0, "STATIC", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    window = new KRenderWindowD3D(false);
    // Has to come before Create, as the parent is given to a window when it is made.
    window->SetParentWindow(parent);
    EXPECT_TRUE(window->Create(200, 150, -1, true, "child"));
    HWND child = window->GetWindowHandle();
    ASSERT_NE(child, nullptr);
    // WS_POPUP with WS_CHILD: the platform makes it a window owned by the
    // parent rather than one inside it.
    EXPECT_TRUE(GetAncestor(child, GA_PARENT) == parent || GetWindow(child, GW_OWNER) == parent);
    EXPECT_EQ(ClassOf(child), kD3DWindowClassName);
    EXPECT_EQ(GetWindowLongA(child, GWL_STYLE) & (WS_POPUP | WS_CHILD), WS_POPUP | WS_CHILD);
    RECT outer;
    GetWindowRect(child, &outer);
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
    // The size passed, not adjusted for a frame.
    EXPECT_EQ(outer.right - outer.left, 200);
    EXPECT_EQ(outer.bottom - outer.top, 150);
    // The child goes before its parent: destroying the parent would destroy the child as well and
    // leave the object with a dead handle. The pointer is set to null so that TearDown does not
    // delete it again.
    delete window;
    window = nullptr;
    DestroyWindow(parent);
}

TEST_F(D3DWindowTest, ASecondWindowReusesTheRegisteredClass) {
    Make(false, 160, 120, -1, true);
    ASSERT_TRUE(created);
    // A local, so it is destroyed at the end of the test body, before TearDown deletes the first
    // window.
    KRenderWindowD3D second(false);
    EXPECT_TRUE(second.Create(160, 120, -1, true, "second"));
    // Equal atoms mean that both windows come from one registration of the class.
    EXPECT_EQ(GetClassLongA(second.GetWindowHandle(), GCW_ATOM),
              GetClassLongA(window->GetWindowHandle(), GCW_ATOM));
}

// There is neither a handle nor a device yet, so these calls must return without touching them.
// The last two answer true even now, so their result does not show that Create has succeeded.
TEST_F(D3DWindowTest, CallsBeforeCreateDoNothing) {
    window = new KRenderWindowD3D(true);
    EXPECT_EQ(window->GetWindowHandle(), nullptr);
    window->SetView(0, 0, 0, 1, true);
    window->SetClipRect(0, 0, 10, 10);
    window->FlipFrame(true, true);
    window->ProcessEvents();
    window->SetTitle("none");
    window->RestoreWindow();
    window->MinimizeWindow();
    EXPECT_FALSE(window->SaveScreen("never.bmp", 0, 0, 0));
    EXPECT_FALSE(FileExists("never.bmp"));
    EXPECT_FALSE(window->HasFocus());
    EXPECT_FALSE(window->IsVisible());
    EXPECT_TRUE(window->ApplyTextureRectangle());
    EXPECT_TRUE(window->IsHardwareAccelerated());
}

// ---------------------------------------------------------------- drawing

struct ClearCase {
    // Channels run from 0 to 1. The cases use the two ends only, which come out exact at 16 bits a
    // pixel as well as at 32.
    float r, g, b;
    uint32_t pixel;
};

class D3DClearColourTest : public D3DWindowTest, public testing::WithParamInterface<ClearCase> {};

TEST_P(D3DClearColourTest, SetViewWithClearingFillsTheBackBuffer) {
    Make(false, 64, 48, -1, true);
    ASSERT_TRUE(created);
    window->SetClearColor(GetParam().r, GetParam().g, GetParam().b, 1);
    window->SetView(0, 0, 0, 1, true);
    const Frame frame = ReadBackBuffer();
    // Stops the test when the buffer could not be read, as At would then index an empty vector.
    ASSERT_EQ(frame.width, 64);
    EXPECT_EQ(frame.At(0, 0), GetParam().pixel);
    // Opposite corners show that the clearing reaches over the whole buffer.
    EXPECT_EQ(frame.At(63, 47), GetParam().pixel);
    // Without clearing nothing changes.
    window->SetClearColor(0.5f, 0.5f, 0.5f, 1);
    // With the last argument false the view is set but the new grey is not drawn, so the old
    // colour must still be there.
    window->SetView(0, 0, 0, 1, false);
    EXPECT_EQ(BackBufferPixel(32, 24), GetParam().pixel);
}

INSTANTIATE_TEST_SUITE_P(Colours, D3DClearColourTest,
                         testing::Values(ClearCase{1, 0, 0, 0xFF0000}, ClearCase{0, 0, 0, 0},
                                         ClearCase{0, 1, 1, 0x00FFFF},
                                         ClearCase{1, 1, 1, 0xFFFFFF}));

struct ViewCase {
    const char *name;
    // Offsets are in pixels, with a positive offsetY going up; the angle is in degrees,
    // counter-clockwise on the screen; a zoom of 1 keeps the size.
    float offsetX, offsetY, angle, zoom;
    // Where the square's centre goes relative to the window centre, given
    // its place (dx, dy) relative to the centre with the view reset.
    double (*x)(double dx, double dy);
    double (*y)(double dx, double dy);
    // The edge expected on the screen, 20 times the zoom. The turns are by 90 degrees, so the
    // edges stay upright and a Box measures the true size.
    int side;
};

// Take a square 30 right of the centre and 20 above it: dx = 30, dy = -20. The quarter turn puts
// it at -20, -30, so 20 left and 30 above. Turned, zoomed by 2 and then offset by 10 it goes to 2
// * -20 + 10 = -30, -60.
const ViewCase kViewCases[] = {
    {"reset", 0, 0, 0, 1, [](double dx, double) { return dx; },
     [](double, double dy) { return dy; }, 20},
    // A quarter turn counter-clockwise on the screen: right of the centre
    // goes above it.
    {"quarter turn", 0, 0, 90, 1, [](double, double dy) { return dy; },
     [](double dx, double) { return -dx; }, 20},
    {"offset right and up", 10, 20, 0, 1, [](double dx, double) { return dx + 10; },
     [](double, double dy) { return dy - 20; }, 20},
    // The offset follows rotation and zoom: still 10 pixels to the right.
    {"offset after turn and zoom", 10, 0, 90, 2, [](double, double dy) { return 2 * dy + 10; },
     [](double dx, double) { return -2 * dx; }, 40},
    {"zoom about the centre", 0, 0, 0, 2, [](double dx, double) { return 2 * dx; },
     [](double, double dy) { return 2 * dy; }, 40},
};

class D3DViewTest : public D3DWindowTest, public testing::WithParamInterface<ViewCase> {};

TEST_P(D3DViewTest, TheViewMovesTurnsAndZoomsAboutTheWindowCentre) {
    Make(false, 320, 240, -1, true);
    ASSERT_TRUE(created);
    KGraphicD3D *square = Keep(SolidPicture(0xFF0000, 20, 20));

    window->SetClearColor(0, 0, 0, 1);
    window->SetView(0, 0, 0, 1, true);
    square->Blit(0, 0, 20, 20, 180, 90, false, false);
    // The place with the view reset is measured and not computed, so the cases do not depend on
    // how Blit turns its coordinates into pixels.
    const Box reference = FindColour(ReadBackBuffer(), 0xFF0000);
    ASSERT_FALSE(reference.Empty());
    // 160 and 120 are half the window's size, the point the view turns and zooms about.
    const double dx = reference.CentreX() - 160;
    const double dy = reference.CentreY() - 120;

    const ViewCase &c = GetParam();
    // Clears as well, so the reference square is gone and cannot be found again below.
    window->SetView(c.offsetX, c.offsetY, c.angle, c.zoom, true);
    square->Blit(0, 0, 20, 20, 180, 90, false, false);
    const Box box = FindColour(ReadBackBuffer(), 0xFF0000);
    ASSERT_FALSE(box.Empty()) << c.name;
    // Half pixels may round either way when the corners are turned and scaled, so one pixel of
    // difference is allowed.
    EXPECT_NEAR(box.CentreX() - 160, c.x(dx, dy), 1.0) << c.name;
    EXPECT_NEAR(box.CentreY() - 120, c.y(dx, dy), 1.0) << c.name;
    EXPECT_NEAR(box.Width(), c.side, 1) << c.name;
    EXPECT_NEAR(box.Height(), c.side, 1) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Views, D3DViewTest, testing::ValuesIn(kViewCases));

TEST_F(D3DWindowTest, TheClipRectangleHoldsUntilTheNextSetView) {
    // The window is made with a Z buffer, which the clip rectangle depends on; the next test makes
    // the same calls without one.
    Make(true, 320, 240, -1, true);
    ASSERT_TRUE(created);
    KGraphicD3D *cover = Keep(SolidPicture(0xFFFFFF, 320, 240));

    window->SetClearColor(0, 0, 0, 1);
    window->SetView(0, 0, 0, 1, true);
    // Right and bottom are exclusive: 100 to 200 leaves the pixels 100 to 199. It has to follow
    // SetView, which would put the clip back.
    window->SetClipRect(100, 100, 200, 200);
    cover->Blit(0, 0, 320, 240, 0, 1, false, false);
    const Box clipped = FindColour(ReadBackBuffer(), 0xFFFFFF);
    EXPECT_EQ(clipped.left, 100);
    EXPECT_EQ(clipped.top, 100);
    EXPECT_EQ(clipped.right, 199);
    EXPECT_EQ(clipped.bottom, 199);

    // Nothing sets the clip between the two covers but this call, so a white area of the full size
    // means that SetView has dropped it.
    window->SetView(0, 0, 0, 1, true);
    cover->Blit(0, 0, 320, 240, 0, 1, false, false);
    const Box whole = FindColour(ReadBackBuffer(), 0xFFFFFF);
    EXPECT_EQ(whole.Width(), 320);
    EXPECT_EQ(whole.Height(), 240);
}

TEST_F(D3DWindowTest, WithoutAZBufferTheClipRectangleChangesNothing) {
    // The first argument false leaves the Z buffer out. The clip call is then accepted without
    // effect, and the cover fills the window.
    Make(false, 320, 240, -1, true);
    ASSERT_TRUE(created);
    KGraphicD3D *cover = Keep(SolidPicture(0xFFFFFF, 320, 240));
    window->SetView(0, 0, 0, 1, true);
    window->SetClipRect(100, 100, 200, 200);
    cover->Blit(0, 0, 320, 240, 0, 1, false, false);
    const Box whole = FindColour(ReadBackBuffer(), 0xFFFFFF);
    EXPECT_EQ(whole.Width(), 320);
    EXPECT_EQ(whole.Height(), 240);
}

struct BrightnessCase {
    float brightness;
    uint32_t pixel;
};

class D3DBrightnessTest : public D3DWindowTest,
                          public testing::WithParamInterface<BrightnessCase> {};

// Draws plain white, so whatever is missing from 255 afterwards was taken away by the brightness.
TEST_P(D3DBrightnessTest, FlipFrameDarkensTheFrameBelowOne) {
    Make(false, 64, 48, -1, true);
    ASSERT_TRUE(created);
    window->SetBrightness(GetParam().brightness);
    window->SetClearColor(1, 1, 1, 1);
    window->SetView(0, 0, 0, 1, true);
    // Windowed, the back buffer keeps the presented frame.
    window->FlipFrame(false, false);
    const uint32_t pixel = BackBufferPixel(32, 24);
    // One step of rounding in the blend is allowed.
    EXPECT_NEAR(static_cast<int>(pixel & 0xFF), static_cast<int>(GetParam().pixel & 0xFF), 1);
    // The frame must stay grey. The top byte of a pixel read back is 0, so the shift leaves red
    // alone.
    EXPECT_EQ(pixel >> 16, pixel & 0xFF);
}

// 0.5: black of alpha 127 over white leaves 128; below 0 is stored as 0,
// fully black; above 1 changes nothing.
INSTANTIATE_TEST_SUITE_P(Levels, D3DBrightnessTest,
                         testing::Values(BrightnessCase{0.5f, 0x808080},
                                         BrightnessCase{-1.0f, 0x000000},
                                         BrightnessCase{0.0f, 0x000000},
                                         BrightnessCase{1.0f, 0xFFFFFF},
                                         BrightnessCase{2.0f, 0xFFFFFF}));

// ---------------------------------------------------------------- screen save

// A blue screen with a red 40 x 40 square in its top-left corner.
void DrawMarkedScreen(KRenderWindowD3D *window, KGraphicD3D *square) {
    // The square marks one corner only, so an upside-down or mirrored picture would have red in
    // the wrong place.
    window->SetClearColor(0, 0, 1, 1);
    window->SetView(0, 0, 0, 1, true);
    square->Blit(0, 0, 40, 40, 0, 1, false, false);
}

// Decodes the file again and also hands out its size. KImage counts rows from the bottom, so the
// row is turned round: 10 from the top of a picture 240 high is row 229. Neither pointer may be
// null.
KImageColor ReadSavedPixel(const std::string &path, int format, int x, int yFromTop, int *width,
                           int *height) {
    const std::vector<uint8_t> bytes = d3dtest::ReadBytes(path);
    KImage image(bytes.data(), bytes.size(), format);
    *width = image.GetWidth();
    *height = image.GetHeight();
    return image.GetPixelColor(x, image.GetHeight() - 1 - yFromTop);
}

struct SaveCase {
    // The number SaveScreen takes; the field below is the imaging kit's own constant for the same
    // format.
    int format;
    int kitFormat;
    const char *name;
    // The largest difference allowed for a channel. JPEG loses some colour, the other three must
    // give it back exactly.
    int tolerance;
};

class D3DSaveScreenTest : public D3DWindowTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(D3DSaveScreenTest, WritesTheScreenUprightInTheFormat) {
    Make(false, 320, 240, -1, true);
    ASSERT_TRUE(created);
    KGraphicD3D *square = Keep(SolidPicture(0xFF0000, 40, 40));
    DrawMarkedScreen(window, square);
    d3dtest::TempFolder folder;
    const std::string path = folder.Path(GetParam().name);

    // With 0, 0 no thumbnail is made, and the file has the window's own size.
    EXPECT_TRUE(window->SaveScreen(path.c_str(), GetParam().format, 0, 0));
    int w = 0, h = 0;
    // This point lies inside the red square, counted from the top. In a picture saved upside down
    // it would be blue.
    const KImageColor top = ReadSavedPixel(path, GetParam().kitFormat, 10, 10, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_NEAR(top.red, 255, GetParam().tolerance);
    EXPECT_NEAR(top.blue, 0, GetParam().tolerance);
    const KImageColor bottom = ReadSavedPixel(path, GetParam().kitFormat, 300, 230, &w, &h);
    EXPECT_NEAR(bottom.red, 0, GetParam().tolerance);
    EXPECT_NEAR(bottom.blue, 255, GetParam().tolerance);

    // The scene is open again: drawing goes on after the save.
    window->SetClearColor(0, 1, 0, 1);
    window->SetView(0, 0, 0, 1, true);
    EXPECT_EQ(BackBufferPixel(5, 5), 0x00FF00u);
}

INSTANTIATE_TEST_SUITE_P(Formats, D3DSaveScreenTest,
                         testing::Values(SaveCase{0, K_IMAGE_BMP, "shot.bmp", 0},
                                         SaveCase{1, K_IMAGE_JPG, "shot.jpg", 40},
                                         SaveCase{2, K_IMAGE_TGA, "shot.tga", 0},
                                         SaveCase{3, K_IMAGE_PNG, "shot.png", 0}));

TEST_F(D3DWindowTest, SaveScreenWithAnUnknownFormatWritesNothingAndSucceeds) {
    Make(false, 64, 48, -1, true);
    ASSERT_TRUE(created);
    d3dtest::TempFolder folder;
    const std::string path = folder.Path("none.bin");
    // 7 is none of the four formats saved above. The result is still true, so a caller cannot take
    // it as proof that a file was written.
    EXPECT_TRUE(window->SaveScreen(path.c_str(), 7, 0, 0));
    EXPECT_FALSE(FileExists(path));
}

TEST_F(D3DWindowTest, AThumbnailIsTheWholeScreenShrunkAndStaysTopLeftInTheBackBuffer) {
    Make(false, 320, 240, -1, true);
    ASSERT_TRUE(created);
    KGraphicD3D *square = Keep(SolidPicture(0xFF0000, 40, 40));
    DrawMarkedScreen(window, square);
    d3dtest::TempFolder folder;
    const std::string path = folder.Path("thumb.tga");

    // Half of 320 x 240 both ways.
    EXPECT_TRUE(window->SaveScreen(path.c_str(), 2, 160, 120));
    int w = 0, h = 0;
    // The square shrinks to 20 x 20.
    EXPECT_EQ(ReadSavedPixel(path, K_IMAGE_TGA, 10, 10, &w, &h).red, 255);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
    EXPECT_EQ(ReadSavedPixel(path, K_IMAGE_TGA, 30, 30, &w, &h).blue, 255);
    EXPECT_EQ(ReadSavedPixel(path, K_IMAGE_TGA, 150, 110, &w, &h).blue, 255);

    // SaveScreen draws the small picture into the back buffer itself, so the frame is no longer
    // the one drawn before. The last point lies beyond 160 x 120 and keeps its old colour.
    const Frame frame = ReadBackBuffer();
    EXPECT_EQ(frame.At(10, 10), 0xFF0000u);
    // Inside the old square, outside the thumbnail's.
    EXPECT_EQ(frame.At(30, 30), 0x0000FFu);
    EXPECT_EQ(frame.At(250, 200), 0x0000FFu);
}

// A thumbnail the imaging kit could not hold (past 16384 a side or 256 MB)
// is refused before anything is grabbed or drawn.
TEST_F(D3DWindowTest, AThumbnailPastTheKitsCapsIsRefusedAndDrawsNothing) {
    Make(false, 320, 240, -1, true);
    ASSERT_TRUE(created);
    KGraphicD3D *square = Keep(SolidPicture(0xFF0000, 40, 40));
    d3dtest::TempFolder folder;
    const std::string path = folder.Path("huge.tga");
    // The first two are one past the limit for a side. In the third both sides are allowed, but
    // 16384 * 4097 * 4 bytes is 65536 over 256 MB. The last would overflow if its sides were
    // multiplied as 32-bit numbers before being checked.
    const struct {
        int width, height;
    } cases[] = {{16385, 1}, {1, 16385}, {16384, 4097}, {0x7FFFFFFF, 0x7FFFFFFF}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // Drawn anew for each case, so one that does change the buffer cannot spoil the comparison
        // of the next.
        DrawMarkedScreen(window, square);
        const Frame before = ReadBackBuffer();
        EXPECT_FALSE(window->SaveScreen(path.c_str(), 2, c.width, c.height));
        EXPECT_FALSE(FileExists(path));
        EXPECT_TRUE(ReadBackBuffer().pixels == before.pixels) << "the back buffer changed";
    }
}

TEST_F(D3DWindowTest, LeftShiftWithPrintScreenSavesANumberedScreenshotAndWaitsForTheKeys) {
    InputLock lock;
    const std::string first = KSystem::MakeAppPath("screenshot1.tga");
    // A file left from an earlier run would pass for the new one and let the keys go up too early.
    DeleteFileA(first.c_str());
    FocusKeyResync resync;
    Make(false, 64, 48, -1, true);
    ASSERT_TRUE(created);
    ASSERT_TRUE(resync.Wait());

    // F12 is no screenshot key here.
    ASSERT_TRUE(SendKey(VK_LSHIFT, false));
    // Left Shift goes down once and stays down for both halves. F12 comes up again before Print
    // Screen, so the flips see one key with it at a time.
    ASSERT_TRUE(SendKey(VK_F12, false));
    window->FlipFrame(false, true);
    ASSERT_TRUE(SendKey(VK_F12, true));
    EXPECT_FALSE(FileExists(first));

    ASSERT_TRUE(SendKey(VK_SNAPSHOT, false));
    // Both keys must be seen as held before the flip. Otherwise a missing screenshot could come
    // from the input and not from FlipFrame.
    ASSERT_TRUE(KUserInput::IsKeyDown(K_VK_SNAPSHOT));
    ASSERT_TRUE(KUserInput::IsKeyDown(K_VK_LSHIFT));
    // The keys go up once the file is there: the frame is saved first.
    KeyRelease release([&first] { return FileExists(first); }, {VK_SNAPSHOT, VK_LSHIFT});
    // Does not return while the keys are held, so the release above has to be waiting already, or
    // this thread would hang here.
    window->FlipFrame(false, true);
    // Returned only once both keys were up.
    EXPECT_FALSE(KUserInput::IsKeyDown(K_VK_SNAPSHOT));
    EXPECT_FALSE(KUserInput::IsKeyDown(K_VK_LSHIFT));
    EXPECT_TRUE(release.Join());
    int w = 0, h = 0;
    // Called for the size alone; the colour is not looked at.
    ReadSavedPixel(first, K_IMAGE_TGA, 0, 0, &w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    DeleteFileA(first.c_str());
}

// ---------------------------------------------------------------- messages

struct Seen {
    static std::vector<UINT> hooked;
    static std::vector<KWindowEvent> events;
    // The message to stop at. 0 is WM_NULL and in practice stops nothing.
    static UINT hookStop;
    static UINT callbackStop;
    static bool Hook(HWND, UINT message, WPARAM, LPARAM) {
        hooked.push_back(message);
        // False keeps the message from going any further; it is recorded either way.
        return message != hookStop;
    }
    static bool Callback(KWindowEvent *event) {
        // Keeps a copy, so the record does not depend on the pointer after the call.
        events.push_back(*event);
        return event->message != callbackStop;
    }
    // Static records last from one test to the next, so this has to be called before the hook or
    // the callback is installed.
    static void Reset(UINT hookAt = 0, UINT callbackAt = 0) {
        hooked.clear();
        events.clear();
        hookStop = hookAt;
        callbackStop = callbackAt;
    }
    static bool Hooked(UINT message) {
        return std::find(hooked.begin(), hooked.end(), message) != hooked.end();
    }
};
std::vector<UINT> Seen::hooked;
std::vector<KWindowEvent> Seen::events;
UINT Seen::hookStop;
UINT Seen::callbackStop;

// Takes the message out of the queue, so a second call answers false unless another quit was
// posted.
bool QuitQueued() {
    MSG message;
    return PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

TEST_F(D3DWindowTest, WMCloseSetsTheQuitFlagAndPostsQuitButKeepsTheWindow) {
    Make(false, 64, 48, -1, true);
    ASSERT_TRUE(created);
    // A quit left from before would make the check below pass without WM_CLOSE.
    DropQueuedQuit();
    HWND handle = window->GetWindowHandle();
    // Sending runs the window procedure to its end before returning, so the effects can be checked
    // without pumping messages.
    EXPECT_EQ(SendMessageA(handle, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(window->IsQuitRequested());
    EXPECT_TRUE(IsWindow(handle));
    EXPECT_TRUE(QuitQueued());
    // Terminate sets the flag only.
    window->SetQuitRequested(false);
    // The quit posted by WM_CLOSE was taken out by the check above, so one found after this call
    // could only come from Terminate.
    window->Terminate();
    EXPECT_TRUE(window->IsQuitRequested());
    EXPECT_FALSE(QuitQueued());
    // The result is the new value and not the old one: the flag was true here, and the call
    // answers false.
    EXPECT_FALSE(window->SetQuitRequested(false));
    EXPECT_TRUE(window->SetQuitRequested(true));
}

struct StopCase {
    const char *name;
    // Whether the function is installed at all; the stop fields matter only if it is.
    bool hook;
    bool callback;
    UINT hookStop;
    UINT callbackStop;
    // Stands for both the flag and the posted message, which must agree.
    bool quit;
    bool callbackSaw;
};

class D3DWindowProcTest : public D3DWindowTest, public testing::WithParamInterface<StopCase> {};

// A message passes the hook first, then the callback, then the window's own handling, and either
// function can end the journey. When the hook stops WM_CLOSE, the callback does not see it and no
// quit is requested.
TEST_P(D3DWindowProcTest, HookThenCallbackThenDefaultHandlingOfWMClose) {
    Make(false, 64, 48, -1, true);
    ASSERT_TRUE(created);
    const StopCase &c = GetParam();
    Seen::Reset(c.hookStop, c.callbackStop);
    if (c.hook)
        window->SetMessageHook(Seen::Hook);
    if (c.callback)
        window->SetEventCallback(Seen::Callback);
    DropQueuedQuit();
    EXPECT_EQ(SendMessageA(window->GetWindowHandle(), WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(window->IsQuitRequested(), c.quit) << c.name;
    EXPECT_EQ(QuitQueued(), c.quit) << c.name;
    // Holds even where the hook stops the message, as Seen records it before answering.
    if (c.hook) {
        EXPECT_TRUE(Seen::Hooked(WM_CLOSE)) << c.name;
    }
    // Sending WM_CLOSE may bring other events with it, so the records are searched instead of
    // comparing the last one.
    bool sawClose = false;
    for (const KWindowEvent &event : Seen::events)
        sawClose |= event.message == WM_CLOSE;
    EXPECT_EQ(sawClose, c.callbackSaw) << c.name;
    // Taken out before TearDown destroys the window, so the messages of its end do not go through
    // Seen.
    window->SetMessageHook(nullptr);
    window->SetEventCallback(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, D3DWindowProcTest,
    testing::Values(StopCase{"hook stops", true, true, WM_CLOSE, 0, false, false},
                    StopCase{"callback stops", true, true, 0, WM_CLOSE, false, true},
                    StopCase{"neither stops", true, true, 0, 0, true, true},
                    StopCase{"hook alone", true, false, 0, 0, true, false}));

TEST_F(D3DWindowTest, WMMouseWheelHandsItsSignedDeltaToInputAndTheCallback) {
    Make(false, 64, 48, -1, true);
    ASSERT_TRUE(created);
    HWND handle = window->GetWindowHandle();
    KUserInput::SetWheelDelta(0);
    // The delta is the high word of wParam. -120 travels as 0xFF88 and must be read back as a
    // signed word; unsigned, it would be 65416.
    EXPECT_EQ(SendMessageA(handle, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0), 0);
    EXPECT_EQ(g_wheelDelta, -120);

    Seen::Reset();
    window->SetEventCallback(Seen::Callback);
    SendMessageA(handle, WM_MOUSEWHEEL, MAKEWPARAM(0, 240), 0);
    window->SetEventCallback(nullptr);
    ASSERT_FALSE(Seen::events.empty());
    EXPECT_EQ(Seen::events.back().type, K_EVENT_MOUSEWHEEL);
    EXPECT_EQ(Seen::events.back().wheelDelta, 240);
    // The new delta replaces the old one: a sum would be -120 + 240 = 120.
    EXPECT_EQ(g_wheelDelta, 240);
}

TEST_F(D3DWindowTest, ProcessEventsDispatchesOneMessageAtATime) {
    Make(false, 64, 48, -1, true);
    ASSERT_TRUE(created);
    // Handles what creating the window left in the queue, so few other messages stand before the
    // two posted below.
    PumpMessages(50);
    HWND handle = window->GetWindowHandle();
    Seen::Reset();
    window->SetMessageHook(Seen::Hook);
    // Posted and not sent, so both wait in the queue, in this order, until ProcessEvents takes
    // them.
    PostMessageA(handle, WM_USER + 1, 0, 0);
    PostMessageA(handle, WM_USER + 2, 0, 0);
    // Other messages may come first; the call that takes the first posted
    // one leaves the second queued.
    for (int i = 0; i < 100 && !Seen::Hooked(WM_USER + 1); i++)
        window->ProcessEvents();
    // The loop gives up after 100 calls, so a message that does not arrive fails here instead of
    // hanging the test.
    ASSERT_TRUE(Seen::Hooked(WM_USER + 1));
    EXPECT_FALSE(Seen::Hooked(WM_USER + 2));
    MSG message;
    // Looks without removing, as the next loop still has to receive this message through
    // ProcessEvents.
    EXPECT_TRUE(PeekMessageA(&message, handle, WM_USER + 2, WM_USER + 2, PM_NOREMOVE));
    for (int i = 0; i < 100 && !Seen::Hooked(WM_USER + 2); i++)
        window->ProcessEvents();
    EXPECT_TRUE(Seen::Hooked(WM_USER + 2));
    window->SetMessageHook(nullptr);
}

TEST_F(D3DWindowTest, WhileMinimisedFlipFrameWaitsUntilTheWindowIsRestored) {
    Make(false, 64, 48, -1, true);
    ASSERT_TRUE(created);
    HWND handle = window->GetWindowHandle();
    window->MinimizeWindow();
    ASSERT_TRUE(WaitUntil([handle] { return IsIconic(handle) != FALSE; }));

    // Atomic, because the other thread sets it while this one may be reading it.
    std::atomic<bool> restored(false);
    // A plain bool is enough, as this thread reads it only after join.
    bool answered = true;
    std::thread restorer([&] {
        // A message sent from here is taken only where the window's thread
        // takes messages: FlipFrame's one look at the queue, then its wait.
        // Once the second is answered, the wait has begun.
        for (int i = 0; i < 2; i++) {
            DWORD_PTR result = 0;
            // The call stands before the &&, so the second message is sent even if the first was
            // not answered. The timeout keeps this thread from waiting for ever.
            answered = SendMessageTimeoutA(handle, WM_NULL, 0, 0, SMTO_NORMAL, kInputWaitMs,
                                           &result) != 0 &&
                       answered;
        }
        // Set before the window is restored, so a flip that returns because of the restore must
        // find it true.
        restored = true;
        ShowWindow(handle, SW_RESTORE);
    });
    window->FlipFrame(false, true);
    // Read before join; afterwards it would be true however early FlipFrame had returned.
    const bool returnedAfterRestore = restored;
    // Comes before the checks, as a thread object destroyed without a join would end the whole
    // program.
    restorer.join();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(returnedAfterRestore);
    EXPECT_FALSE(IsIconic(handle));
}

// ---------------------------------------------------------------- frames

TEST_F(D3DWindowTest, SetMaxFrameRateHoldsTheIntervalBetweenFlips) {
    Make(false, 64, 48, -1, true);
    ASSERT_TRUE(created);
    window->SetMaxFrameRate(30);
    // Starts the interval, so that the second flip has a frame to keep its distance from.
    window->FlipFrame(false, true);
    const uint32_t first = KClock::Milliseconds();
    window->FlipFrame(false, true);
    // 30 frames a second leave 1000 / 30 = 33 whole milliseconds between flips; 32 allows for one
    // lost to the rounding of the clock.
    EXPECT_GE(KClock::Milliseconds() - first, 32u);
}

// ---------------------------------------------------------------- switches and loss

TEST_F(D3DWindowTest, SetFullscreenRebuildsWindowAndDeviceAndClearsQuitAndBrightness) {
    Make(false, 320, 240, -1, false);
    ASSERT_TRUE(created);
    HWND first = window->GetWindowHandle();
    KGraphicD3D *ownerMade = Keep(SolidPicture(0xFF0000, 4, 4));
    // A picture made from pixels has no file to be loaded from again. The rebuild must turn this 1
    // into 2, which is checked below.
    ownerMade->restoreState = 1;

    // Asking for the state it has does nothing.
    EXPECT_TRUE(window->SetFullscreen(true));
    EXPECT_EQ(window->GetWindowHandle(), first);

    window->SetBrightness(0.5f);
    window->SetQuitRequested(true);
    EXPECT_TRUE(window->SetFullscreen(false));
    HWND second = window->GetWindowHandle();
    // The old handle is dead after the switch, so code that keeps one has to ask for it again.
    EXPECT_NE(second, first);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_TRUE(IsWindow(second));
    EXPECT_FALSE(window->IsQuitRequested());
    EXPECT_TRUE(GetWindowLongA(second, GWL_STYLE) & WS_CAPTION);
    EXPECT_EQ(ownerMade->restoreState, 2);
    EXPECT_NE(KGraphicD3D::device, nullptr);

    // Brightness is back at 1: a white frame stays white.
    window->SetClearColor(1, 1, 1, 1);
    window->SetView(0, 0, 0, 1, true);
    window->FlipFrame(false, false);
    EXPECT_EQ(BackBufferPixel(10, 10), 0xFFFFFFu);
    // When nothing changes, the result is the present state: true at the top of the test, false
    // here. The real switch above answered true although it went to a window, so false alone does
    // not mean failure.
    EXPECT_FALSE(window->SetFullscreen(false));
}

TEST_F(D3DWindowTest, ADisplayModeChangeBehindTheWindowsBackIsRebuiltWithItsPictures) {
    Make(false, 800, 600, 32, false);
    ASSERT_TRUE(created);
    d3dtest::TempFolder folder;
    const std::string file = folder.Path("red.bmp");
    ASSERT_TRUE(
        d3dtest::WritePicture(file, K_IMAGE_BMP, d3dtest::Pixels(32, 32, {255, 0, 0, 255}), false));
    KGraphicD3D *fromFile = Keep(new KGraphicD3D());
    ASSERT_TRUE(fromFile->LoadPicture(file.c_str(), true, true));
    KGraphicD3D *ownerMade = Keep(SolidPicture(0x00FF00, 4, 4));
    ownerMade->restoreState = 1;
    // Kept for comparison only; it must not be used once the device has been rebuilt.
    IDirect3DDevice7 *before = KGraphicD3D::device;

    // Another party puts the desktop mode back: every surface is lost.
    ASSERT_EQ(KGraphicD3D::directDraw->RestoreDisplayMode(), DD_OK);
    // Makes sure the loss has really happened, or the flip below would have nothing to repair.
    ASSERT_EQ(KGraphicD3D::backBuffer->IsLost(), DDERR_SURFACELOST);

    // This one call finds the loss and has to bring back mode, surfaces, device and pictures
    // before it returns.
    window->FlipFrame(false, true);
    EXPECT_NE(KGraphicD3D::device, nullptr);
    EXPECT_NE(KGraphicD3D::device, before);
    EXPECT_EQ(KGraphicD3D::backBuffer->IsLost(), DD_OK);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(ownerMade->restoreState, 2);

    // The file picture was loaded again and draws.
    window->SetClearColor(0, 0, 0, 1);
    window->SetView(0, 0, 0, 1, true);
    fromFile->Blit(0, 0, 32, 32, 100, 101, false, false);
    const Box box = FindColour(ReadBackBuffer(), 0xFF0000);
    // The full size shows that the whole picture is back, not just a part of it.
    EXPECT_EQ(box.Width(), 32);
    EXPECT_EQ(box.Height(), 32);
}

TEST_F(D3DWindowTest, AFullScreenLostSurfaceWhileQuitIsRequestedIsLeftAlone) {
    Make(false, 800, 600, 32, false);
    ASSERT_TRUE(created);
    IDirect3DDevice7 *before = KGraphicD3D::device;
    // Sets the flag without posting a quit message; it is the one thing that differs from the loss
    // in the test before.
    window->Terminate();
    ASSERT_EQ(KGraphicD3D::directDraw->RestoreDisplayMode(), DD_OK);
    window->FlipFrame(false, true);
    // The same device and a surface still lost show that FlipFrame did not start a rebuild for a
    // window about to close.
    EXPECT_EQ(KGraphicD3D::device, before);
    EXPECT_EQ(KGraphicD3D::backBuffer->IsLost(), DDERR_SURFACELOST);
}

// ---------------------------------------------------------------- display modes

std::vector<KDisplayMode> g_modes;
// What CollectMode answers. It is a global, like the list, because the walk takes a plain
// function.
bool g_keepGoing;
// Records the mode before answering, so a walk stopped at once still leaves one entry.
bool CollectMode(KDisplayMode *mode) {
    g_modes.push_back(*mode);
    return g_keepGoing;
}

TEST_F(D3DWindowTest, ForEachDisplayModeWalksThePlatformsModesWithoutCreate) {
    window = new KRenderWindowD3D(false);
    // Without a callback the call must simply return.
    window->ForEachDisplayMode(nullptr);

    g_modes.clear();
    g_keepGoing = true;
    window->ForEachDisplayMode(CollectMode);
    int count = 0;
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    // Asks for one index after another until the platform refuses, so count ends as the number of
    // modes.
    while (EnumDisplaySettingsA(nullptr, count, &mode))
        count++;
    // With a single mode the check below could not tell a walk that stopped from one that had
    // reached its end.
    ASSERT_GT(count, 1);
    EXPECT_EQ(static_cast<int>(g_modes.size()), count);

    g_modes.clear();
    g_keepGoing = false;
    window->ForEachDisplayMode(CollectMode);
    ASSERT_EQ(g_modes.size(), 1u);
    // The counting loop has left another mode in the structure, so the first one is read again.
    EnumDisplaySettingsA(nullptr, 0, &mode);
    EXPECT_EQ(g_modes[0].width, static_cast<int>(mode.dmPelsWidth));
    EXPECT_EQ(g_modes[0].height, static_cast<int>(mode.dmPelsHeight));
    EXPECT_EQ(g_modes[0].bitsPerPixel, static_cast<int>(mode.dmBitsPerPel));
    EXPECT_EQ(g_modes[0].frequency, static_cast<int>(mode.dmDisplayFrequency));
}

} // namespace
