// The renderer factory with the OpenGL renderer, and the software cursor
// drawn through it.
#include <string>
#include <vector>

#include "GlTestSupport.h"
#include "KGraphicD3D.h"
#include "KImage.h"
#include "KRenderFactory.h"
#include "KRenderWindowD3D.h"
#include "KSystem.h"
#include "KUserInput.h"

namespace {

// Gives each test a 12 x 10 grey PNG to load and puts back the global renderer kind afterwards,
// since the factory calls and the tests themselves change it.
class GlFactoryForegroundTest : public GlWindowTest {
protected:
    void SetUp() override {
        GlWindowTest::SetUp();
        savedKind = g_rendererKind;
        KImage image;
        // Three bytes a pixel make rows of 36 bytes, the stride passed below. With every byte
        // equal, neither channel order nor row order can affect the colour checks.
        std::vector<uint8_t> bgr(12 * 10 * 3, 0x80);
        ASSERT_TRUE(image.CreateFromArray(bgr.data(), 12, 10, 24, 36, false));
        // A file of each test's own: test programs may run side by side.
        file = std::string("factory-") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
        ASSERT_TRUE(image.Save(file.c_str(), K_IMAGE_PNG));
    }
    void TearDown() override {
        g_rendererKind = savedKind;
        // The cursor picture is a global and would outlive the test, so it is freed before the
        // base class tears down.
        KUserInput::FreeSoftwareCursor();
        Reactivate();
        GlWindowTest::TearDown();
    }
    int savedKind = 0;
    std::string file;
};

TEST_F(GlFactoryForegroundTest, OpenGLKindsMakeOpenGLWindowsAndPictures) {
    // Kind 2 separates the factory's calls: windows and empty pictures still come out as OpenGL
    // ones, but LoadGraphic returns null for it.
    for (int kind : {static_cast<int>(K_RENDERER_GL), 2}) {
        SCOPED_TRACE(kind);
        // Emptied first, so that a filled folder below can only come from CreateRenderWindow.
        g_appDirectory[0] = '\0';
        KRenderWindow *made = KRenderFactory::CreateRenderWindow(kind, false);
        EXPECT_NE(dynamic_cast<KRenderWindowGL *>(made), nullptr);
        EXPECT_EQ(g_rendererKind, kind);
        EXPECT_NE(g_appDirectory[0], '\0'); // the folder is known before any file is read
        KGraphic *empty = KRenderFactory::CreateGraphic();
        EXPECT_NE(dynamic_cast<KGraphicGL *>(empty), nullptr);
        EXPECT_EQ(empty->GetWidth(), 0);
        delete empty;
        KGraphic *loaded = KRenderFactory::LoadGraphic(file.c_str());
        if (kind == K_RENDERER_GL) {
            // Must stop the test on failure, because the picture is dereferenced right after.
            ASSERT_NE(dynamic_cast<KGraphicGL *>(loaded), nullptr);
            EXPECT_EQ(loaded->GetWidth(), 12);
            EXPECT_EQ(loaded->GetHeight(), 10);
            // True colour with alpha.
            EXPECT_EQ(TextureLevelParameter(*static_cast<KGraphicGL *>(loaded),
                                            GL_TEXTURE_INTERNAL_FORMAT),
                      GL_RGBA8);
        } else {
            EXPECT_EQ(loaded, nullptr); // a kind of no renderer loads nothing
        }
        delete loaded;
        // A window object that was never created leaves the live window's
        // context alone when it goes.
        delete made;
        EXPECT_EQ(wglGetCurrentContext(), windowContext);
    }
}

TEST_F(GlFactoryForegroundTest, LoadGraphicOfAMissingFileGivesAnEmptyPicture) {
    // No window is made through the factory here, so the kind that LoadGraphic goes by is set
    // directly.
    g_rendererKind = K_RENDERER_GL;
    KGraphic *picture = KRenderFactory::LoadGraphic(KSystem::MakeAppPath("no-such-picture.jpg"));
    // A missing file still yields an object the caller must delete; only its size of 0 x 0 tells
    // that nothing was loaded.
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 0);
    EXPECT_EQ(picture->GetHeight(), 0);
    delete picture;
}

