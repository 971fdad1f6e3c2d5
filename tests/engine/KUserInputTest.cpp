// Keyboard and mouse through the real platform: the key table, key state from
// injected input, the pointer's display count and its position relative to a
// real window.
#include "KUserInput.h"

#include <windows.h>

#include <cstring>

#include <gtest/gtest.h>

#include "TestInput.h"

namespace {

// Pairs a Windows virtual key with the table code expected back. Rows with K_VK_NONE are keys the
// lookup must refuse; 0x10000 + 'A' is 0x10041, which would pass for 'A' (0x41) if the lookup cut
// it to 16 bits.
struct KeyCase {
    int virtualKey;
    int code;
};

// Windows NT (Wine reports NT): the plain Shift and Control keys of key
// messages are not in the table.
const KeyCase kKeyCases[] = {
    {VK_ESCAPE, K_VK_ESCAPE},
    {'A', K_VK_A},
    {'Z', K_VK_Z},
    {'0', K_VK_0},
    {'9', K_VK_9},
    {VK_LEFT, K_VK_LEFT},
    {VK_F12, K_VK_F12},
    {VK_LSHIFT, K_VK_LSHIFT},
    {VK_RCONTROL, K_VK_RCONTROL},
    {VK_SNAPSHOT, K_VK_SNAPSHOT},
    {VK_NEXT, K_VK_NEXT},
    {VK_OEM_7, K_VK_OEM_7},
    {VK_SHIFT, K_VK_NONE},
    {VK_CONTROL, K_VK_NONE},
    {0xE8, K_VK_NONE},
    {0, K_VK_NONE},
    {-1, K_VK_NONE},
    {0x10000 + 'A', K_VK_NONE},
};

class KeyFromVirtualKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyFromVirtualKeyTest, FindsTheCodeOrNone) {
    KUserInput::Init(nullptr);
    EXPECT_EQ(KUserInput::KeyFromVirtualKey(GetParam().virtualKey), GetParam().code)
        << "virtual key " << GetParam().virtualKey;
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyFromVirtualKeyTest, testing::ValuesIn(kKeyCases));

TEST(KUserInputTest, KeyTableIndexesByCodeAndEndsWithNoKey) {
    // Entry i must carry code i, since a code is used directly as the index, as the checks below
    // do.
    for (int i = 0; i < K_KEY_TABLE_SIZE; ++i)
        EXPECT_EQ(g_keyTable[i].code, i);
    EXPECT_EQ(g_keyTable[K_VK_NONE].virtualKey, 9999);
    // The codes must run in the same unbroken order as the virtual keys: i = 25 expects 'Z' (0x5A)
    // at K_VK_A + 25. The digit, number pad and function key loops hold the same rule.
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(g_keyTable[K_VK_A + i].virtualKey, 'A' + i);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(g_keyTable[K_VK_0 + i].virtualKey, '0' + i);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(g_keyTable[K_VK_NUMPAD0 + i].virtualKey, VK_NUMPAD0 + i);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(g_keyTable[K_VK_F1 + i].virtualKey, VK_F1 + i);
}

TEST(KUserInputTest, IsKeyDownFollowsTheRealKey) {
    InputLock lock;
    KUserInput::Init(nullptr);
    EXPECT_FALSE(KUserInput::IsKeyDown(K_VK_ESCAPE));
    // SendKey returns only once the asynchronous key state shows the press, so the next check
    // needs no wait of its own.
    ASSERT_TRUE(SendKey(VK_ESCAPE, false));
    EXPECT_TRUE(KUserInput::IsKeyDown(K_VK_ESCAPE));
    // A key that was not injected must stay up, so an answer of "some key is down" would fail
    // here.
    EXPECT_FALSE(KUserInput::IsKeyDown(K_VK_A));
    ASSERT_TRUE(SendKey(VK_ESCAPE, true));
    EXPECT_FALSE(KUserInput::IsKeyDown(K_VK_ESCAPE));
    KUserInput::WaitKeyReleased(K_VK_ESCAPE); // up already: returns
}

TEST(KUserInputTest, CodesOutsideTheTableAreNeverDown) {
    // Every real key down at once would still not make these true.
    const int codes[] = {K_VK_NONE, -1, K_KEY_TABLE_SIZE, 1000, -100000};
    // -1 and K_KEY_TABLE_SIZE lie just outside the table on either side, while K_VK_NONE has an
    // entry in it. WaitKeyReleased must return for each of them; if it took one for a held key,
    // the test would hang.
    for (int code : codes) {
        EXPECT_FALSE(KUserInput::IsKeyDown(code)) << code;
        KUserInput::WaitKeyReleased(code);
    }
}

TEST(KUserInputTest, InitClearsTheKeyboardState) {
    BYTE keys[256];
    memset(keys, 0, sizeof(keys));
    // 0x80 is the down bit and 0x01 the toggle bit of a key's state, so both kinds have to be
    // cleared.
    keys['A'] = 0x80;
    keys[VK_CAPITAL] = 0x01;
    ASSERT_TRUE(SetKeyboardState(keys));
    KUserInput::Init(nullptr);
    ASSERT_TRUE(GetKeyboardState(keys));
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(keys[i], 0) << "key " << i;
}

