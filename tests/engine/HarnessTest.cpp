// Checks that the test harness gives the engine what it needs: Win32 calls
// answered by Wine, real windows, a virtual desktop in which the usual
// full-screen modes can be set, and the test font.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER) {
        auto *count = reinterpret_cast<int *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        ++*count;
        return 42;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

TEST(HarnessTest, ModuleFileNameIsTheTestProgram) {
    char path[MAX_PATH] = {};
    DWORD len = GetModuleFileNameA(nullptr, path, sizeof(path));
    ASSERT_GT(len, 0u);
    ASSERT_LT(len, sizeof(path));
    std::string name(path);
    EXPECT_EQ(name.substr(name.size() - 4), ".exe");
    EXPECT_NE(name.find(':'), std::string::npos) << name;
}

TEST(HarnessTest, PointerStoredInWindowSurvivesWholeAndMessagesArrive) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = CountingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "HarnessTestWindow";
    ASSERT_NE(RegisterClassA(&wc), 0);

    HWND hwnd = CreateWindowExA(0, wc.lpszClassName, "harness", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200,
                                nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOW);

    int count = 0;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&count));
    EXPECT_EQ(reinterpret_cast<int *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)), &count);
    EXPECT_EQ(SendMessageA(hwnd, WM_USER, 0, 0), 42);
    EXPECT_EQ(count, 1);

    RECT rc;
    ASSERT_TRUE(GetClientRect(hwnd, &rc));
    EXPECT_GT(rc.right, 0);
    EXPECT_GT(rc.bottom, 0);

    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_TRUE(UnregisterClassA(wc.lpszClassName, wc.hInstance));
}

TEST(HarnessTest, DesktopOffersTheFullScreenModes) {
    // The virtual desktop lists the modes up to its own 1024 x 768; the
    // current size may be another test's full-screen mode.
    bool has1024 = false, has800 = false;
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
        has1024 |= mode.dmPelsWidth == 1024 && mode.dmPelsHeight == 768;
        has800 |= mode.dmPelsWidth == 800 && mode.dmPelsHeight == 600 && mode.dmBitsPerPel == 32;
    }
    EXPECT_TRUE(has1024);
    EXPECT_TRUE(has800);

    mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmPelsWidth = 800;
    mode.dmPelsHeight = 600;
    mode.dmBitsPerPel = 32;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
}

TEST(HarnessTest, TestFontIsReadable) {
    FILE *f = std::fopen(TEST_FONT_PATH, "rb");
    ASSERT_NE(f, nullptr) << TEST_FONT_PATH;
    unsigned char tag[4] = {};
    EXPECT_EQ(std::fread(tag, 1, 4, f), 4u);
    std::fclose(f);
    // TrueType outlines start with version 1.0 (00 01 00 00).
    const unsigned char trueType[4] = {0, 1, 0, 0};
    EXPECT_EQ(std::memcmp(tag, trueType, 4), 0);
}
