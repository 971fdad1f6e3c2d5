// What both windows ask of the desktop in the same way, so the two
// renderers cannot drift apart.
#pragma once

#include <windows.h>

class KDesktop {
public:
    // The window counts as in front: it is the foreground window, or, made
    // with a parent, its top-level owner is (such a window is a child or a
    // popup the parent owns, and the platform makes its owner the
    // foreground window, not the window itself).
    static bool IsInForeground(HWND window, HWND parent);
};