TEST(KUserInputTest, SetWheelDeltaKeepsTheLastDelta) {
    KUserInput::SetWheelDelta(-120);
    EXPECT_EQ(g_wheelDelta, -120);
    // The second delta differs in sign and size, so a sum of the two (120) would not pass for the
    // last one.
    KUserInput::SetWheelDelta(240);
    EXPECT_EQ(g_wheelDelta, 240);
}

// The display count without changing it.
int DisplayCount() {
    // ShowCursor returns the new count, one above the old after TRUE; the FALSE call then undoes
    // the step. From -1 it returns 0, which gives -1.
    int count = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    return count;
}

void SetDisplayCount(int count) {
    while (DisplayCount() < count)
        ShowCursor(TRUE);
    while (DisplayCount() > count)
        ShowCursor(FALSE);
}

TEST(KUserInputTest, HideAndShowPointerLeaveTheCountOnTheRightSide) {
    // Both results start from before. Hiding takes at least one step down and ends below 0 (-3 to
    // -4, 2 to -1); showing takes at least one step up and ends at 0 or above (-3 to 0, 2 to 3).
    struct Case {
        int before, afterHide, afterShow;
    } cases[] = {{-3, -4, 0}, {-1, -2, 0}, {0, -1, 1}, {2, -1, 3}};
    int original = DisplayCount();
    for (const Case &c : cases) {
        SetDisplayCount(c.before);
        KUserInput::HidePointer();
        EXPECT_EQ(DisplayCount(), c.afterHide) << "from " << c.before;
        // Set again so that ShowPointer is measured from before, not from what HidePointer left.
        SetDisplayCount(c.before);
        KUserInput::ShowPointer();
        EXPECT_EQ(DisplayCount(), c.afterShow) << "from " << c.before;
    }
    // The count outlives the test, so later tests in this program would otherwise start from the
    // last case.
    SetDisplayCount(original);
}

TEST(KUserInputTest, MouseIsInClientCoordinatesOfTheInputWindow) {
    InputLock lock;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KUserInputTestWindow";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, wc.lpszClassName, "input", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  200, 150, 400, 300, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    KUserInput::Init(window);
    EXPECT_EQ(g_inputWindow, window);

    POINT origin = {0, 0};
    // The frame and title bar push the client area away from the window's corner at (200, 150), so
    // its screen position is asked for, and each offset is added to that.
    ClientToScreen(window, &origin);
    struct Offset {
        int x, y;
    } offsets[] = {{10, 20}, {0, 0}, {-30, -15}, {150, -5}}; // above/left: negative
    for (const Offset &o : offsets) {
        ASSERT_TRUE(MovePointerTo(origin.x + o.x, origin.y + o.y));
        EXPECT_EQ(KUserInput::GetMouseX(), o.x);
        EXPECT_EQ(KUserInput::GetMouseY(), o.y);
    }
    DestroyWindow(window);
    // Cleared so that later tests do not find the handle of a destroyed window.
    g_inputWindow = nullptr;
}

// The arrow as drawn: rows of (first, last, colour) runs, all else clear.
TEST(KUserInputTest, CursorImageIsTheArrow) {
    // The top byte is alpha: both colours are opaque, and the zeros that expected starts with are
    // the clear pixels.
    const uint32_t white = 0xFFFFFFFFu, black = 0xFF000000u;
    uint32_t expected[K_CURSOR_SIZE * K_CURSOR_SIZE] = {};
    auto run = [&](int row, int first, int last, uint32_t colour) {
        for (int x = first; x <= last; ++x)
            expected[row * K_CURSOR_SIZE + x] = colour;
    };
    run(0, 0, 1, white);
    // Each row is one pixel wider than the last: row 8 has white at 0, black from 1 to 8 and white
    // at 9.
    for (int row = 1; row <= 8; ++row) {
        run(row, 0, 0, white);
        run(row, 1, row, black);
        run(row, row + 1, row + 1, white);
    }
    run(9, 0, 0, white), run(9, 1, 7, black), run(9, 8, 8, white);
    run(10, 0, 0, white), run(10, 1, 5, black), run(10, 6, 7, white);
    run(11, 0, 0, white), run(11, 1, 5, black), run(11, 6, 6, white);
    run(12, 0, 0, white), run(12, 1, 2, black), run(12, 3, 3, white);
    run(12, 4, 4, black), run(12, 5, 5, white);
    // Column 3 gets no run and stays clear, between the left edge and the tail.
    run(13, 0, 0, white), run(13, 1, 1, black), run(13, 2, 2, white), run(13, 4, 4, white);
    run(14, 0, 1, white);
    for (int i = 0; i < K_CURSOR_SIZE * K_CURSOR_SIZE; ++i)
        EXPECT_EQ(kCursorImage[i], expected[i]) << "row " << i / 16 << " column " << i % 16;
}

} // namespace
