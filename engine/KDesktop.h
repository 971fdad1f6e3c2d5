// What both windows ask of the desktop in the same way, so the two
// renderers cannot drift apart: the display-settings record they hand to the
// platform and the foreground rule of their inactive waits.
#pragma once

#include <windows.h>

class KDesktop {
public:
    // The display-settings record as both windows hand it over: DEVMODEA
    // without its panning fields.
    static constexpr WORD kDisplaySettingsSize = 148;
    // A zero-filled record of that size.
    static void ClearDisplaySettings(DEVMODEA *record);

    // The window counts as in front: it is the foreground window, or, made
    // with a parent, its top-level owner is (such a window is a child or a
    // popup the parent owns, and the platform makes its owner the
    // foreground window, not the window itself).
    static bool IsInForeground(HWND window, HWND parent);
};
