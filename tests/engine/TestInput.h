// Real input in tests. The pointer and the keyboard are one for every test
// program on the display, and ctest runs them in parallel: a test that moves
// the pointer or injects keys holds InputLock, a mutex shared by all programs
// of the Wine prefix.
// Under Wine the X server reports a warp back a little later, so a move is
// followed until the platform shows it.
#pragma once

#include <windows.h>

class InputLock {
public:
    InputLock() : mutex(CreateMutexA(nullptr, FALSE, "wendmere-tests-input")) {
        if (mutex)
            WaitForSingleObject(mutex, 60000);
    }
    ~InputLock() {
        if (!mutex)
            return;
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
    InputLock(const InputLock &) = delete;
    InputLock &operator=(const InputLock &) = delete;

private:
    HANDLE mutex;
};

// Moves the pointer to the screen position and waits (at most about two
// seconds) until GetCursorPos has reported it on several polls in a row: the
// X server's answer to an earlier warp can still move it back meanwhile.
// False if it never settles there.
inline bool MovePointerTo(int x, int y) {
    if (!SetCursorPos(x, y))
        return false;
    int steady = 0;
    for (int i = 0; i < 200 && steady < 5; ++i) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        POINT now;
        GetCursorPos(&now);
        if (now.x == x && now.y == y) {
            ++steady;
        } else {
            steady = 0;
            SetCursorPos(x, y);
        }
        Sleep(10);
    }
    return steady >= 5;
}
