// Keyboard and mouse over the Win32 API: the key table, the pointer, and the
// software cursor, which draws through whatever renderer the factory makes.
#include "KUserInput.h"

#include <cstring>

#include "KGraphic.h"
#include "KRenderFactory.h"

// The window last given to Init; pointer positions are converted to its client area.
HWND g_inputWindow;
// Holds the last value given to SetWheelDelta; a new one replaces it and is not added to it.
int16_t g_wheelDelta;
// Owned here: made by the first DrawSoftwareCursor, null before that and again after
// FreeSoftwareCursor.
KGraphic *g_softwareCursor;

// Entry i has code i, so a key code indexes the table.
KKeyEntry g_keyTable[K_KEY_TABLE_SIZE] = {
    {K_VK_LEFT, VK_LEFT},
    {K_VK_UP, VK_UP},
    {K_VK_DOWN, VK_DOWN},
    {K_VK_RIGHT, VK_RIGHT},
    {K_VK_SPACE, VK_SPACE},
    {K_VK_LSHIFT, VK_LSHIFT},
    {K_VK_RSHIFT, VK_RSHIFT},
    {K_VK_RETURN, VK_RETURN},
    {K_VK_RCONTROL, VK_RCONTROL},
    {K_VK_LCONTROL, VK_LCONTROL},
    {K_VK_F1, VK_F1},
    {K_VK_F2, VK_F2},
    {K_VK_F3, VK_F3},
    {K_VK_F4, VK_F4},
    {K_VK_F5, VK_F5},
    {K_VK_F6, VK_F6},
    {K_VK_F7, VK_F7},
    {K_VK_F8, VK_F8},
    {K_VK_F9, VK_F9},
    {K_VK_F10, VK_F10},
    {K_VK_F11, VK_F11},
    {K_VK_F12, VK_F12},
    {K_VK_BACK, VK_BACK},
    {K_VK_TAB, VK_TAB},
    {K_VK_ESCAPE, VK_ESCAPE},
    {K_VK_A, 'A'},
    {K_VK_B, 'B'},
    {K_VK_C, 'C'},
    {K_VK_D, 'D'},
    {K_VK_E, 'E'},
    {K_VK_F, 'F'},
    {K_VK_G, 'G'},
    {K_VK_H, 'H'},
    {K_VK_I, 'I'},
    {K_VK_J, 'J'},
    {K_VK_K, 'K'},
    {K_VK_L, 'L'},
    {K_VK_M, 'M'},
    {K_VK_N, 'N'},
    {K_VK_O, 'O'},
    {K_VK_P, 'P'},
    {K_VK_Q, 'Q'},
    {K_VK_R, 'R'},
    {K_VK_S, 'S'},
    {K_VK_T, 'T'},
    {K_VK_U, 'U'},
    {K_VK_V, 'V'},
    {K_VK_W, 'W'},
    {K_VK_X, 'X'},
    {K_VK_Y, 'Y'},
    {K_VK_Z, 'Z'},
    {K_VK_0, '0'},
    {K_VK_1, '1'},
    {K_VK_2, '2'},
    {K_VK_3, '3'},
    {K_VK_4, '4'},
    {K_VK_5, '5'},
    {K_VK_6, '6'},
    {K_VK_7, '7'},
    {K_VK_8, '8'},
    {K_VK_9, '9'},
    {K_VK_NUMPAD0, VK_NUMPAD0},
    {K_VK_NUMPAD1, VK_NUMPAD1},
    {K_VK_NUMPAD2, VK_NUMPAD2},
    {K_VK_NUMPAD3, VK_NUMPAD3},
    {K_VK_NUMPAD4, VK_NUMPAD4},
    {K_VK_NUMPAD5, VK_NUMPAD5},
    {K_VK_NUMPAD6, VK_NUMPAD6},
    {K_VK_NUMPAD7, VK_NUMPAD7},
    {K_VK_NUMPAD8, VK_NUMPAD8},
    {K_VK_NUMPAD9, VK_NUMPAD9},
    {K_VK_MULTIPLY, VK_MULTIPLY},
    {K_VK_ADD, VK_ADD},
    {K_VK_SUBTRACT, VK_SUBTRACT},
    {K_VK_DECIMAL, VK_DECIMAL},
    {K_VK_DIVIDE, VK_DIVIDE},
    {K_VK_CLEAR, VK_CLEAR},
    {K_VK_MENU, VK_MENU},
    {K_VK_LWIN, VK_LWIN},
    {K_VK_RWIN, VK_RWIN},
    {K_VK_NUMLOCK, VK_NUMLOCK},
    {K_VK_SCROLL, VK_SCROLL},
    {K_VK_OEM_1, VK_OEM_1},
    {K_VK_OEM_PLUS, VK_OEM_PLUS},
    {K_VK_OEM_COMMA, VK_OEM_COMMA},
    {K_VK_OEM_MINUS, VK_OEM_MINUS},
    {K_VK_OEM_PERIOD, VK_OEM_PERIOD},
    {K_VK_OEM_2, VK_OEM_2},
    {K_VK_OEM_3, VK_OEM_3},
    {K_VK_OEM_4, VK_OEM_4},
    {K_VK_OEM_5, VK_OEM_5},
    {K_VK_OEM_6, VK_OEM_6},
    {K_VK_OEM_7, VK_OEM_7},
    {K_VK_END, VK_END},
    {K_VK_HOME, VK_HOME},
    {K_VK_DELETE, VK_DELETE},
    {K_VK_INSERT, VK_INSERT},
    {K_VK_SNAPSHOT, VK_SNAPSHOT},
    {K_VK_PRIOR, VK_PRIOR},
    {K_VK_NEXT, VK_NEXT},
    {K_VK_NONE, 9999},
};

