// Real input in tests. The pointer and the keyboard are one for every test
// program on the display, and ctest runs them in parallel: a test that moves
// the pointer or injects keys holds InputLock, a mutex shared by all programs
// of the Wine prefix.
// Under Wine the X server reports a warp back a little later, so a move is
// followed until the platform shows it; an injected key likewise shows in the
// key state only a little later, and the window's thread may be slower still
// to look. Every wait here is for the state it needs, bounded by
// kInputWaitMs, never for a fixed time.
#pragma once

#include <windows.h>

#include <thread>
#include <utility>
#include <vector>

// The longest any wait for the platform lasts: far more than a busy machine
// takes, so that reaching it means the state never came.
const DWORD kInputWaitMs = 10000;

// Takes and handles the messages queued for this thread.
inline void PumpQueuedMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Polls condition() until it holds, handling this thread's messages meanwhile
// (which also lets Wine take its X events). False if it still does not hold
// after timeoutMs.
template <typename Condition> bool WaitUntil(Condition condition, DWORD timeoutMs = kInputWaitMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition())
            return true;
        if (GetTickCount() - start >= timeoutMs)
            return false;
        PumpQueuedMessages();
        Sleep(5);
    }
}

inline bool KeyShowsDown(WORD vk) {
    return (GetAsyncKeyState(vk) & 0x8000) != 0;
}

// Injects vk going down (up false) or up and waits until the asynchronous key
// state shows it. False if it never does.
inline bool SendKey(WORD vk, bool up) {
    INPUT input;
    ZeroMemory(&input, sizeof input);
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, 0));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    if (vk == VK_SNAPSHOT)
        input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    if (SendInput(1, &input, sizeof input) != 1)
        return false;
    return WaitUntil([vk, up] { return KeyShowsDown(vk) != up; });
}

// Wine brings its key state in line with the X server's when one of its
// windows gets the X focus. That focus comes a while after the window was
// made (longer on a busy machine), and X knows nothing of injected keys, so a
// key injected before it arrives is let go again. A FocusKeyResync made before
// the window holds a key that nothing reads; Wait, after the window is made,
// waits until the window's focus has let that key go, after which injected
// keys stay as they are put.
class FocusKeyResync {
public:
    FocusKeyResync() : held(SendKey(kProbe, false)) {}
    ~FocusKeyResync() {
        if (KeyShowsDown(kProbe))
            SendKey(kProbe, true);
    }
    FocusKeyResync(const FocusKeyResync &) = delete;
    FocusKeyResync &operator=(const FocusKeyResync &) = delete;

    // True once the focus has let the key go.
    bool Wait() {
        return held && WaitUntil([] { return !KeyShowsDown(kProbe); });
    }

private:
    static const WORD kProbe = VK_F11;
    bool held;
};

// Lets keys go, one after another, from a thread of its own once ready()
// holds: the window's thread meanwhile acts on them being down, then waits
// for them to go up. When ready() never holds, the keys go after kInputWaitMs
// all the same, so that the window's thread is not left waiting.
class KeyRelease {
public:
    template <typename Ready>
    KeyRelease(Ready ready, std::vector<WORD> keys)
        : thread([this, ready, keys = std::move(keys)] {
              readySeen = WaitUntil(ready);
              for (WORD vk : keys)
                  keysUp = SendKey(vk, true) && keysUp;
          }) {}
    ~KeyRelease() {
        if (thread.joinable())
            thread.join();
    }
    KeyRelease(const KeyRelease &) = delete;
    KeyRelease &operator=(const KeyRelease &) = delete;

    // Waits for the thread; true when ready() held and every key showed up.
    bool Join() {
        thread.join();
        return readySeen && keysUp;
    }

private:
    // Set before the thread starts, read only after it ends.
    bool readySeen = false;
    bool keysUp = true;
    std::thread thread;
};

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
