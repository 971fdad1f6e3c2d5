// KDesktop: the foreground rule of both windows.
#include "KDesktop.h"

bool KDesktop::IsInForeground(HWND window, HWND parent) {
    const HWND foreground = GetForegroundWindow();
    if (foreground == nullptr)
        return false;
    if (foreground == window)
        return true;
    return parent != nullptr && foreground == GetAncestor(window, GA_ROOTOWNER);
}
