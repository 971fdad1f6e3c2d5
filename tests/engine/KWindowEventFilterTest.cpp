// The event record and the hook/callback rules, for real messages sent to a
// real window whose procedure is built the way the renderers' are: filter
// first, then the default handling.
#include "KWindowEventFilter.h"

#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KKeyCode.h"
#include "KUserInput.h"
#include "TestInput.h"

namespace {

// Holds what the hook and callback saw together with the answers they are to give. The window's
// user data points to it, and TestWindowProc reads hook and callback from it for each message, so
// a test can change them between messages.
struct Recorder {
    std::vector<UINT> hooked;
    std::vector<KWindowEvent> events;
    std::string order; // 'h' for each hook call, 'c' for each callback call
    bool hookAnswer = true;
    bool callbackAnswer = true;
    bool quit = false;      // set by the default handling of WM_CLOSE
    int defaultHandled = 0; // messages that reached the default handling
    KMessageHook hook = nullptr;
    KEventCallback callback = nullptr;
};

// Global because RecordHook and RecordEvent are plain functions that receive no pointer to a
// recorder.
Recorder g_recorder;

bool RecordHook(HWND, UINT message, WPARAM, LPARAM) {
    g_recorder.hooked.push_back(message);
    g_recorder.order += 'h';
    return g_recorder.hookAnswer;
}

bool RecordEvent(KWindowEvent *event) {
    // Stores a copy, as the checks run after the filter has returned.
    g_recorder.events.push_back(*event);
    g_recorder.order += 'c';
    return g_recorder.callbackAnswer;
}

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until SetUp attaches the recorder and again once TearDown detaches it; such messages go
    // straight to DefWindowProcA.
    Recorder *object = reinterpret_cast<Recorder *>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (object) {
        // False from the filter ends the message here with the answer 0, so neither the count nor
        // the WM_CLOSE handling below is reached.
        if (!KWindowEventFilter::Filter(window, message, wParam, lParam, object->hook,
                                        object->callback))
            return 0;
        ++object->defaultHandled;
        // DefWindowProcA would destroy the window on WM_CLOSE. Returning first keeps it alive for
        // the rest of the test and for TearDown, and quit shows that the message got this far.
        if (message == WM_CLOSE) {
            object->quit = true;
            return 0;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class KWindowEventFilterTest : public testing::Test {
protected:
    void SetUp() override {
        // Starts each test with empty records, both answers true and nothing counted.
        g_recorder = Recorder();
        WNDCLASSA wc = {};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = TestWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "KWindowEventFilterTestWindow";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, wc.lpszClassName, "events", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 100, 100, 320, 240, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        KUserInput::Init(window);
        // Attached only now, as Create does: creation messages see no object.
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&g_recorder));
        g_recorder.hook = RecordHook;
        g_recorder.callback = RecordEvent;
    }
    void TearDown() override {
        // Detached before the window goes, so the messages sent by DestroyWindow are not filtered
        // or recorded.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
        g_inputWindow = nullptr;
    }

    // The record of one message sent now. The default handling may send
    // further messages (WM_RBUTTONUP brings WM_CONTEXTMENU); they are skipped.
    KWindowEvent Send(UINT message, WPARAM wParam, LPARAM lParam) {
        // Cleared first so that front() is the record of this message: the procedure filters
        // before its default handling, so records of further messages come behind it.
        g_recorder.events.clear();
        SendMessageA(window, message, wParam, lParam);
        EXPECT_FALSE(g_recorder.events.empty());
        // front() on an empty vector is undefined, and the EXPECT above does not leave the
        // function, so an empty record is returned instead.
        if (g_recorder.events.empty())
            return KWindowEvent();
        EXPECT_EQ(g_recorder.events.front().message, message);
        return g_recorder.events.front();
    }

    HWND window = nullptr;
};

TEST_F(KWindowEventFilterTest, KeyDownOfAHasItsCodeKeyAndScanCode) {
    // Bits 16 to 23 of lParam hold the scan code and the low word the repeat count, giving
    // 0x1E0001.
    LPARAM lParam = (0x1E << 16) | 1; // scan code of A, one repeat
    KWindowEvent e = Send(WM_KEYDOWN, 'A', lParam);
    EXPECT_EQ(e.type, K_EVENT_KEYDOWN);
    EXPECT_EQ(e.keyCode, K_VK_A);
    EXPECT_EQ(e.virtualKey, 0x41);
    EXPECT_EQ(e.character, 0x1E);
    EXPECT_EQ(e.message, (uint32_t)WM_KEYDOWN);
    EXPECT_EQ(e.lParam, (int32_t)lParam);
    EXPECT_EQ(e.button, 0);
    EXPECT_EQ(e.wheelDelta, 0);

    // Sets bits 30 and 31, the key was down and is now being released, as a real WM_KEYUP has
    // them.
    e = Send(WM_KEYUP, 'A', lParam | 0xC0000000);
    EXPECT_EQ(e.type, K_EVENT_KEYUP);
    EXPECT_EQ(e.keyCode, K_VK_A);
    EXPECT_EQ(e.virtualKey, 0x41);
    // On release, character holds the virtual key 0x41, not the scan code 0x1E it held on the
    // press.
    EXPECT_EQ(e.character, 0x41);
}

TEST_F(KWindowEventFilterTest, KeysOutsideTheTableAndSystemKeysGiveNoKey) {
    KWindowEvent e = Send(WM_KEYDOWN, VK_SHIFT, 0x2A << 16);
    EXPECT_EQ(e.type, K_EVENT_KEYDOWN);
    EXPECT_EQ(e.keyCode, K_VK_NONE);
    // The virtual key is still reported when the table has no code for it.
    EXPECT_EQ(e.virtualKey, VK_SHIFT);

    // Bit 29 says Alt is held. The callback still gets a record, but with no type and no key,
    // although 'A' is in the table.
    e = Send(WM_SYSKEYDOWN, 'A', (0x1E << 16) | (1 << 29));
    EXPECT_EQ(e.type, K_EVENT_NONE);
    EXPECT_EQ(e.keyCode, K_VK_NONE);
    EXPECT_EQ(e.virtualKey, 0);
    EXPECT_EQ(e.character, 0);
}

TEST_F(KWindowEventFilterTest, WheelDeltaIsTheSignedHighWord) {
    for (int delta : {-120, 120, -240}) {
        // The delta travels as 16 bits in the high word: -120 is 0xFF88, which would come out as
        // 65416 if read unsigned.
        KWindowEvent e = Send(WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(int16_t)delta), 0);
        EXPECT_EQ(e.type, K_EVENT_MOUSEWHEEL);
        EXPECT_EQ(e.wheelDelta, delta);
        // The filter also hands the delta to KUserInput, apart from the record.
        EXPECT_EQ(g_wheelDelta, delta);
    }
}

