// The settings dialog's OK when "preferences.raw" cannot be written: the
// user is told over the dialog, which stays usable; Retry goes back to it,
// Cancel closes it storing nothing. The dialog runs on this thread from a
// template made here, with the program's own dialog procedure; a second
// thread plays the user.
#include "SettingsDialog.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "KSystem.h"
#include "Preferences.h"
#include "ResourceIds.h"
#include "TempFolder.h"

namespace {

const wchar_t kTestCaption[] = L"settings under test";

// A template of the two controls the procedure uses: the renderer box and OK.
std::vector<WORD> DialogTemplate() {
    std::vector<WORD> words;
    auto put32 = [&](DWORD value) {
        words.push_back(LOWORD(value));
        words.push_back(HIWORD(value));
    };
    auto putText = [&](const wchar_t *text) {
        for (; *text; ++text)
            words.push_back(*text);
        words.push_back(0);
    };
    auto align = [&] {
        if (words.size() % 2)
            words.push_back(0);
    };
    put32(WS_POPUP | WS_VISIBLE | WS_CAPTION); // style
    put32(0);                                  // extended style
    words.push_back(2);                        // items
    words.insert(words.end(), {10, 10, 200, 80, 0, 0});
    putText(kTestCaption);
    struct {
        DWORD style;
        short x, y, cx, cy;
        WORD id;
        WORD classAtom;
    } items[] = {
        {WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 10, 10, 160, 100,
         IDC_RENDERER_COMBO, 0x0085},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 120, 50, 50, 16, IDC_SETTINGS_OK,
         0x0080},
    };
    for (const auto &item : items) {
        align();
        put32(item.style);
        put32(0);
        words.insert(words.end(), {(WORD)item.x, (WORD)item.y, (WORD)item.cx, (WORD)item.cy,
                                   item.id, 0xFFFF, item.classAtom, 0, 0});
    }
    return words;
}

// Polls for what the user would wait for, at most 10 s.
template <typename Condition> bool WaitFor(Condition condition) {
    for (int i = 0; i < 200; ++i) {
        if (condition())
            return true;
        Sleep(50);
    }
    return false;
}

struct FindOwned {
    HWND owner;
    HWND found;
};

BOOL CALLBACK FindOwnedBox(HWND window, LPARAM data) {
    auto *find = reinterpret_cast<FindOwned *>(data);
    char className[16] = "";
    GetClassNameA(window, className, sizeof(className));
    if (GetWindow(window, GW_OWNER) == find->owner && strcmp(className, "#32770") == 0 &&
        IsWindowVisible(window)) {
        find->found = window;
        return FALSE;
    }
    return TRUE;
}

// The message box the dialog owns, or null.
HWND MessageOver(HWND dialog) {
    FindOwned find = {dialog, nullptr};
    EnumThreadWindows(GetWindowThreadProcessId(dialog, nullptr), FindOwnedBox,
                      reinterpret_cast<LPARAM>(&find));
    return find.found;
}

