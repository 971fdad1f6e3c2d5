// Helper for the end-to-end scripts: waits until at least N top-level windows
// of a class and title exist (a second slideshow beside a first one has made
// its window), polling, at most MS milliseconds; exits 0 then, 1 otherwise.
// Prints the count it last saw.
//
//   CountWindows CLASS TITLE N MS     (CLASS "gl" stands for the OpenGL window's)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Search {
    const char *className;
    const char *title;
    int count;
};

BOOL CALLBACK CountOne(HWND window, LPARAM parameter) {
    Search *search = reinterpret_cast<Search *>(parameter);
    char name[256];
    char title[256];
    if (GetClassNameA(window, name, sizeof name) > 0 && strcmp(name, search->className) == 0 &&
        GetWindowTextA(window, title, sizeof title) >= 0 && strcmp(title, search->title) == 0)
        search->count++;
    return TRUE;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: CountWindows CLASS TITLE N MS\n");
        return 2;
    }
    Search search = {strcmp(argv[1], "gl") == 0 ? "Tarn windowTitle" : argv[1], argv[2], 0};
    const int wanted = atoi(argv[3]);
    const DWORD limit = static_cast<DWORD>(strtoul(argv[4], nullptr, 10));
    const DWORD start = GetTickCount();
    for (;;) {
        search.count = 0;
        EnumWindows(CountOne, reinterpret_cast<LPARAM>(&search));
        if (search.count >= wanted || GetTickCount() - start >= limit)
            break;
        Sleep(50);
    }
    printf("windows=%d\n", search.count);
    return search.count >= wanted ? 0 : 1;
}