struct MessageCase {
    UINT message;
    int32_t type;
    int32_t button;
};

// Buttons count 1 left, 2 right, 3 middle. The middle button has press and release events but no
// double click: that row expects no type and button 0.
const MessageCase kMessageCases[] = {
    {WM_MOUSEMOVE, K_EVENT_MOUSEMOVE, 0},       {WM_LBUTTONUP, K_EVENT_MOUSEUP, 1},
    {WM_RBUTTONUP, K_EVENT_MOUSEUP, 2},         {WM_MBUTTONUP, K_EVENT_MOUSEUP, 3},
    {WM_LBUTTONDOWN, K_EVENT_MOUSEDOWN, 1},     {WM_RBUTTONDOWN, K_EVENT_MOUSEDOWN, 2},
    {WM_MBUTTONDOWN, K_EVENT_MOUSEDOWN, 3},     {WM_LBUTTONDBLCLK, K_EVENT_DOUBLECLICK, 1},
    {WM_RBUTTONDBLCLK, K_EVENT_DOUBLECLICK, 2}, {WM_MBUTTONDBLCLK, K_EVENT_NONE, 0},
    {WM_CONTEXTMENU, K_EVENT_CONTEXTMENU, 0},   {WM_USER + 5, K_EVENT_NONE, 0},
    {WM_ACTIVATEAPP, K_EVENT_NONE, 0},
};

TEST_F(KWindowEventFilterTest, MessagesGiveTheirTypeAndButton) {
    for (const MessageCase &c : kMessageCases) {
        KWindowEvent e = Send(c.message, 0, MAKELPARAM(3, 4));
        EXPECT_EQ(e.type, c.type) << "message " << c.message;
        EXPECT_EQ(e.button, c.button) << "message " << c.message;
        // Fields that belong to keys, characters or the wheel must stay empty for these messages,
        // while message and lParam are passed on unchanged.
        EXPECT_EQ(e.keyCode, K_VK_NONE);
        EXPECT_EQ(e.virtualKey, 0);
        EXPECT_EQ(e.character, 0);
        EXPECT_EQ(e.wheelDelta, 0);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.lParam, MAKELPARAM(3, 4));
    }
}

