// Both windows hand the platform one form of the display-settings record,
// the one without its panning fields: every record they give to
// ChangeDisplaySettingsA and EnumDisplaySettingsA, seen through the
// program's import table.
#include <windows.h>

#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "ImportPatch.h"
#include "KRenderFactory.h"
#include "KRenderWindow.h"

namespace {

typedef LONG(WINAPI *ChangeSettings)(DEVMODEA *, DWORD);
typedef BOOL(WINAPI *EnumSettings)(LPCSTR, DWORD, DEVMODEA *);

ChangeSettings g_change = nullptr;
EnumSettings g_enum = nullptr;
// dmSize of every record handed over.
std::vector<DWORD> g_sizes;

LONG WINAPI RecordChange(DEVMODEA *mode, DWORD flags) {
    if (mode)
        g_sizes.push_back(mode->dmSize);
    return g_change(mode, flags);
}

// The record comes back as the platform filled it: Wine writes a size of its
// own (124) into it, so a window that hands the record on unchanged shows.
BOOL WINAPI RecordEnum(LPCSTR device, DWORD number, DEVMODEA *mode) {
    g_sizes.push_back(mode->dmSize);
    return g_enum(device, number, mode);
}

bool StopAtOnce(KDisplayMode *) {
    return false;
}

class WindowDisplaySettingsTest : public testing::TestWithParam<int> {
protected:
    void TearDown() override { ChangeDisplaySettingsA(nullptr, 0); }
};

TEST_P(WindowDisplaySettingsTest, EveryRecordHandedOverLeavesOutThePanningFields) {
    g_sizes.clear();
    {
        ImportPatch change("user32.dll", "ChangeDisplaySettingsA",
                           reinterpret_cast<void *>(RecordChange));
        ImportPatch enumerate("user32.dll", "EnumDisplaySettingsA",
                              reinterpret_cast<void *>(RecordEnum));
        ASSERT_TRUE(change.Installed());
        ASSERT_TRUE(enumerate.Installed());
        g_change = reinterpret_cast<ChangeSettings>(change.Original());
        g_enum = reinterpret_cast<EnumSettings>(enumerate.Original());

        KRenderWindow *window = KRenderFactory::CreateRenderWindow(GetParam(), false);
        ASSERT_TRUE(window->Create(800, 600, 32, false, "records"));
        window->ForEachDisplayMode(StopAtOnce);
        delete window;
    }
    ASSERT_FALSE(g_sizes.empty());
    for (size_t i = 0; i < g_sizes.size(); i++)
        EXPECT_EQ(g_sizes[i], offsetof(DEVMODEA, dmPanningWidth)) << "record " << i;
}

INSTANTIATE_TEST_SUITE_P(Renderers, WindowDisplaySettingsTest,
                         testing::Values(K_RENDERER_D3D, K_RENDERER_GL),
                         [](const testing::TestParamInfo<int> &info) {
                             return info.param == K_RENDERER_GL ? "OpenGL" : "Direct3D";
                         });

} // namespace
