// The "/c" road: a small modal dialog in which the user picks the renderer;
// the choice is stored in "preferences.raw" however the dialog ends.
#pragma once

#include <windows.h>

// The product's web address as the dialog's button shows it (no scheme), and
// as the shell is asked to open it.
extern const char kSettingsSiteLabel[];
extern const char kSettingsSiteUrl[];

// The two entries of the renderer box, index 0 and 1.
extern const char kRendererNameD3D[];
extern const char kRendererNameGL[];

bool RunSettingsDialog();
INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void OpenWebSite();