TEST_F(GlFactoryForegroundTest, KindZeroMakesDirect3DObjects) {
    // Neither object is put to use: Create is not called, and only the types and the recorded kind
    // are checked.
    KRenderWindow *made = KRenderFactory::CreateRenderWindow(K_RENDERER_D3D, false);
    EXPECT_NE(dynamic_cast<KRenderWindowD3D *>(made), nullptr);
    EXPECT_EQ(g_rendererKind, K_RENDERER_D3D);
    KGraphic *picture = KRenderFactory::CreateGraphic();
    EXPECT_NE(dynamic_cast<KGraphicD3D *>(picture), nullptr);
    delete picture;
    delete made;
}

TEST_F(GlFactoryForegroundTest, WindowMadeByTheFactoryDrawsPicturesLoadedByIt) {
    KRenderWindow *made = KRenderFactory::CreateRenderWindow(K_RENDERER_GL, false);
    ASSERT_TRUE(made->Create(320, 240, -1, true, "Factory"));
    KGraphic *picture = KRenderFactory::LoadGraphic(file.c_str());
    ASSERT_NE(picture, nullptr);
    made->SetClearColor(0, 0, 0, 1);
    made->SetView(0, 0, 0, 1, true);
    // The 12 x 10 source is placed at (20, 30) without turn or zoom, so it must cover x 20 to 32
    // and y 30 to 40, right and bottom edges excluded.
    picture->BlitAlphaRotoZoom(0, 0, 12, 10, 20, 30, 0, 1, 1, false, false, 0, 0);
    const Frame frame = Frame::Read(320, 240);
    EXPECT_TRUE(SameColour(frame.At(25, 35), RgbOf(0x808080)));
    const RECT box = frame.Bounds(0);
    EXPECT_EQ(box.left, 20);
    EXPECT_EQ(box.top, 30);
    EXPECT_EQ(box.right, 32);
    EXPECT_EQ(box.bottom, 40);
    // The picture goes before the window it was loaded under.
    delete picture;
    delete made;
}

TEST_F(GlFactoryForegroundTest, SoftwareCursorPictureIsMadeOnceAndDrawnAtThePointer) {
    g_rendererKind = K_RENDERER_GL;
    // Drops any cursor picture made earlier, so the draw below has to build one for the kind just
    // set.
    KUserInput::FreeSoftwareCursor();
    // The background is neither black nor white, so both cursor colours and the empty pixels can
    // be told apart.
    ClearFrame(0x406080);
    ASSERT_TRUE(MovePointerTo(window->GetWindowHandle(), 200, 150));
    KUserInput::DrawSoftwareCursor();
    KGraphic *first = g_softwareCursor;
    ASSERT_NE(dynamic_cast<KGraphicGL *>(first), nullptr);
    const Frame frame = Frame::Read();
    // Row 0 white 0-1; row 2 white 0, black 1-2, white 3; row 12 white 0,
    // black 1-2, white 3, black 4, white 5; row 15 empty.
    struct Expect {
        // Offsets from the pointer position: (4, 12) is read from the frame at (204, 162).
        int x, y;
        uint32_t rgb;
    };
    const Expect expected[] = {{0, 0, 0xFFFFFF},  {1, 0, 0xFFFFFF},  {2, 0, 0x406080},
                               {0, 2, 0xFFFFFF},  {1, 2, 0x000000},  {2, 2, 0x000000},
                               {3, 2, 0xFFFFFF},  {4, 2, 0x406080},  {4, 12, 0x000000},
                               {5, 12, 0xFFFFFF}, {0, 15, 0x406080}, {8, 9, 0xFFFFFF}};
    for (const Expect &e : expected) {
        EXPECT_TRUE(SameColour(frame.At(200 + e.x, 150 + e.y), RgbOf(e.rgb))) << e.x << ", " << e.y;
    }
    const RECT box = frame.Bounds(0x406080);
    EXPECT_EQ(box.left, 200);
    EXPECT_EQ(box.top, 150);
    // The bottom edge is exclusive: 165 means the last drawn row is 14, which agrees with the
    // empty row 15.
    EXPECT_EQ(box.bottom, 165);

    KUserInput::DrawSoftwareCursor();
    // The same pointer after a second draw shows that the picture is kept, not rebuilt for each
    // frame.
    EXPECT_EQ(g_softwareCursor, first);
    KUserInput::FreeSoftwareCursor();
    // The pointer must be cleared as well as the picture freed, because the next draw relies on it
    // to know that a new picture is needed.
    EXPECT_EQ(g_softwareCursor, nullptr);
    KUserInput::DrawSoftwareCursor();
    EXPECT_NE(g_softwareCursor, nullptr);
}

} // namespace
