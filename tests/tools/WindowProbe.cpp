// Looks at the screensaver's windows from another process, for the
// end-to-end scripts:
//
//   WindowProbe find d3d|gl|CLASS TITLE MS   exit 0 once the window exists
//   WindowProbe gone d3d|gl|CLASS TITLE MS   exit 0 once it no longer exists
//   WindowProbe dialog SAVER MS              waits for the settings dialog and
//                                            prints its layout as key=value lines
//   WindowProbe select N                     selects entry N of its renderer box
//   WindowProbe click ID                     clicks its button ID
//   WindowProbe where ID                     prints the screen centre of control ID
//   WindowProbe message MS                   waits for a message box over the
//                                            settings dialog; prints its caption
//                                            and text as key=value lines
//   WindowProbe answer ID                    clicks that message box's button ID
//   WindowProbe template SAVER               prints the "DIALOGINTRO" template as
//                                            stored in SAVER's resources
//   WindowProbe desktop                      prints the desktop window's handle, a
//                                            host whose preview Wine shows (it
//                                            shows nothing one process draws in
//                                            another's window)
//   WindowProbe close d3d|gl|CLASS TITLE     posts WM_CLOSE to that window
//
// The dialog's expected layout is worked out from dialog units with the base
// units of the same template, loaded here from SAVER.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "KRenderWindowD3D.h"

namespace {

// Both the waiting and the single lookup of the settings dialog match this title, so it must equal
// the dialog's real caption.
const char kDialogTitle[] = "Wendmere screensaver";

// Turns the two short names into window class names. Other text passes through unchanged, so a
// script can name a class directly.
const char *ClassName(const char *name) {
    if (strcmp(name, "d3d") == 0) {
        return kD3DWindowClassName;
    }
    if (strcmp(name, "gl") == 0) {
        return "Tarn windowTitle";
    }
    return name;
}

// Polls until the window's existence equals present. Null means the time ran out. When waiting for
// absence there is no handle to return, so success is the marker value 1, which must not be used
// as a window.
HWND WaitFor(const char *className, const char *title, DWORD milliseconds, bool present) {
    DWORD start = GetTickCount();
    for (;;) {
        HWND window = FindWindowA(className, title);
        if ((window != nullptr) == present) {
            return present ? window : reinterpret_cast<HWND>(1);
        }
        // Tested after the lookup, so even a limit of 0 looks once. Unsigned subtraction survives
        // a tick counter wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms.
        if (GetTickCount() - start >= milliseconds) {
            return nullptr;
        }
        Sleep(50);
    }
}

// The settings dialog: of the windows with its caption (its own message box
// has the same one) the one with the renderer box.
HWND Dialog() {
    for (HWND window = FindWindowExA(nullptr, nullptr, MAKEINTATOM(32770), kDialogTitle); window;
         window = FindWindowExA(nullptr, window, MAKEINTATOM(32770), kDialogTitle)) {
        if (GetDlgItem(window, 137))
            return window;
    }
    return nullptr;
}

// A visible message box owned by the settings dialog, or null.
HWND MessageBoxOver(HWND dialog) {
    for (HWND window = FindWindowExA(nullptr, nullptr, MAKEINTATOM(32770), nullptr); window;
         window = FindWindowExA(nullptr, window, MAKEINTATOM(32770), nullptr)) {
        if (GetWindow(window, GW_OWNER) == dialog && IsWindowVisible(window))
            return window;
    }
    return nullptr;
}

// Across processes only the wide form of a text comes back whole.
void PrintText(const char *key, HWND window) {
    wchar_t wide[1024] = L"";
    char text[2048] = "";
    GetWindowTextW(window, wide, 1024);
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof(text), nullptr, nullptr);
    for (char *c = text; *c; ++c)
        if (*c == '\n' || *c == '\r')
            *c = ' ';
    printf("%s=%s\n", key, text);
}

int ShowMessage(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    HWND box = nullptr;
    while (!(box = MessageBoxOver(Dialog())) && GetTickCount() - start < milliseconds)
        Sleep(50);
    if (!box) {
        printf("found=0\n");
        return 1;
    }
    printf("found=1\n");
    PrintText("caption", box);
    PrintText("text", GetDlgItem(box, 0xFFFF));
    return 0;
}

