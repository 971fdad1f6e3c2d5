// The renderer factory for the three kinds a caller can give it: 0 Direct3D,
// 1 OpenGL, anything else OpenGL windows with no file pictures. Objects are
// told apart by their class; loads that succeed run on a real window.
#include "KRenderFactory.h"

#include <windows.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "D3DTestPictures.h"
#include "KGraphicD3D.h"
#include "KGraphicGL.h"
#include "KRenderWindowD3D.h"
#include "KRenderWindowGL.h"

namespace {

// Read before any test runs: the kind a process starts with.
const int kKindAtStart = g_rendererKind;

template <typename T, typename U> bool Is(U *object) {
    return dynamic_cast<T *>(object) != nullptr;
}

struct KindCase {
    int kind;
    bool direct3DWindow;
    bool direct3DPictures;
    bool loadsPictures;
};

class KRenderFactoryKindTest : public testing::TestWithParam<KindCase> {
protected:
    void TearDown() override { ChangeDisplaySettingsA(nullptr, 0); }
};

TEST_P(KRenderFactoryKindTest, WindowsAndPicturesFollowTheKind) {
    const KindCase &c = GetParam();
    // An OpenGL picture made before any screen size was handed over stops on
    // a message box; a window would hand it over at Create.
    KGraphicGL::SetScreenSize(320, 240, 32);
    std::unique_ptr<KRenderWindow> window(KRenderFactory::CreateRenderWindow(c.kind, false));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(g_rendererKind, c.kind);
    EXPECT_EQ(Is<KRenderWindowD3D>(window.get()), c.direct3DWindow);
    EXPECT_EQ(Is<KRenderWindowGL>(window.get()), !c.direct3DWindow);
    // Not a window yet: the caller's Create makes it one.
    EXPECT_EQ(window->GetWindowHandle(), nullptr);

    std::unique_ptr<KGraphic> empty(KRenderFactory::CreateGraphic());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Is<KGraphicD3D>(empty.get()), c.direct3DPictures);
    EXPECT_EQ(Is<KGraphicGL>(empty.get()), !c.direct3DPictures);
    EXPECT_EQ(empty->GetWidth(), 0.0f);

    // A file that is not there still gives a picture, of 0 x 0.
    std::unique_ptr<KGraphic> missing(KRenderFactory::LoadGraphic("Z:\\no\\such\\picture.jpg"));
    if (!c.loadsPictures) {
        EXPECT_EQ(missing, nullptr);
        return;
    }
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(Is<KGraphicD3D>(missing.get()), c.direct3DPictures);
    EXPECT_EQ(missing->GetWidth(), 0.0f);
    EXPECT_EQ(missing->GetHeight(), 0.0f);

    // With the window made, a real file loads at its size, true colour with alpha.
    ASSERT_TRUE(window->Create(320, 240, -1, true, "factory"));
    d3dtest::TempFolder folder;
    const std::string file = folder.Path("picture.png");
    ASSERT_TRUE(d3dtest::WritePicture(file, K_IMAGE_PNG, d3dtest::Gradient(30, 20, true), true));
    std::unique_ptr<KGraphic> loaded(KRenderFactory::LoadGraphic(file.c_str()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Is<KGraphicD3D>(loaded.get()), c.direct3DPictures);
    EXPECT_EQ(loaded->GetWidth(), 30.0f);
    EXPECT_EQ(loaded->GetHeight(), 20.0f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KRenderFactoryKindTest,
                         testing::Values(KindCase{K_RENDERER_D3D, true, true, true},
                                         KindCase{K_RENDERER_GL, false, false, true},
                                         KindCase{2, false, false, false},
                                         KindCase{-1, false, false, false}));

TEST(KRenderFactoryTest, BeforeAnyWindowThePicturesAreDirect3D) {
    EXPECT_EQ(kKindAtStart, K_RENDERER_D3D);
    const int kind = g_rendererKind;
    g_rendererKind = kKindAtStart;
    std::unique_ptr<KGraphic> empty(KRenderFactory::CreateGraphic());
    std::unique_ptr<KGraphic> loaded(KRenderFactory::LoadGraphic("Z:\\no\\such\\picture.jpg"));
    g_rendererKind = kind;
    EXPECT_TRUE(Is<KGraphicD3D>(empty.get()));
    ASSERT_TRUE(Is<KGraphicD3D>(loaded.get()));
    EXPECT_EQ(loaded->GetWidth(), 0.0f);
}

} // namespace
