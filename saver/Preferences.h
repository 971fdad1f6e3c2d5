// "preferences.raw": the stored renderer choice, one 4-byte little-endian
// integer (0 Direct3D, anything else OpenGL), read at every start and written
// after the settings dialog.
#pragma once

#include <cstdint>

// The stored renderer index; 0 (Direct3D) while nothing is stored.
extern int32_t g_rendererChoice;

// Sets *choice from the file at path. A missing file, or one shorter than
// the 4 bytes of the value, leaves *choice unchanged and returns false.
bool ReadRendererChoice(const char *path, int32_t *choice);

// Creates or overwrites the file at path with the 4 bytes of choice.
bool WriteRendererChoice(const char *path, int32_t choice);

// Reads g_rendererChoice from "preferences.raw" beside the program.
void LoadPreferences();

// Writes g_rendererChoice to "preferences.raw" beside the program; false
// when the file cannot be written (a read-only folder, a folder of that
// name, a folder that has no usable name).
bool SavePreferences();
