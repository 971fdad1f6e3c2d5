// Process-wide system services: the program's folder and absolute data paths,
// a message box, and a walk over the directory entries matching a pattern.
// The path results live in static buffers that the next call overwrites.
#pragma once

// Size of every fixed path buffer, terminating zero included.
const int K_MAX_PATH = 260;

// What ForEachFile reports an entry as. A file Windows marks hidden or system
// (Explorer's Thumbs.db and desktop.ini) is told apart from the user's own.
const int kFileEntry = 0;
const int kFolderEntry = 1;
const int kHiddenFileEntry = 2;

// How the program's folder is named for the 8-bit file calls (fopen,
// FindFirstFileA, FreeType's own open), which take only names in the ANSI
// code page and of at most 259 bytes: as Windows names it, by its short 8.3
// name, as the current directory ("."), or not at all, when no form fits.
// Then every relative data path names nothing, so that nothing is read
// from or written to another folder.
const int kAppFolderUnusable = 0;
const int kAppFolderAsNamed = 1;
const int kAppFolderShortName = 2;
const int kAppFolderCurrentDirectory = 3;

// Bytes a form of the folder leaves for the longest name the program joins
// to it ("\data\images\<number>.jpg", "\screenshot<number>.tga"): a
// folder longer than K_MAX_PATH - 1 - K_APP_NAME_ROOM (226 bytes) is named
// another way, so that no data path is cut.
const int K_APP_NAME_ROOM = 33;

// Turns a folder's wide path into its short form; false when there is none.
typedef bool (*KShortPathFunction)(const wchar_t *path, wchar_t *shortPath, int size);

// Called once per matching directory entry with its kind (above); false
// stops the walk.
typedef bool (*KFileCallback)(const char *name, int kind, int user);

// The program's folder without a trailing backslash; empty until filled,
// and when no form of it is usable.
extern char g_appDirectory[K_MAX_PATH];
// The copy that GetAppDirectory returns.
extern char g_appDirectoryCopy[K_MAX_PATH];
// The result buffer of MakeAppPath.
extern char g_appPath[K_MAX_PATH];

class KSystem {
public:
    // Fills the program's folder and starts the clock.
    static void InitPaths();
    // Fills g_appDirectory from the program's full wide path (any length),
    // taking the first form of its folder that fits: as named, shortPath's
    // form, the current directory; returns the form taken. InitPaths hands
    // it the module's own path and GetShortPathNameW.
    static int FillAppDirectoryFrom(const wchar_t *modulePath, KShortPathFunction shortPath);
    // The program's folder (filled first when still empty); a shared buffer.
    static const char *GetAppDirectory();
    // The absolute form of a data path, slashes turned into backslashes, cut
    // to 259 bytes; a shared buffer. Empty for a relative path when the
    // folder is unusable.
    static char *MakeAppPath(const char *path);
    // A modal message box with an OK button, owned by the foreground window.
    static void ShowMessage(const char *caption, const char *text);
    // Calls callback for every entry matching the wild-card pattern, in the
    // order the file system reports them, until it returns false.
    static void ForEachFile(const char *pattern, KFileCallback callback, int user);
};
