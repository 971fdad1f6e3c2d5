// KDesktop: the display-settings record and the foreground rule of both
// windows.
#include "KDesktop.h"

#include <cstddef>
#include <cstring>

// The first panning field must start at byte 148, or dmSize would cut the record elsewhere.
static_assert(offsetof(DEVMODEA, dmPanningWidth) == KDesktop::kDisplaySettingsSize,
              "DEVMODEA layout");

void KDesktop::ClearDisplaySettings(DEVMODEA *record) {
    memset(record, 0, sizeof *record);
    // Set after the memset, which would clear it.
    record->dmSize = kDisplaySettingsSize;
}

bool KDesktop::IsInForeground(HWND window, HWND parent) {
    const HWND foreground = GetForegroundWindow();
    // There may be no foreground window; a null window must not match that.
    if (foreground == nullptr)
        return false;
    if (foreground == window)
        return true;
    return parent != nullptr && foreground == GetAncestor(window, GA_ROOTOWNER);
}