INT_PTR CALLBACK QuietProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// Converts dialog units to pixels with the font of reference, which must be a dialog. With base
// units of 6 x 13, a width of 190 becomes 190 * 6 / 4 = 285 pixels.
RECT Units(HWND reference, int x, int y, int width, int height) {
    RECT rect = {x, y, x + width, y + height};
    MapDialogRect(reference, &rect);
    return rect;
}

// Prints measured values beside expected ones and leaves most of the judging to the caller: a
// wrong layout still returns 0. Only a missing dialog or reference copy returns 1.
int ShowDialog(const char *saver, DWORD milliseconds) {
    // Taken before the first wait, so finding the dialog and seeing it shown share one time limit.
    const DWORD start = GetTickCount();
    HWND dialog = WaitFor(MAKEINTATOM(32770), kDialogTitle, milliseconds, true);
    // A dialog whose template is visible is shown once WM_INITDIALOG has
    // placed and filled it.
    while (dialog && !IsWindowVisible(dialog) && GetTickCount() - start < milliseconds)
        Sleep(50);
    if (!dialog || !IsWindowVisible(dialog)) {
        printf("found=0\n");
        return 1;
    }
    printf("found=1\n");

    // A hidden copy of the same template gives the base units.
    HMODULE module = LoadLibraryExA(saver, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HWND reference =
        module ? CreateDialogParamA(module, "DIALOGINTRO", nullptr, QuietProc, 0) : nullptr;
    if (!reference) {
        printf("reference=0\n");
        return 1;
    }
    // Units needs only the window's font, so the copy need not stay on screen.
    ShowWindow(reference, SW_HIDE);

    LONG style = GetWindowLongA(dialog, GWL_STYLE);
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole mask is compared; a
    // plain border must not count as a caption.
    printf("popup=%d\ncaption=%d\nsysmenu=%d\nmodalframe=%d\n", (style & WS_POPUP) ? 1 : 0,
           (style & WS_CAPTION) == WS_CAPTION ? 1 : 0, (style & WS_SYSMENU) ? 1 : 0,
           (style & DS_MODALFRAME) ? 1 : 0);

    RECT frame;
    GetWindowRect(dialog, &frame);
    // The caption height is added before the conversion and is scaled with the rest. With a 19
    // pixel caption and a vertical base unit of 16, 139 units become 278 pixels, and the expected
    // height is 278 - 80 = 198.
    RECT size = Units(reference, 0, 0, 190, 120 + GetSystemMetrics(SM_CYCAPTION));
    int width = size.right - size.left;
    int height = size.bottom - size.top;
    printf("width=%ld\nexpected_width=%d\n", frame.right - frame.left, width);
    printf("height=%ld\nexpected_height=%d\n", frame.bottom - frame.top, height - 80);
    printf("left=%ld\nexpected_left=%d\n", frame.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
    // Centring uses the height before the 80 is taken off: for 278 on a 768 pixel screen the
    // expected top is 245.
    printf("top=%ld\nexpected_top=%d\n", frame.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);

    // Expected controls, keyed by id, with places in dialog units. A control not listed here is
    // still printed, but without placed and styled.
    struct {
        int id;
        const char *className;
        LONG style;
        int x, y, width, height;
    } controls[] = {
        {116, "Static", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 10, 10, 210, 8},
        {137, "ComboBox", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 10, 20, 160, 150},
        {102, "Button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 120, 50, 50, 16},
        {107, "Button", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 50, 90, 16},
    };
    int order = 0;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        int id = GetDlgCtrlID(child);
        char className[64] = "";
        char text[128] = "";
        GetClassNameA(child, className, sizeof(className));
        GetWindowTextA(child, text, sizeof(text));
        LONG childStyle = GetWindowLongA(child, GWL_STYLE);
        RECT rect;
        GetWindowRect(child, &rect);
        // Moves the rectangle from screen to the dialog's client coordinates, the origin that the
        // Units results are measured from.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&rect), 2);
        printf("control%d=%d class=%s style=0x%08lx text=\"%s\"", order, id, className,
               static_cast<unsigned long>(childStyle), text);
        for (const auto &c : controls) {
            if (c.id != id) {
                continue;
            }
            RECT want = Units(reference, c.x, c.y, c.width, c.height);
            // A drop-down list shows only its edit height; its width and place hold.
            bool placed = rect.left == want.left && rect.top == want.top &&
                          rect.right == want.right && (id == 137 || rect.bottom == want.bottom);
            // The listed style bits must all be set, but extra ones are accepted.
            bool styled =
                (childStyle & c.style) == c.style && _stricmp(className, c.className) == 0;
            printf(" placed=%d styled=%d", placed ? 1 : 0, styled ? 1 : 0);
        }
        printf("\n");
        order++;
    }
    printf("controls=%d\n", order);

    HWND combo = GetDlgItem(dialog, 137);
    LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    printf("entries=%ld\n", static_cast<long>(count));
    // At most eight entries are printed; the entries line above still gives the full count.
    for (LRESULT i = 0; i < count && i < 8; i++) {
        // Across processes only the wide form comes back whole.
        wchar_t wide[128] = L"";
        char entry[128] = "";
        // CB_GETLBTEXT takes no buffer size, so the length is checked first. A longer entry is
        // printed empty and keeps its number.
        if (SendMessageW(combo, CB_GETLBTEXTLEN, i, 0) < 127) {
            SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(wide));
            WideCharToMultiByte(CP_ACP, 0, wide, -1, entry, sizeof(entry), nullptr, nullptr);
        }
        printf("entry%ld=%s\n", static_cast<long>(i), entry);
    }
    printf("selection=%ld\n", static_cast<long>(SendMessageA(combo, CB_GETCURSEL, 0, 0)));

    // GetFocus would see only this thread's own focus, so the dialog's thread is asked instead.
    // cbSize must be set before the call.
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof(thread);
    GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &thread);
    printf("focus=%d\n", thread.hwndFocus ? GetDlgCtrlID(thread.hwndFocus) : 0);
    DestroyWindow(reference);
    return 0;
}