namespace {

const uint32_t W = 0xFFFFFFFFu; // opaque white
const uint32_t B = 0xFF000000u; // opaque black
const uint32_t o = 0;           // transparent

// Windows 9x key messages carry VK_SHIFT and VK_CONTROL, not the left/right
// keys; these many leading entries hold the four that change there.
const int kSideKeyEntries = 20;

// The picture keeps the array it was made from (for UpdateFromPixels) and may
// rewrite it, so it gets a copy it can own rather than the constant.
uint32_t g_cursorPixels[K_CURSOR_SIZE * K_CURSOR_SIZE];

// Guards the direct indexing of g_keyTable in IsKeyDown. K_VK_NONE passes, being the last entry,
// and is turned away there by its virtual key.
bool IsTableCode(int keyCode) {
    return keyCode >= 0 && keyCode < K_KEY_TABLE_SIZE;
}

} // namespace

// clang-format off
const uint32_t kCursorImage[K_CURSOR_SIZE * K_CURSOR_SIZE] = {
    W, W, o, o, o, o, o, o, o, o, o, o, o, o, o, o,
    W, B, W, o, o, o, o, o, o, o, o, o, o, o, o, o,
    W, B, B, W, o, o, o, o, o, o, o, o, o, o, o, o,
    W, B, B, B, W, o, o, o, o, o, o, o, o, o, o, o,
    W, B, B, B, B, W, o, o, o, o, o, o, o, o, o, o,
    W, B, B, B, B, B, W, o, o, o, o, o, o, o, o, o,
    W, B, B, B, B, B, B, W, o, o, o, o, o, o, o, o,
    W, B, B, B, B, B, B, B, W, o, o, o, o, o, o, o,
    W, B, B, B, B, B, B, B, B, W, o, o, o, o, o, o,
    W, B, B, B, B, B, B, B, W, o, o, o, o, o, o, o,
    W, B, B, B, B, B, W, W, o, o, o, o, o, o, o, o,
    W, B, B, B, B, B, W, o, o, o, o, o, o, o, o, o,
    W, B, B, W, B, W, o, o, o, o, o, o, o, o, o, o,
    W, B, W, o, W, o, o, o, o, o, o, o, o, o, o, o,
    W, W, o, o, o, o, o, o, o, o, o, o, o, o, o, o,
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,
};
// clang-format on

void KUserInput::Init(HWND window) {
    // Stored before the version checks, whose early returns would otherwise leave the pointer
    // methods with the previous window.
    g_inputWindow = window;

    // Clears the calling thread's key table, toggle states included. IsKeyDown asks for the
    // asynchronous state instead, so this does not make a held key read as up.
    BYTE keys[256];
    memset(keys, 0, sizeof(keys));
    SetKeyboardState(keys);

    OSVERSIONINFOA version;
    memset(&version, 0, sizeof(version));
    // GetVersionExA requires the structure's size to be filled in beforehand and fails without it.
    version.dwOSVersionInfoSize = sizeof(version);
    if (!GetVersionExA(&version))
        return;
    // The NT family tells left from right keys, so the table stays as it is.
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT)
        return;

    // After this either Shift key satisfies both Shift codes, and likewise for Control.
    // KeyFromVirtualKey then returns the earlier entry of each pair: K_VK_LSHIFT for VK_SHIFT and
    // K_VK_RCONTROL for VK_CONTROL. Entries are picked by code, not by virtual key, so running
    // Init again gives the same table.
    for (int i = 0; i < kSideKeyEntries; ++i) {
        int code = g_keyTable[i].code;
        if (code == K_VK_LSHIFT || code == K_VK_RSHIFT)
            g_keyTable[i].virtualKey = VK_SHIFT;
        if (code == K_VK_RCONTROL || code == K_VK_LCONTROL)
            g_keyTable[i].virtualKey = VK_CONTROL;
    }
}

