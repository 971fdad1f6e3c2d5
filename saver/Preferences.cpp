/*
 * Keeps the renderer choice in memory and copies it to and from a file as raw bytes.
 */
#include "Preferences.h"

#include <cstdio>

#include "KSystem.h"

int32_t g_rendererChoice = 0;

namespace {
const char kPreferencesFile[] = "preferences.raw";
}

bool ReadRendererChoice(const char *path, int32_t *choice) {
    FILE *file = fopen(path, "rb");
    if (!file) {
        return false;
    }
    // Read into a copy so that a short file changes nothing.
    int32_t value = 0;
    bool complete = fread(&value, sizeof(value), 1, file) == 1;
    fclose(file);
    if (complete) {
        *choice = value;
    }
    return complete;
}

bool WriteRendererChoice(const char *path, int32_t choice) {
    FILE *file = fopen(path, "wb");
    if (!file) {
        return false;
    }
    bool written = fwrite(&choice, sizeof(choice), 1, file) == 1;
    // Buffered bytes may reach the disk only at the close, so its result counts too; fclose stands
    // first so that a failed write still closes the file.
    return fclose(file) == 0 && written;
}

void LoadPreferences() {
    // The result is ignored: a failed read keeps the current choice.
    ReadRendererChoice(KSystem::MakeAppPath(kPreferencesFile), &g_rendererChoice);
}

bool SavePreferences() {
    return WriteRendererChoice(KSystem::MakeAppPath(kPreferencesFile), g_rendererChoice);
}