// Reads one string or ordinal field of a dialog template.
const WORD *Field(const WORD *p, char *out, size_t size) {
    // 0xffff marks an ordinal held in the next word: 0xffff 0x0080 is written as "#128", and two
    // words are consumed.
    if (*p == 0xffff) {
        snprintf(out, size, "#%u", p[1]);
        return p + 2;
    }
    size_t n = 0;
    while (*p) {
        // Text too long for out is cut, but p still runs to the terminator, so the next field is
        // read from the right place.
        if (n + 1 < size) {
            out[n++] = static_cast<char>(*p);
        }
        p++;
    }
    out[n] = 0;
    return p + 1;
}

// Walks the stored template bytes in order, each Field call returning where the next field starts.
// An extended template is only reported as such, since its layout differs.
int ShowTemplate(const char *saver) {
    HMODULE module = LoadLibraryExA(saver, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC found = module ? FindResourceExA(module, MAKEINTRESOURCEA(5), "DIALOGINTRO",
                                           MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US))
                         : nullptr;
    if (!found) {
        printf("template=0\n");
        return 1;
    }
    const DLGTEMPLATE *dialog =
        static_cast<const DLGTEMPLATE *>(LockResource(LoadResource(module, found)));
    // An extended template has 0xffff as its second word; in a plain one that word is the upper
    // half of the style.
    bool extended = reinterpret_cast<const WORD *>(dialog)[1] == 0xffff;
    printf("template=1\nextended=%d\n", extended ? 1 : 0);
    if (extended) {
        return 0;
    }
    printf("style=0x%08lx\nexstyle=0x%08lx\nitems=%d\nrect=%d,%d,%d,%d\n",
           static_cast<unsigned long>(dialog->style),
           static_cast<unsigned long>(dialog->dwExtendedStyle), dialog->cdit, dialog->x, dialog->y,
           dialog->cx, dialog->cy);
    char menu[64], className[64], title[128], font[64];
    const WORD *p = reinterpret_cast<const WORD *>(dialog + 1);
    p = Field(p, menu, sizeof(menu));
    p = Field(p, className, sizeof(className));
    p = Field(p, title, sizeof(title));
    // The point size is a bare word, not a string or ordinal, so it is read without Field.
    WORD points = *p++;
    p = Field(p, font, sizeof(font));
    printf("menu=%s\nclass=%s\ncaption=%s\nfont=%u,%s\n", menu, className, title, points, font);
    for (int i = 0; i < dialog->cdit; i++) {
        // Every item starts on a 4-byte boundary.
        p = reinterpret_cast<const WORD *>((reinterpret_cast<uintptr_t>(p) + 3) & ~uintptr_t(3));
        const DLGITEMTEMPLATE *item = reinterpret_cast<const DLGITEMTEMPLATE *>(p);
        p = reinterpret_cast<const WORD *>(item + 1);
        char itemClass[64], text[128];
        p = Field(p, itemClass, sizeof(itemClass));
        p = Field(p, text, sizeof(text));
        WORD extra = *p++;
        p = reinterpret_cast<const WORD *>(reinterpret_cast<const BYTE *>(p) + extra);
        printf("item%d=%u class=%s style=0x%08lx exstyle=0x%08lx rect=%d,%d,%d,%d text=\"%s\"\n", i,
               item->id, itemClass, static_cast<unsigned long>(item->style),
               static_cast<unsigned long>(item->dwExtendedStyle), item->x, item->y, item->cx,
               item->cy, text);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc >= 5 && (strcmp(argv[1], "find") == 0 || strcmp(argv[1], "gone") == 0)) {
        bool present = strcmp(argv[1], "find") == 0;
        return WaitFor(ClassName(argv[2]), argv[3], atoi(argv[4]), present) ? 0 : 1;
    }
    if (argc >= 4 && strcmp(argv[1], "dialog") == 0) {
        return ShowDialog(argv[2], atoi(argv[3]));
    }
    if (argc >= 3 && strcmp(argv[1], "select") == 0) {
        HWND dialog = Dialog();
        if (!dialog) {
            return 1;
        }
        SendMessageA(GetDlgItem(dialog, 137), CB_SETCURSEL, atoi(argv[2]), 0);
        return 0;
    }
    if (argc >= 3 && strcmp(argv[1], "click") == 0) {
        HWND dialog = Dialog();
        if (!dialog) {
            return 1;
        }
        DWORD_PTR result = 0;
        SendMessageTimeoutA(GetDlgItem(dialog, atoi(argv[2])), BM_CLICK, 0, 0, SMTO_NORMAL, 5000,
                            &result);
        return 0;
    }
    if (argc >= 3 && strcmp(argv[1], "message") == 0) {
        return ShowMessage(atoi(argv[2]));
    }
    if (argc >= 3 && strcmp(argv[1], "answer") == 0) {
        HWND box = MessageBoxOver(Dialog());
        if (!box) {
            return 1;
        }
        DWORD_PTR result = 0;
        SendMessageTimeoutA(GetDlgItem(box, atoi(argv[2])), BM_CLICK, 0, 0, SMTO_NORMAL, 5000,
                            &result);
        return 0;
    }
    if (argc >= 3 && strcmp(argv[1], "template") == 0) {
        return ShowTemplate(argv[2]);
    }
    if (argc >= 3 && strcmp(argv[1], "where") == 0) {
        HWND dialog = Dialog();
        if (!dialog) {
            return 1;
        }
        RECT rect;
        GetWindowRect(GetDlgItem(dialog, atoi(argv[2])), &rect);
        printf("%ld %ld\n", (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        return 0;
    }
    if (argc >= 2 && strcmp(argv[1], "desktop") == 0) {
        printf("%lu\n",
               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(GetDesktopWindow())));
        return 0;
    }
    if (argc >= 4 && strcmp(argv[1], "close") == 0) {
        HWND window = FindWindowA(ClassName(argv[2]), argv[3]);
        return window && PostMessageA(window, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    fprintf(stderr, "usage: see the head of WindowProbe.cpp\n");
    return 2;
}
