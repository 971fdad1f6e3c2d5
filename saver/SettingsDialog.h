// The "/c" road: a small modal dialog in which the user picks the renderer;
// OK stores the choice in "preferences.raw" and closes the dialog. When the
// file cannot be written the user is told so over the dialog and can go back
// to it or close it without storing anything.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The product's web address as the dialog's button shows it (no scheme), and
// as the shell is asked to open it.
extern const char kSettingsSiteLabel[];
extern const char kSettingsSiteUrl[];

// The two entries of the renderer box, index 0 and 1.
extern const char kRendererNameD3D[];
extern const char kRendererNameGL[];

// The dialog's caption, also the caption of its message.
extern const char kSettingsCaption[];

// The message shown when the choice cannot be stored, naming the choice as
// the renderer box does; cut to size bytes.
void FormatSaveFailure(int32_t choice, char *text, size_t size);

bool RunSettingsDialog();
INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void OpenWebSite();