bool KUserInput::IsKeyDown(int keyCode) {
    if (!IsTableCode(keyCode))
        return false;
    int virtualKey = g_keyTable[keyCode].virtualKey;
    // K_VK_NONE's 9999 is no virtual key at all; never ask the platform.
    if (virtualKey > 0xFF)
        return false;
    // The top bit means down at this moment; the low bit, a press since an earlier call, is masked
    // out.
    return (GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

// Spins without sleeping, so the calling thread is held and a processor kept busy until the key
// goes up. A code outside the table, or K_VK_NONE, returns at once because IsKeyDown is false for
// it.
void KUserInput::WaitKeyReleased(int keyCode) {
    while (IsKeyDown(keyCode)) {
    }
}

// Searches from the front, so the first entry wins when two share a virtual key. The match is
// tested before the end marker, and both ways out of the loop at that marker give K_VK_NONE.
int KUserInput::KeyFromVirtualKey(int virtualKey) {
    for (int i = 0; i < K_KEY_TABLE_SIZE; ++i) {
        if (g_keyTable[i].virtualKey == virtualKey)
            return g_keyTable[i].code;
        if (g_keyTable[i].code == K_VK_NONE)
            break;
    }
    return K_VK_NONE;
}

namespace {

// Reads both coordinates in one go, in screen coordinates first and then relative to the input
// window's client area.
POINT MouseInClient() {
    POINT point = {0, 0};
    GetCursorPos(&point);
    ScreenToClient(g_inputWindow, &point);
    return point;
}

} // namespace

// Negative when the pointer is left of the client area. GetMouseX and GetMouseY each read the
// pointer anew, so a pair of calls can straddle a movement.
int16_t KUserInput::GetMouseX() {
    return (int16_t)MouseInClient().x;
}

int16_t KUserInput::GetMouseY() {
    return (int16_t)MouseInClient().y;
}

void KUserInput::SetWheelDelta(int16_t delta) {
    g_wheelDelta = delta;
}

// ShowCursor returns the new display count, and the pointer shows while that is 0 or more. From -3
// this takes three calls; when already visible it still raises the count by one.
void KUserInput::ShowPointer() {
    while (ShowCursor(TRUE) < 0) {
    }
}

// Counts down until the result is negative: from 2 it takes three calls, ending at -1. It undoes
// any number of earlier ShowPointer calls.
void KUserInput::HidePointer() {
    while (ShowCursor(FALSE) >= 0) {
    }
}

// Needs Init to have set the input window, since the arrow is placed in its client coordinates.
void KUserInput::DrawSoftwareCursor() {
    if (!g_softwareCursor) {
        g_softwareCursor = KRenderFactory::CreateGraphic();
        // Without a picture nothing is drawn, and the next call tries again.
        if (!g_softwareCursor)
            return;
        // Refilled each time the picture is made, so an arrow made after FreeSoftwareCursor starts
        // from the constant image and not from pixels the former picture may have changed.
        memcpy(g_cursorPixels, kCursorImage, sizeof(g_cursorPixels));
        g_softwareCursor->MakeFromPixels(g_cursorPixels, K_CURSOR_SIZE, K_CURSOR_SIZE, false);
    }
    // A single reading supplies both coordinates, so the arrow is not placed with x and y from
    // different moments.
    POINT mouse = MouseInClient();
    // The tip is pixel (0, 0), so no offset is applied: a pointer at (100, 50) puts the arrow over
    // columns 100 to 115 and rows 50 to 65.
    g_softwareCursor->BlitAlpha(0, 0, K_CURSOR_SIZE, K_CURSOR_SIZE, (int16_t)mouse.x,
                                (int16_t)mouse.y, false, false);
}

void KUserInput::FreeSoftwareCursor() {
    delete g_softwareCursor;
    // The null makes the next draw build a new picture and turns a repeated call into a harmless
    // delete of null.
    g_softwareCursor = nullptr;
}
