// Program folder, absolute data paths, message box and directory walk over
// the Win32 API.
#include "KSystem.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "KClock.h"

char g_appDirectory[K_MAX_PATH];
char g_appDirectoryCopy[K_MAX_PATH];
char g_appPath[K_MAX_PATH];

namespace {

void FillAppDirectory() {
    DWORD length = GetModuleFileNameA(nullptr, g_appDirectory, K_MAX_PATH);
    // A name that fills the buffer may come back without its terminating
    // zero (older systems); a failure leaves nothing usable.
    if (length >= (DWORD)K_MAX_PATH)
        length = K_MAX_PATH - 1;
    g_appDirectory[length] = 0;
    // The first byte is never taken as the cut, so "\name" keeps its root.
    for (int i = (int)length - 1; i >= 1; --i) {
        if (g_appDirectory[i] == '\\') {
            g_appDirectory[i] = 0;
            break;
        }
    }
    KClock::Init();
}

} // namespace

void KSystem::InitPaths() {
    FillAppDirectory();
}

const char *KSystem::GetAppDirectory() {
    if (g_appDirectory[0] == 0)
        FillAppDirectory();
    memcpy(g_appDirectoryCopy, g_appDirectory, sizeof(g_appDirectoryCopy));
    g_appDirectoryCopy[K_MAX_PATH - 1] = 0;
    return g_appDirectoryCopy;
}

char *KSystem::MakeAppPath(const char *path) {
    memset(g_appPath, 0, sizeof(g_appPath));
    if (g_appDirectory[0] == 0)
        FillAppDirectory();

    if (path[0] == '\\' || path[0] == ':' || path[0] == '/')
        ++path;
    // A drive letter makes the path absolute already. The first byte is
    // tested so that an empty rest is not read past its end.
    int written;
    if (path[0] != 0 && path[1] == ':')
        written = snprintf(g_appPath, sizeof(g_appPath), "%s", path);
    else
        written = snprintf(g_appPath, sizeof(g_appPath), "%s\\%s", g_appDirectory, path);
    (void)written; // a longer result is cut to the buffer on purpose

    for (char *c = g_appPath; *c; ++c)
        if (*c == '/')
            *c = '\\';
    return g_appPath;
}

void KSystem::ShowMessage(const char *caption, const char *text) {
    MessageBoxA(GetForegroundWindow(), text, caption, MB_OK);
}

void KSystem::ForEachFile(const char *pattern, KFileCallback callback, int user) {
    if (!pattern || !callback)
        return;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        int kind = kFileEntry;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            kind = kFolderEntry;
        } else if (entry.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) {
            kind = kHiddenFileEntry;
        }
        if (!callback(entry.cFileName, kind, user))
            break;
    } while (FindNextFileA(search, &entry));
    FindClose(search);
}
