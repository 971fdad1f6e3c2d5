/*
 * Lets the user pick a renderer in a modal dialog, with g_rendererChoice as the only link between
 * the dialog and the stored file. RunSettingsDialog loads it, the dialog procedure shows it as the
 * combo box selection and OK writes the new selection back, after which it is saved. The combo box
 * index is itself the stored value, so the entries must keep their order.
 */
#include "SettingsDialog.h"

#include <shellapi.h>

#include "Preferences.h"
#include "ResourceIds.h"

const char kSettingsSiteLabel[] = "www.ambergate.example";
const char kSettingsSiteUrl[] = "http://www.ambergate.example";

const char kRendererNameD3D[] = "Direct 3D (More compatible)";
const char kRendererNameGL[] = "OpenGL (Faster and smoother)";

namespace {

void PlaceDialog(HWND dialog) {
    // The caption height (pixels) is added to the height in dialog units.
    RECT rect;
    SetRect(&rect, 0, 0, 190, 120 + GetSystemMetrics(SM_CYCAPTION));
    MapDialogRect(dialog, &rect);
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    // The top edge is worked out from the full height, but the window is made 80 pixels shorter.
    // On a 600-pixel screen a mapped height of 300 gives a top of 150 and a window 220 high.
    MoveWindow(dialog, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height - 80, FALSE);
}

} // namespace

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    switch (message) {
    case WM_INITDIALOG: {
        PlaceDialog(dialog);
        HWND combo = GetDlgItem(dialog, IDC_RENDERER_COMBO);
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kRendererNameD3D));
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kRendererNameGL));
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(g_rendererChoice), 0);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SETTINGS_OK:
            // Only OK changes the global. After Close it still holds the loaded value, and
            // RunSettingsDialog writes that same number back.
            g_rendererChoice = static_cast<int32_t>(
                SendMessageA(GetDlgItem(dialog, IDC_RENDERER_COMBO), CB_GETCURSEL, 0, 0));
            EndDialog(dialog, 1);
            break;
        case IDC_SETTINGS_CLOSE:
            EndDialog(dialog, 0);
            break;
        case IDC_WEB_SITE:
            OpenWebSite();
            break;
        default:
            // Escape (IDCANCEL) included: only OK closes the dialog.
            break;
        }
        return TRUE;
    default:
        return FALSE;
    }
}

bool RunSettingsDialog() {
    LoadPreferences();
    // This call returns only once EndDialog has been called, so the save below sees the user's
    // choice.
    DialogBoxParamA(GetModuleHandleA(nullptr), "DIALOGINTRO", nullptr, SettingsDialogProc, 0);
    SavePreferences();
    return true;
}

void OpenWebSite() {
    ShellExecuteA(nullptr, "open", kSettingsSiteUrl, nullptr, nullptr, SW_SHOWMAXIMIZED);
}
