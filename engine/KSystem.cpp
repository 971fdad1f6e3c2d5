// Program folder, absolute data paths, message box and directory walk over
// the Win32 API. The folder is found with the wide calls and handed to the
// rest of the program in a form the 8-bit calls reach whole.
#include "KSystem.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "KClock.h"

char g_appDirectory[K_MAX_PATH];
char g_appDirectoryCopy[K_MAX_PATH];
char g_appPath[K_MAX_PATH];

namespace {

// The longest path Windows names, terminating zero included.
const int kWidePathSize = 32768;
// The longest folder, in bytes, that leaves room for every data name.
const int kFolderBytes = K_MAX_PATH - 1 - K_APP_NAME_ROOM;

// The form g_appDirectory holds; -1 until first filled.
int g_appFolderForm = -1;

wchar_t g_modulePath[kWidePathSize];
wchar_t g_folderPath[kWidePathSize];
wchar_t g_shortPath[kWidePathSize];

// Puts the wide name into g_appDirectory when the 8-bit calls, which turn
// it back with the same code page, reach the very same name, and it leaves
// the room of every data name.
bool SetAnsiFolder(const wchar_t *folder, int length) {
    g_appDirectory[0] = 0;
    if (length <= 0 || length > kFolderBytes)
        return false;
    int bytes = WideCharToMultiByte(CP_ACP, 0, folder, length, g_appDirectory, kFolderBytes,
                                    nullptr, nullptr);
    wchar_t back[K_MAX_PATH];
    bool same = bytes > 0 &&
                MultiByteToWideChar(CP_ACP, 0, g_appDirectory, bytes, back, K_MAX_PATH) == length &&
                wmemcmp(back, folder, length) == 0;
    g_appDirectory[same ? bytes : 0] = 0;
    return same;
}

bool ShortPathName(const wchar_t *path, wchar_t *shortPath, int size) {
    DWORD length = GetShortPathNameW(path, shortPath, (DWORD)size);
    return length > 0 && length < (DWORD)size;
}

void FillAppDirectory() {
    DWORD length = GetModuleFileNameW(nullptr, g_modulePath, kWidePathSize);
    // A name that fills the buffer is cut, and a cut name is never used.
    if (length == 0 || length >= (DWORD)kWidePathSize) {
        g_appDirectory[0] = 0;
        g_appFolderForm = kAppFolderUnusable;
    } else {
        KSystem::FillAppDirectoryFrom(g_modulePath, ShortPathName);
    }
    KClock::Init();
}

void FillWhenEmpty() {
    if (g_appDirectory[0] == 0 && g_appFolderForm != kAppFolderUnusable)
        FillAppDirectory();
}

} // namespace

int KSystem::FillAppDirectoryFrom(const wchar_t *modulePath, KShortPathFunction shortPath) {
    int length = (int)wcsnlen(modulePath, kWidePathSize - 1);
    // The first character is never taken as the cut, so "\name" keeps its
    // root; a name without a backslash stays whole.
    int folderLength = length;
    for (int i = length - 1; i >= 1; --i) {
        if (modulePath[i] == L'\\') {
            folderLength = i;
            break;
        }
    }
    wmemcpy(g_folderPath, modulePath, folderLength);
    g_folderPath[folderLength] = 0;

    if (SetAnsiFolder(g_folderPath, folderLength)) {
        g_appFolderForm = kAppFolderAsNamed;
    } else if (shortPath && shortPath(g_folderPath, g_shortPath, kWidePathSize) &&
               SetAnsiFolder(g_shortPath, (int)wcsnlen(g_shortPath, kWidePathSize))) {
        g_appFolderForm = kAppFolderShortName;
    } else if (folderLength <= kFolderBytes && SetCurrentDirectoryW(g_folderPath)) {
        // Relative names reach the folder through the wide call; nothing in
        // the program changes the current directory afterwards.
        strcpy(g_appDirectory, ".");
        g_appFolderForm = kAppFolderCurrentDirectory;
    } else {
        g_appDirectory[0] = 0;
        g_appFolderForm = kAppFolderUnusable;
    }
    return g_appFolderForm;
}

void KSystem::InitPaths() {
    FillAppDirectory();
}

const char *KSystem::GetAppDirectory() {
    FillWhenEmpty();
    memcpy(g_appDirectoryCopy, g_appDirectory, sizeof(g_appDirectoryCopy));
    g_appDirectoryCopy[K_MAX_PATH - 1] = 0;
    return g_appDirectoryCopy;
}

char *KSystem::MakeAppPath(const char *path) {
    memset(g_appPath, 0, sizeof(g_appPath));
    FillWhenEmpty();

    if (path[0] == '\\' || path[0] == ':' || path[0] == '/')
        ++path;
    // A drive letter makes the path absolute already. The first byte is
    // tested so that an empty rest is not read past its end.
    int written;
    if (path[0] != 0 && path[1] == ':')
        written = snprintf(g_appPath, sizeof(g_appPath), "%s", path);
    else if (g_appFolderForm == kAppFolderUnusable)
        return g_appPath; // the folder has no name that reaches it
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