std::string TextOf(HWND window) {
    char text[1024] = "";
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

// What the user saw and did.
struct Seen {
    bool dialog = false;
    bool message = false;
    std::string caption;
    std::string text;
    bool dialogStayed = false;
    bool dialogUsable = false;
};

class SettingsDialogTest : public testing::Test {
protected:
    void SetUp() override {
        memcpy(savedFolder, g_appDirectory, sizeof(savedFolder));
        savedChoice = g_rendererChoice;
        // The program's folder is the test's own.
        snprintf(g_appDirectory, sizeof(g_appDirectory), "%s", folder.Path().c_str());
        g_rendererChoice = 0;
    }
    void TearDown() override {
        memcpy(g_appDirectory, savedFolder, sizeof(savedFolder));
        g_rendererChoice = savedChoice;
    }

    // Runs the dialog; the user picks OpenGL, presses OK, answers the
    // message (when one comes) with answer, and, after Retry, makes the
    // folder writable and presses OK again. Returns the dialog's result.
    INT_PTR Run(int answer, Seen *seen) {
        std::vector<WORD> words = DialogTemplate();
        std::thread user([&] {
            HWND dialog = nullptr;
            seen->dialog = WaitFor([&] {
                dialog = FindWindowW(L"#32770", kTestCaption);
                return dialog && IsWindowVisible(dialog);
            });
            if (!seen->dialog)
                return;
            SendMessageA(GetDlgItem(dialog, IDC_RENDERER_COMBO), CB_SETCURSEL, 1, 0);
            PostMessageA(dialog, WM_COMMAND, IDC_SETTINGS_OK, 0);
            HWND box = nullptr;
            WaitFor([&] { return (box = MessageOver(dialog)) != nullptr || !IsWindow(dialog); });
            seen->message = box != nullptr;
            if (!seen->message) {
                // Not told: close a dialog that stayed, so that the test ends.
                if (IsWindow(dialog))
                    PostMessageA(dialog, WM_COMMAND, IDC_SETTINGS_CLOSE, 0);
                return;
            }
            seen->caption = TextOf(box);
            seen->text = TextOf(GetDlgItem(box, 0xFFFF));
            SendMessageA(GetDlgItem(box, answer), BM_CLICK, 0, 0);
            WaitFor([&] { return !IsWindow(box); });
            if (answer != IDRETRY)
                return;
            seen->dialogStayed = IsWindow(dialog) && IsWindowVisible(dialog);
            seen->dialogUsable =
                IsWindowEnabled(dialog) &&
                SendMessageA(GetDlgItem(dialog, IDC_RENDERER_COMBO), CB_GETCURSEL, 0, 0) == 1;
            RemoveDirectoryA(folder.File("preferences.raw").c_str());
            PostMessageA(dialog, WM_COMMAND, IDC_SETTINGS_OK, 0);
        });
        INT_PTR result = DialogBoxIndirectParamA(GetModuleHandleA(nullptr),
                                                 reinterpret_cast<LPCDLGTEMPLATEA>(words.data()),
                                                 nullptr, SettingsDialogProc, 0);
        user.join();
        return result;
    }

    TempFolder folder;
    char savedFolder[K_MAX_PATH];
    int32_t savedChoice = 0;
};

TEST_F(SettingsDialogTest, AnUnwritableFileIsToldAndRetryGoesBackToTheDialog) {
    folder.MakeFolder("preferences.raw"); // a folder of that name: no file can be made
    Seen seen;
    INT_PTR result = Run(IDRETRY, &seen);
    ASSERT_TRUE(seen.dialog);
    ASSERT_TRUE(seen.message) << "OK ended the dialog with " << result << " and said nothing";
    EXPECT_EQ(seen.caption, "Wendmere screensaver");
    EXPECT_NE(seen.text.find("could not be saved"), std::string::npos) << seen.text;
    EXPECT_NE(seen.text.find("OpenGL (Faster and smoother)"), std::string::npos) << seen.text;
    EXPECT_TRUE(seen.dialogStayed);
    EXPECT_TRUE(seen.dialogUsable);
    // The second OK, with the folder writable again, stores the choice.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(folder.Read("preferences.raw"), std::string("\1\0\0\0", 4));
}

TEST_F(SettingsDialogTest, CancelClosesTheDialogStoringNothing) {
    folder.MakeFolder("preferences.raw");
    Seen seen;
    INT_PTR result = Run(IDCANCEL, &seen);
    ASSERT_TRUE(seen.message) << "OK ended the dialog with " << result << " and said nothing";
    EXPECT_EQ(result, 0);
    EXPECT_NE(GetFileAttributesA(folder.File("preferences.raw").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              0u);
}

TEST_F(SettingsDialogTest, AWritableFileIsStoredWithoutAWord) {
    Seen seen;
    INT_PTR result = Run(IDRETRY, &seen);
    EXPECT_FALSE(seen.message) << seen.text;
    EXPECT_EQ(result, 1);
    EXPECT_EQ(folder.Read("preferences.raw"), std::string("\1\0\0\0", 4));
}

} // namespace
