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

// Called once per matching directory entry with its kind (above); false
// stops the walk.
typedef bool (*KFileCallback)(const char *name, int kind, int user);

// The program's folder without a trailing backslash; empty until filled.
extern char g_appDirectory[K_MAX_PATH];
// The copy that GetAppDirectory returns.
extern char g_appDirectoryCopy[K_MAX_PATH];
// The result buffer of MakeAppPath.
extern char g_appPath[K_MAX_PATH];

class KSystem {
public:
    // Fills the program's folder and starts the clock.
    static void InitPaths();
    // The program's folder (filled first when still empty); a shared buffer.
    static const char *GetAppDirectory();
    // The absolute form of a data path, slashes turned into backslashes, cut
    // to 259 bytes; a shared buffer.
    static char *MakeAppPath(const char *path);
    // A modal message box with an OK button, owned by the foreground window.
    static void ShowMessage(const char *caption, const char *text);
    // Calls callback for every entry matching the wild-card pattern, in the
    // order the file system reports them, until it returns false.
    static void ForEachFile(const char *pattern, KFileCallback callback, int user);
};