TEST_F(KWindowEventFilterTest, CharCarriesTheTypedCharacter) {
    // 't' is 0x74, the same number as VK_F5, so treating wParam as a virtual key here would report
    // a key that was not typed. Hence no virtualKey and no keyCode below.
    KWindowEvent e = Send(WM_CHAR, 't', 0x140001);
    EXPECT_EQ(e.type, K_EVENT_CHAR);
    EXPECT_EQ(e.character, 't');
    EXPECT_EQ(e.virtualKey, 0);
    EXPECT_EQ(e.keyCode, K_VK_NONE);
}

TEST_F(KWindowEventFilterTest, MousePositionIsWhereThePointerIsNow) {
    InputLock lock;
    POINT origin = {0, 0};
    // Mouse positions count from the client area's corner, so the pointer is put 40 right of and
    // 25 below that corner on the screen.
    ClientToScreen(window, &origin);
    ASSERT_TRUE(MovePointerTo(origin.x + 40, origin.y + 25));
    // The message says (1, 2); the pointer has moved on since.
    KWindowEvent e = Send(WM_MOUSEMOVE, 0, MAKELPARAM(1, 2));
    EXPECT_EQ(e.mouseX, 40);
    EXPECT_EQ(e.mouseY, 25);
    EXPECT_EQ(e.lParam, MAKELPARAM(1, 2));
}

TEST_F(KWindowEventFilterTest, AHookSayingFalseStopsCallbackAndDefaultHandling) {
    g_recorder.hookAnswer = false;
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    // The hook runs before anything else, so it has recorded the message even though it refuses
    // it.
    EXPECT_EQ(g_recorder.hooked, std::vector<UINT>{WM_CLOSE});
    EXPECT_TRUE(g_recorder.events.empty());
    EXPECT_FALSE(g_recorder.quit);
    EXPECT_EQ(g_recorder.defaultHandled, 0);
}

TEST_F(KWindowEventFilterTest, ACallbackSayingFalseStopsDefaultHandling) {
    g_recorder.callbackAnswer = false;
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(g_recorder.events.size(), 1u);
    EXPECT_FALSE(g_recorder.quit);
    EXPECT_EQ(g_recorder.defaultHandled, 0);
    // Even a wheel turn that is stopped has handed its delta on.
    KUserInput::SetWheelDelta(0);
    SendMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(g_wheelDelta, 120);
}

TEST_F(KWindowEventFilterTest, WithoutCallbackTheHookStillSeesEverything) {
    // With no callback there is nobody to refuse after the hook, so both messages reach the
    // default handling.
    g_recorder.callback = nullptr;
    SendMessageA(window, WM_USER + 1, 0, 0);
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(g_recorder.hooked, (std::vector<UINT>{WM_USER + 1, WM_CLOSE}));
    EXPECT_TRUE(g_recorder.events.empty());
    EXPECT_TRUE(g_recorder.quit);
    EXPECT_EQ(g_recorder.defaultHandled, 2);
}

TEST_F(KWindowEventFilterTest, WithNeitherEveryMessageGoesOn) {
    g_recorder.hook = nullptr;
    g_recorder.callback = nullptr;
    // Asks the filter directly for its answer; the message sent next shows the same through the
    // window procedure.
    EXPECT_TRUE(KWindowEventFilter::Filter(window, WM_CLOSE, 0, 0, nullptr, nullptr));
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(g_recorder.quit);
}

TEST_F(KWindowEventFilterTest, BothSeeOneMessageHookFirst) {
    SendMessageA(window, WM_KEYDOWN, 'B', 0x300001);
    // One call of each, hook before callback; the count below shows that two true answers let the
    // message through once.
    EXPECT_EQ(g_recorder.order, "hc");
    ASSERT_EQ(g_recorder.hooked.size(), 1u);
    ASSERT_EQ(g_recorder.events.size(), 1u);
    EXPECT_EQ(g_recorder.events[0].keyCode, K_VK_B);
    EXPECT_EQ(g_recorder.defaultHandled, 1);
}

} // namespace
