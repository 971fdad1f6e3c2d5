#include "SettingsDialog.h"

#include <shellapi.h>

#include <cstdio>

#include "Preferences.h"
#include "ResourceIds.h"

const char kSettingsSiteLabel[] = "www.ambergate.example";
const char kSettingsSiteUrl[] = "http://www.ambergate.example";

const char kRendererNameD3D[] = "Direct 3D (More compatible)";
const char kRendererNameGL[] = "OpenGL (Faster and smoother)";

const char kSettingsCaption[] = "Wendmere screensaver";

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

// Stores the choice and closes the dialog with result. When the file cannot
// be written the user is told, over the dialog, and chooses: Retry keeps the
// dialog open to try again, Cancel closes it without storing anything.
void SaveAndClose(HWND dialog, INT_PTR result) {
    if (SavePreferences()) {
        EndDialog(dialog, result);
        return;
    }
    char text[512];
    FormatSaveFailure(g_rendererChoice, text, sizeof(text));
    if (MessageBoxA(dialog, text, kSettingsCaption, MB_RETRYCANCEL | MB_ICONWARNING) == IDCANCEL)
        EndDialog(dialog, 0);
}

} // namespace

void FormatSaveFailure(int32_t choice, char *text, size_t size) {
    const char *name = choice == 0 ? kRendererNameD3D : choice == 1 ? kRendererNameGL : nullptr;
    snprintf(text, size,
             "The renderer%s%s%s could not be saved: preferences.raw cannot be written in the "
             "screensaver's folder.\n\nRetry to go back to the settings and press OK again, or "
             "Cancel to close them without saving.",
             name ? " \"" : "", name ? name : "", name ? "\"" : "");
}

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
            g_rendererChoice = static_cast<int32_t>(
                SendMessageA(GetDlgItem(dialog, IDC_RENDERER_COMBO), CB_GETCURSEL, 0, 0));
            SaveAndClose(dialog, 1);
            break;
        case IDC_SETTINGS_CLOSE:
            SaveAndClose(dialog, 0);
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
    // The dialog stores the choice itself before it closes, so that a file
    // that cannot be written is told while the dialog is still there.
    DialogBoxParamA(GetModuleHandleA(nullptr), "DIALOGINTRO", nullptr, SettingsDialogProc, 0);
    return true;
}

void OpenWebSite() {
    ShellExecuteA(nullptr, "open", kSettingsSiteUrl, nullptr, nullptr, SW_SHOWMAXIMIZED);
}
