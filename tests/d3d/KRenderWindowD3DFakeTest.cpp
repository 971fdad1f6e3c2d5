// The Direct3D window's rules that turn on what DirectDraw and Direct3D
// answer, against recording stand-ins: the surface sets it asks for, the
// z-buffer format search, the device fallback order, presenting, a refused
// display mode, the lost-surface rebuild and its retry, the release. The
// platform window itself is real.
#include "KRenderWindowD3D.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "D3DTestPictures.h"
#include "KClock.h"
#include "KGraphicD3D.h"
#include "KRenderWindowD3DFakes.h"

using d3dtest::Pixels;
using d3dtest::Probe;
using d3dtest::Rgba;
using namespace winfake;

namespace {

using Calls = std::vector<std::string>;

// What OutputDebugStringA printed while it was installed.
std::string g_debugText;
// Vectored handler that reads printed text off the exception OutputDebugStringA raises, whose
// second parameter holds the address of the ANSI string. It appends to g_debugText, so a test
// clears that string before installing it.
LONG CALLBACK CatchDebugText(EXCEPTION_POINTERS *pointers) {
    if (pointers->ExceptionRecord->ExceptionCode == DBG_PRINTEXCEPTION_C) {
        g_debugText +=
            reinterpret_cast<const char *>(pointers->ExceptionRecord->ExceptionInformation[1]);
    }
    // The handler just listens: the exception must travel on, so that OutputDebugStringA's own
    // handler ends it as usual.
    return EXCEPTION_CONTINUE_SEARCH;
}

// Builds a z-buffer format from its flags and depth. The mask has the lowest bits set: 16 gives
// 0xFFFF and 0 gives 0.
DDPIXELFORMAT ZFormat(DWORD flags, DWORD bits) {
    DDPIXELFORMAT format;
    // The search test compares whole formats byte by byte, so every field not set below has to be
    // zero.
    memset(&format, 0, sizeof(format));
    format.dwSize = sizeof(format);
    format.dwFlags = flags;
    format.dwZBufferBitDepth = bits;
    // A 32 bit shift of a 32 bit value is undefined in C++, so that depth gets its full mask
    // directly.
    format.dwZBitMask = bits >= 32 ? 0xFFFFFFFF : (1u << bits) - 1;
    return format;
}

const DDPIXELFORMAT kZ16 = ZFormat(DDPF_ZBUFFER, 16);
const DDPIXELFORMAT kZ32 = ZFormat(DDPF_ZBUFFER, 32);
// Differs from kZ32 in the stencil flag alone, with the same depth and mask. A search that passes
// it over must therefore have looked at the flags.
const DDPIXELFORMAT kZ24S8 = ZFormat(DDPF_ZBUFFER | DDPF_STENCILBUFFER, 32);

// Shared ground of the tests. A test sets answers in script, makes the window, then reads the
// recorded calls and the fakes' reference counts. The script is a member, so it outlives the
// window, which TearDown deletes first.
class D3DWindowFakeTest : public testing::Test {
protected:
    void SetUp() override {
        // The fakes find their script through this global pointer, so it has to be set before a
        // window asks for DirectDraw.
        CurrentFakeScript() = &script;
        KRenderWindowD3D::SetDirectDrawCreator(FakeDirectDrawCreate);
    }
    void TearDown() override {
        // The window goes while the script is still current, because its releases run through the
        // fakes. Tests that deleted it themselves left a null pointer, which delete accepts.
        delete window;
        window = nullptr;
        KRenderWindowD3D::SetDirectDrawCreator(nullptr);
        CurrentFakeScript() = nullptr;
        // A null mode returns the desktop to the settings in the registry, whatever mode a
        // full-screen test left behind.
        ChangeDisplaySettingsA(nullptr, 0);
        MSG message;
        // Takes out quit messages left in this thread's queue, which would otherwise reach the
        // message loop of the next test.
        while (PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
    // Stores the window before calling Create, so that one whose creation failed can still be
    // examined and is still deleted by TearDown. The default depth of -1 comes out as 16 bits in
    // full screen.
    bool Make(bool depth, bool windowed, int w = 320, int h = 240, int bpp = -1) {
        window = new KRenderWindowD3D(depth);
        return window->Create(w, h, bpp, windowed, "fake");
    }
    // Finds the first recorded surface description that has at least one of the given capability
    // bits, or null. After a rebuild this is still the description from the first creation.
    const DDSURFACEDESC2 *Desc(DWORD caps) const {
        for (const DDSURFACEDESC2 &desc : script.surfaceDescs) {
            if (desc.ddsCaps.dwCaps & caps)
                return &desc;
        }
        return nullptr;
    }
    // Every object the fakes handed out has been released as often as it
    // was referenced; the chain's back buffer goes with its primary.
    void ExpectAllReleased() const {
        for (const auto &d : script.directDraws)
            EXPECT_EQ(d->refs, 0u) << "DirectDraw";
        for (const auto &d : script.direct3Ds)
            EXPECT_EQ(d->refs, 0u) << "Direct3D";
        for (const auto &d : script.devices)
            EXPECT_EQ(d->refs, 0u) << "device";
        for (const auto &c : script.clippers)
            EXPECT_EQ(c->refs, 0u) << "clipper";
        for (const auto &s : script.surfaces) {
            if (s->name != "chain") {
                EXPECT_EQ(s->refs, 0u) << s->name;
            }
        }
    }

    FakeScript script;
    // Owned by the fixture. A test that deletes it early must set it to null, or TearDown would
    // delete it a second time.
    KRenderWindowD3D *window = nullptr;
};

// ---------------------------------------------------------------- surface sets

TEST_F(D3DWindowFakeTest, FullScreenTakesExclusiveModeTheDisplayModeAndAFlipChain) {
    ASSERT_TRUE(Make(false, false, 800, 600, 32));
    // Comparing the whole list with a single entry also proves that the call was made exactly
    // once.
    EXPECT_EQ(script.Matching("SetCooperativeLevel"),
              Calls{FakeFormat("SetCooperativeLevel %lX",
                               static_cast<unsigned long>(DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT |
                                                          DDSCL_EXCLUSIVE | DDSCL_FPUSETUP))});
    EXPECT_EQ(script.Matching("SetDisplayMode"), Calls{"SetDisplayMode 800 600 32 0 0"});

    const DDSURFACEDESC2 *primary = Desc(DDSCAPS_PRIMARYSURFACE);
    ASSERT_NE(primary, nullptr);
    // 124 bytes on i686; the 64-bit layout is larger.
    EXPECT_EQ(primary->dwSize, sizeof(DDSURFACEDESC2));
    // DirectDraw reads a description field just when its flag is set, so the back buffer count
    // checked below needs DDSD_BACKBUFFERCOUNT here.
    EXPECT_EQ(primary->dwFlags, static_cast<DWORD>(DDSD_CAPS | DDSD_BACKBUFFERCOUNT));
    EXPECT_EQ(primary->dwBackBufferCount, 1u);
    EXPECT_EQ(primary->ddsCaps.dwCaps,
              static_cast<DWORD>(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX |
                                 DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY));
    EXPECT_EQ(script.Count("primary.GetAttachedSurface"), 1);
    // No clipper in full screen, on either surface.
    EXPECT_EQ(script.Count("CreateClipper"), 0);
    EXPECT_EQ(script.Count("primary.SetClipper none"), 1);
    EXPECT_EQ(script.Count("chain.SetClipper none"), 1);

    // The device renders to the chain's back buffer and is handed over with it.
    ASSERT_NE(script.LastDevice(), nullptr);
    EXPECT_EQ(script.LastDevice()->target, script.Surface("chain"));
    // The shared pointers have the interface types, so the fake is cast to its interface before
    // the two addresses are compared.
    EXPECT_EQ(KGraphicD3D::device, static_cast<IDirect3DDevice7 *>(script.LastDevice()));
    EXPECT_EQ(KGraphicD3D::backBuffer, static_cast<IDirectDrawSurface7 *>(script.Surface("chain")));
    EXPECT_EQ(KGraphicD3D::screenWidth, 800);
    EXPECT_EQ(KGraphicD3D::screenBitsPerPixel, 32);
    EXPECT_EQ(script.Count("Device.SetViewport 0,0,800,600"), 2);
    // The scene is open after creation.
    EXPECT_EQ(script.LastDevice()->inScene, 1);
    // No z-buffer was asked for.
    EXPECT_TRUE(script.Matching("EnumZBufferFormats").empty());
    // No surface with the z-buffer capability was asked for, which is the other half of a window
    // made without depth.
    EXPECT_EQ(Desc(DDSCAPS_ZBUFFER), nullptr);
}

// A window cannot flip the screen, so the frame is drawn into a separate surface of the window's
// size and copied to the primary. The clipper ties that copy to the window handle.
TEST_F(D3DWindowFakeTest, WindowedUsesNormalModeAPrimaryWithClipperAndAnOwnBackBuffer) {
    ASSERT_TRUE(Make(false, true, 320, 240));
    EXPECT_EQ(
        script.Matching("SetCooperativeLevel"),
        Calls{FakeFormat("SetCooperativeLevel %lX", static_cast<unsigned long>(DDSCL_NORMAL))});
    EXPECT_TRUE(script.Matching("SetDisplayMode").empty());
    const DDSURFACEDESC2 *primary = Desc(DDSCAPS_PRIMARYSURFACE);
    ASSERT_NE(primary, nullptr);
    // Without the back buffer count flag the primary stands alone, and the attached back buffer of
    // full screen is not there.
    EXPECT_EQ(primary->dwFlags, static_cast<DWORD>(DDSD_CAPS));
    EXPECT_EQ(primary->ddsCaps.dwCaps,
              static_cast<DWORD>(DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY));
    const DDSURFACEDESC2 *back = Desc(DDSCAPS_OFFSCREENPLAIN);
    ASSERT_NE(back, nullptr);
    // An off-screen surface has no size of its own to fall back on, so width and height must be
    // given and flagged.
    EXPECT_EQ(back->dwFlags, static_cast<DWORD>(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT));
    EXPECT_EQ(back->ddsCaps.dwCaps,
              static_cast<DWORD>(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY));
    EXPECT_EQ(back->dwWidth, 320u);
    EXPECT_EQ(back->dwHeight, 240u);
    ASSERT_EQ(script.clippers.size(), 1u);
    EXPECT_EQ(script.clippers[0]->window, window->GetWindowHandle());
    // The primary holds the clipper; the window gave up its own reference.
    EXPECT_EQ(script.clippers[0]->refs, 1u);
    EXPECT_EQ(script.Surface("primary")->clipper, script.clippers[0].get());
    // The device draws to the separate surface; a device on the primary would show half-drawn
    // frames.
    EXPECT_EQ(script.LastDevice()->target, script.Surface("back"));
    // Both surfaces start black.
    EXPECT_EQ(script.Count("primary.Fill " + std::to_string(DDBLT_COLORFILL | DDBLT_WAIT)), 1);
    EXPECT_EQ(script.Count("back.Fill " + std::to_string(DDBLT_COLORFILL | DDBLT_WAIT)), 1);
}

// The depth passed to Create and the depth that must reach SetDisplayMode.
struct DepthCase {
    int bitsPerPixel;
    int displayModeDepth;
};

class D3DFullScreenDepthTest : public D3DWindowFakeTest,
                               public testing::WithParamInterface<DepthCase> {};

TEST_P(D3DFullScreenDepthTest, ADepthOfZeroOrLessAsksDirectDrawForSixteenBits) {
    ASSERT_TRUE(Make(false, false, 640, 480, GetParam().bitsPerPixel));
    // For the case {-1, 16} the expected text is "SetDisplayMode 640 480 16 0 0"; 32 passes
    // through unchanged.
    EXPECT_EQ(script.Matching("SetDisplayMode"),
              Calls{FakeFormat("SetDisplayMode 640 480 %d 0 0", GetParam().displayModeDepth)});
    // The shared value holds the depth that was really set: asking for 0 leaves 16 here.
    EXPECT_EQ(KGraphicD3D::screenBitsPerPixel, GetParam().displayModeDepth);
}

INSTANTIATE_TEST_SUITE_P(Depths, D3DFullScreenDepthTest,
                         testing::Values(DepthCase{-1, 16}, DepthCase{0, 16}, DepthCase{32, 32},
                                         DepthCase{16, 16}));

TEST_F(D3DWindowFakeTest, ARefusedDisplayModeFailsCreateAndComposesTheMessage) {
    script.displayModeResult = DDERR_INVALIDMODE;
    g_debugText.clear();
    // Installed around Create alone, so that no other debug text gets into the comparison. The 1
    // puts the handler at the front of the list.
    void *handler = AddVectoredExceptionHandler(1, CatchDebugText);
    EXPECT_FALSE(Make(false, false, 800, 600, 32));
    RemoveVectoredExceptionHandler(handler);
    // The text is compared whole, so it must be printed once and nothing else may be printed
    // during Create.
    EXPECT_EQ(g_debugText, "Could not switch screen to 800x600 32 bits");
    // The window stays, half made, and does nothing.
    EXPECT_NE(window->GetWindowHandle(), nullptr);
    // The display mode is settled before surfaces are made, so a refusal there leaves no surface
    // to undo.
    EXPECT_TRUE(script.Matching("CreateSurface").empty());
    EXPECT_EQ(KGraphicD3D::device, nullptr);
    // With no device behind the window, both calls must return without touching one.
    window->SetView(0, 0, 0, 1, true);
    window->FlipFrame(false, true);
    // Deleted here and not in TearDown, because the reference counts can be checked only after the
    // window has let go.
    delete window;
    window = nullptr;
    ExpectAllReleased();
}

// One refusal to be set in the script before Create. The first letter of the name matters: the
// test reads the mode from it.
struct RefusalCase {
    const char *name;
    void (*script)(FakeScript *script);
};

class D3DCreateRefusalTest : public D3DWindowFakeTest,
                             public testing::WithParamInterface<RefusalCase> {};

// Each case stops creation at another step, so what was already made differs. Calls on the
// unfinished window must do nothing, and deleting it must release exactly what it got. A z-buffer
// is asked for so that the attachment step is reached.
TEST_P(D3DCreateRefusalTest, CreateFailsAndTheWindowIsSafeToDelete) {
    GetParam().script(&script);
    // A name beginning with 'w' makes a windowed window, all others full screen. A new case has to
    // be named accordingly.
    EXPECT_FALSE(Make(true, GetParam().name[0] == 'w')) << GetParam().name;
    window->FlipFrame(false, true);
    window->SetClipRect(0, 0, 10, 10);
    EXPECT_FALSE(window->SaveScreen("never.bmp", 0, 0, 0));
    delete window;
    window = nullptr;
    ExpectAllReleased();
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, D3DCreateRefusalTest,
    testing::Values(
        RefusalCase{"windowed: no DirectDraw", [](FakeScript *s) { s->createResult = E_FAIL; }},
        RefusalCase{"windowed: cooperative level",
                    [](FakeScript *s) { s->cooperativeLevelResult = DDERR_INVALIDPARAMS; }},
        RefusalCase{
            "full screen: cooperative level",
            [](FakeScript *s) { s->cooperativeLevelResult = DDERR_EXCLUSIVEMODEALREADYSET; }},
        RefusalCase{"windowed: primary surface",
                    [](FakeScript *s) { s->primaryResult = DDERR_OUTOFVIDEOMEMORY; }},
        RefusalCase{"full screen: z-buffer attachment",
                    [](FakeScript *s) { s->addAttachedResult = DDERR_CANNOTATTACHSURFACE; }},
        RefusalCase{"windowed: every device", [](FakeScript *s) {
                        // The MMX type stays allowed on purpose: creation does not try it, so
                        // refusing these three is enough to leave no device.
                        s->deviceRefused[FAKE_TNLHAL] = true;
                        s->deviceRefused[FAKE_HAL] = true;
                        s->deviceRefused[FAKE_RGB] = true;
                    }}));

// ---------------------------------------------------------------- device and z-buffer

struct FallbackCase {
    // Indexed by device type in the order TnLHal, HAL, MMX, RGB, so the third entry stands for
    // MMX.
    bool refused[FAKE_TYPES];
    // The expected attempts in order, the last one being the attempt that succeeded or the final
    // refusal.
    Calls tried;
    int made; // -1: none
};

class D3DDeviceFallbackTest : public D3DWindowFakeTest,
                              public testing::WithParamInterface<FallbackCase> {};

// The last case is the one that proves MMX is left out: {true, true, false, true} would accept an
// MMX device, yet creation fails after the RGB attempt.
TEST_P(D3DDeviceFallbackTest, TriesTnLHalThenHALThenRGBButNeverMMX) {
    for (int t = 0; t < FAKE_TYPES; t++)
        script.deviceRefused[t] = GetParam().refused[t];
    const bool made = Make(false, true);
    // The whole list is compared, which checks the order, the stop at the first success and the
    // missing MMX attempt together.
    EXPECT_EQ(script.Matching("CreateDevice"), GetParam().tried);
    if (GetParam().made < 0) {
        EXPECT_FALSE(made);
        // A refused attempt must not leave a device behind in the script's list.
        EXPECT_TRUE(script.devices.empty());
    } else {
        EXPECT_TRUE(made);
        ASSERT_NE(script.LastDevice(), nullptr);
        EXPECT_EQ(script.LastDevice()->type, GetParam().made);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, D3DDeviceFallbackTest,
    testing::Values(
        FallbackCase{{false, false, false, false}, {"CreateDevice TnLHal"}, FAKE_TNLHAL},
        FallbackCase{
            {true, false, false, false}, {"CreateDevice TnLHal", "CreateDevice HAL"}, FAKE_HAL},
        FallbackCase{{true, true, false, false},
                     {"CreateDevice TnLHal", "CreateDevice HAL", "CreateDevice RGB"},
                     FAKE_RGB},
        FallbackCase{{true, true, false, true},
                     {"CreateDevice TnLHal", "CreateDevice HAL", "CreateDevice RGB"},
                     -1}));

// What each device type offers, which types the search should ask, and the format and memory the
// z-buffer should end up with.
struct ZCase {
    const char *name;
    // One list per device type, in the order TnLHal, HAL, MMX, RGB. The order inside a list counts
    // too, since the first match wins.
    std::vector<DDPIXELFORMAT> offered[FAKE_TYPES];
    Calls searched;
    DDPIXELFORMAT chosen;
    // The memory flag expected beside DDSCAPS_ZBUFFER: system memory when the match came from MMX
    // or RGB, otherwise video memory.
    DWORD memory;
};

// The format expected when no offer matches: the z-buffer flag with depth and mask both zero.
DDPIXELFORMAT BareTemplate() {
    return ZFormat(DDPF_ZBUFFER, 0);
}

class D3DZBufferSearchTest : public D3DWindowFakeTest, public testing::WithParamInterface<ZCase> {};

// A match needs exactly the plain z-buffer flag. From {kZ24S8, kZ16, kZ32} the search takes kZ16:
// the stencil format is passed over, and the deeper kZ32 comes too late because the first match
// ends the search.
TEST_P(D3DZBufferSearchTest, TakesTheFirstExactMatchOfTheFirstDeviceTypeThatOffersOne) {
    for (int t = 0; t < FAKE_TYPES; t++)
        script.zFormats[t] = GetParam().offered[t];
    ASSERT_TRUE(Make(true, true)) << GetParam().name;
    // The list ends with the type that had a match, so later types must not have been asked.
    EXPECT_EQ(script.Matching("EnumZBufferFormats"), GetParam().searched) << GetParam().name;
    const DDSURFACEDESC2 *z = Desc(DDSCAPS_ZBUFFER);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->dwFlags,
              static_cast<DWORD>(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT));
    // When nothing matches, the z-buffer goes to video memory although RGB was the last type
    // asked.
    EXPECT_EQ(z->ddsCaps.dwCaps, DDSCAPS_ZBUFFER | GetParam().memory) << GetParam().name;
    EXPECT_EQ(z->dwWidth, 320u);
    EXPECT_EQ(z->dwHeight, 240u);
    // The formats are compared byte for byte, which works because ZFormat clears the structure
    // before filling it.
    EXPECT_EQ(memcmp(&z->ddpfPixelFormat, &GetParam().chosen, sizeof(DDPIXELFORMAT)), 0)
        << GetParam().name << ": depth " << z->ddpfPixelFormat.dwZBufferBitDepth;
    // Attached to the back buffer the device renders to.
    EXPECT_EQ(script.Count("back.AddAttachedSurface zbuffer"), 1);
}

// The format search does ask MMX, unlike device creation, so the two orders must not be merged
// into one.
const Calls kAllTypes = {"EnumZBufferFormats TnLHal", "EnumZBufferFormats HAL",
                         "EnumZBufferFormats MMX", "EnumZBufferFormats RGB"};

INSTANTIATE_TEST_SUITE_P(
    Offers, D3DZBufferSearchTest,
    testing::Values(
        ZCase{"TnLHal, stencil passed over",
              {{kZ24S8, kZ16, kZ32}, {}, {}, {}},
              {"EnumZBufferFormats TnLHal"},
              kZ16,
              DDSCAPS_VIDEOMEMORY},
        ZCase{"HAL after a stencil-only TnLHal",
              {{kZ24S8}, {kZ32}, {kZ16}, {}},
              {"EnumZBufferFormats TnLHal", "EnumZBufferFormats HAL"},
              kZ32,
              DDSCAPS_VIDEOMEMORY},
        ZCase{"MMX in system memory",
              {{}, {}, {kZ16}, {kZ32}},
              {"EnumZBufferFormats TnLHal", "EnumZBufferFormats HAL", "EnumZBufferFormats MMX"},
              kZ16,
              DDSCAPS_SYSTEMMEMORY},
        ZCase{"RGB in system memory", {{}, {}, {}, {kZ32}}, kAllTypes, kZ32, DDSCAPS_SYSTEMMEMORY},
        ZCase{"stencil everywhere: the bare template",
              {{kZ24S8}, {kZ24S8}, {kZ24S8}, {kZ24S8}},
              kAllTypes,
              BareTemplate(),
              DDSCAPS_VIDEOMEMORY},
        ZCase{
            "nothing offered", {{}, {}, {}, {}}, kAllTypes, BareTemplate(), DDSCAPS_VIDEOMEMORY}));

// ---------------------------------------------------------------- view and frames

TEST_F(D3DWindowFakeTest, SetViewClearsWithTheClearColourAndTheZBufferWhenThereIsOne) {
    ASSERT_TRUE(Make(true, true, 320, 240));
    window->SetClearColor(1, 0, 0, 1);
    // Drops what Create recorded, so that the list below holds the calls of SetView alone.
    script.calls.clear();
    window->SetView(0, 0, 0, 1, true);
    // Flag 1 clears the picture and flag 2 the z-buffer. The set colour has to come last: the
    // first clear paints opaque black over the same rectangle and would wipe it out. The colour in
    // the second call has no effect, since it clears depth alone.
    EXPECT_EQ(script.Matching("Device.Clear"),
              (Calls{"Device.Clear 0,0,320,240 flags 1 colour FF000000 z 1",
                     "Device.Clear 0,0,320,240 flags 2 colour FF000000 z 1",
                     "Device.Clear 0,0,320,240 flags 1 colour FFFF0000 z 1"}));
    script.calls.clear();
    // With the last argument false nothing is cleared, neither the picture nor the depth.
    window->SetView(0, 0, 0, 1, false);
    EXPECT_TRUE(script.Matching("Device.Clear").empty());
}

// Components given to SetClearColor and the packed value expected, in hexadecimal with alpha
// first, then red, green and blue.
struct ColourCase {
    float r, g, b, a;
    const char *stored;
};

class D3DClearColourFakeTest : public D3DWindowFakeTest,
                               public testing::WithParamInterface<ColourCase> {};

TEST_P(D3DClearColourFakeTest, PacksTheComponentsCutTowardZero) {
    // Made without a z-buffer, so SetView clears once and not three times, and the one call
    // carries the set colour.
    ASSERT_TRUE(Make(false, true, 64, 48));
    window->SetClearColor(GetParam().r, GetParam().g, GetParam().b, GetParam().a);
    script.calls.clear();
    window->SetView(0, 0, 0, 1, true);
    EXPECT_EQ(
        script.Matching("Device.Clear"),
        Calls{std::string("Device.Clear 0,0,64,48 flags 1 colour ") + GetParam().stored + " z 1"});
}

INSTANTIATE_TEST_SUITE_P(Colours, D3DClearColourFakeTest,
                         testing::Values(ColourCase{1, 0, 0, 1, "FFFF0000"},
                                         ColourCase{0, 0, 0, 1, "FF000000"},
                                         ColourCase{0.5f, 0.25f, 0.999f, 0.5f, "7F7F3FFE"},
                                         ColourCase{0, 0, 0, 0, "00000000"}));

TEST_F(D3DWindowFakeTest, SetClipRectMasksTheZBufferOutsideTheRectangle) {
    ASSERT_TRUE(Make(true, true, 320, 240));
    script.calls.clear();
    window->SetClipRect(100, 100, 200, 200);
    // Depth 0 is the nearest value and 1 the farthest. Zero everywhere blocks drawing under the
    // usual less-or-equal test, and the second clear opens the rectangle again. In the other order
    // the full clear would close the opening.
    EXPECT_EQ(script.Matching("Device.Clear"),
              (Calls{"Device.Clear all flags 2 colour 00000000 z 0",
                     "Device.Clear 100,100,200,200 flags 2 colour 00000000 z 1"}));
}

// A brightness, the number of quads expected for it and their colour, which is black with the
// darkness in the alpha byte.
struct BrightnessCase {
    float brightness;
    int draws;
    const char *colour;
};

class D3DBrightnessFakeTest : public D3DWindowFakeTest,
                              public testing::WithParamInterface<BrightnessCase> {};

// The alpha is (1 - brightness) * 255 with the fraction dropped: 0.5 gives 127 or 7F, 0.25 gives
// 191.25 and so BF. At -1 the formula would give 510, which does not fit a byte, so the expected
// FF shows that the value is limited. From 1 upwards nothing is drawn.
TEST_P(D3DBrightnessFakeTest, BelowOneFlipFrameLaysOneBlackQuadOverTheFrame) {
    ASSERT_TRUE(Make(false, true, 64, 48));
    window->SetBrightness(GetParam().brightness);
    // Set to something other than null, so that the check at the end can tell whether drawing the
    // quad reset it.
    KGraphicD3D::currentTexture = script.Surface("back");
    script.calls.clear();
    window->FlipFrame(false, true);
    const Calls draws = script.Matching("Device.DrawPrimitive");
    // An assertion that stops the test, because draws[0] is read next and must exist.
    ASSERT_EQ(static_cast<int>(draws.size()), GetParam().draws);
    if (GetParam().draws) {
        // Six vertices in a triangle list are two triangles, which together make the one quad over
        // the frame.
        EXPECT_EQ(draws[0], FakeFormat("Device.DrawPrimitive %d fvf 1E2 count 6 flags %d colour %s",
                                       D3DPT_TRIANGLELIST, D3DDP_WAIT, GetParam().colour));
        // Drawn inside the frame's scene, before it is presented.
        EXPECT_LT(script.IndexOf(draws[0]), script.IndexOf("Device.EndScene"));
        EXPECT_EQ(KGraphicD3D::currentTexture, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, D3DBrightnessFakeTest,
                         testing::Values(BrightnessCase{0.5f, 1, "7F000000"},
                                         BrightnessCase{0.25f, 1, "BF000000"},
                                         BrightnessCase{-1.0f, 1, "FF000000"},
                                         BrightnessCase{1.0f, 0, ""}, BrightnessCase{2.0f, 0, ""}));

// The mode and frame rate to present with, whether a wait for the vertical blank is expected, and
// the flip call expected. The flip text stays empty in a window, where it is not read.
struct PresentCase {
    bool windowed;
    int frameRate;
    bool waitForBlank;
    const char *flip;
};

class D3DPresentTest : public D3DWindowFakeTest, public testing::WithParamInterface<PresentCase> {};

// In full screen a rate of 0 or 30 flips with 1 and a rate of -5 with 0. In a window there is no
// flip, so a rate of 0 waits for the vertical blank before the copy, and -5 copies at once.
TEST_P(D3DPresentTest, FlipFrameClosesTheScenePresentsAndOpensTheNext) {
    ASSERT_TRUE(Make(false, GetParam().windowed, 320, 240));
    window->SetMaxFrameRate(GetParam().frameRate);
    script.calls.clear();
    window->FlipFrame(false, true);

    const int end = script.IndexOf("Device.EndScene");
    const int begin = script.IndexOf("Device.BeginScene");
    // Both calls must be there and in this order; the positions are used below to place the
    // presenting between them.
    ASSERT_GE(end, 0);
    ASSERT_GT(begin, end);
    // One scene is open afterwards, so drawing can go on between two calls of FlipFrame.
    EXPECT_EQ(script.LastDevice()->inScene, 1);
    EXPECT_EQ(script.Count("WaitForVerticalBlank 1"), GetParam().waitForBlank ? 1 : 0);
    if (GetParam().windowed) {
        // The primary covers the whole screen, so the copy has to go to the client area's screen
        // position. With the origin at 100,50 the target would be 100,50,420,290.
        POINT origin = {0, 0};
        ClientToScreen(window->GetWindowHandle(), &origin);
        const std::string blt = FakeFormat("primary.Blt %ld,%ld,%ld,%ld from back", origin.x,
                                           origin.y, origin.x + 320, origin.y + 240);
        EXPECT_EQ(script.Matching("primary.Blt"), Calls{blt});
        EXPECT_GT(script.IndexOf(blt), end);
        EXPECT_LT(script.IndexOf(blt), begin);
        // The wait has to come before the copy; after it, it would no longer keep the copy in step
        // with the display.
        if (GetParam().waitForBlank) {
            EXPECT_LT(script.IndexOf("WaitForVerticalBlank 1"), script.IndexOf(blt));
        }
    } else {
        EXPECT_EQ(script.Matching("primary.Flip"), Calls{GetParam().flip});
        EXPECT_GT(script.IndexOf(GetParam().flip), end);
        EXPECT_LT(script.IndexOf(GetParam().flip), begin);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, D3DPresentTest,
                         testing::Values(PresentCase{false, 0, false, "primary.Flip 1"},
                                         PresentCase{false, 30, false, "primary.Flip 1"},
                                         PresentCase{false, -5, false, "primary.Flip 0"},
                                         PresentCase{true, 0, true, ""},
                                         PresentCase{true, -5, false, ""}));

// Timer procedures of the inactive-wait tests.
HWND g_bringForward = nullptr;
// Set by the timer procedure, so the test can tell a wait that lasted until the timer from one
// that returned too soon.
bool g_broughtForward = false;
// Global like the two above, because a timer procedure gets no pointer of the caller's.
HWND g_watched = nullptr;

// Windows timers repeat until they are killed, so the procedure first ends its own and thereby
// runs once.
void CALLBACK BringForward(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    SetForegroundWindow(g_bringForward);
    g_broughtForward = true;
}

// Ends a wait that would otherwise never end: the window goes.
void CALLBACK DestroyWatched(HWND, UINT, UINT_PTR id, DWORD) {
    // DestroyWindow works just on the thread that made the window. It does here, because a timer
    // procedure is called from the message dispatch of the thread that set the timer.
    KillTimer(nullptr, id);
    DestroyWindow(g_watched);
}

// Pumps messages until window is the foreground window, two seconds at most.
bool WaitForForeground(HWND window) {
    const DWORD start = GetTickCount();
    while (GetForegroundWindow() != window) {
        // The unsigned difference stays right even when the tick count wraps round to zero during
        // the wait.
        if (GetTickCount() - start > 2000)
            return false;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        // Sleeps until a message arrives, but 10 ms at most, so a change of the foreground window
        // that brings no message is still noticed.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

struct InactiveCase {
    const char *name;
    bool parented;
    // Another window is in front at first and the window (or its owner) is
    // brought forward a moment after the wait began.
    bool broughtForwardLater;
};

class D3DInactiveWaitTest : public D3DWindowFakeTest,
                            public testing::WithParamInterface<InactiveCase> {};

// FlipFrame is called with waiting switched on while a known window is in front. It must return
// once the right window is: its own, or the parent when it has one. Both timers need the wait to
// dispatch messages, otherwise neither could run and the test would hang.
TEST_P(D3DInactiveWaitTest, EndsOnceTheWindowOrTheOwnerOfAWindowWithAParentIsInFront) {
    HWND parent = CreateWindowExA(0, "STATIC", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                  nullptr, nullptr, nullptr, nullptr);
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 500, 0, 100, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(other, nullptr);
    window = new KRenderWindowD3D(false);
    if (GetParam().parented)
        window->SetParentWindow(parent);
    ASSERT_TRUE(window->Create(200, 150, -1, true, "inactive"));
    HWND handle = window->GetWindowHandle();
    // The window whose coming to the front should end the wait.
    HWND front = GetParam().parented ? parent : handle;
    // The window in front when the wait begins: the unrelated one if the right one is to follow
    // later.
    HWND first = GetParam().broughtForwardLater ? other : front;
    SetForegroundWindow(first);
    // Without this the case might start from the wrong foreground window and would prove nothing.
    ASSERT_TRUE(WaitForForeground(first));

    g_bringForward = front;
    g_broughtForward = false;
    g_watched = handle;
    const UINT_PTR later =
        GetParam().broughtForwardLater ? SetTimer(nullptr, 0, 100, BringForward) : 0;
    // Far later than the 100 ms of the other timer, so it fires just when the wait has failed to
    // end.
    const UINT_PTR watchdog = SetTimer(nullptr, 0, 5000, DestroyWatched);
    // The first argument asks for the wait; the other tests pass false, so they do not depend on
    // which window is in front.
    window->FlipFrame(true, true);
    KillTimer(nullptr, watchdog);
    // BringForward has normally killed this timer already. The call covers a wait that returned
    // before it fired.
    if (later)
        KillTimer(nullptr, later);
    EXPECT_TRUE(IsWindow(handle)) << "the wait lasted until the window went";
    // For the later cases this proves that the wait held until the timer ran. In the others no
    // such timer was set and the flag stays false.
    EXPECT_EQ(g_broughtForward, GetParam().broughtForwardLater);

    // Deleted before the parent, because Windows destroys owned windows together with their owner.
    delete window;
    window = nullptr;
    DestroyWindow(other);
    DestroyWindow(parent);
}

INSTANTIATE_TEST_SUITE_P(Fronts, D3DInactiveWaitTest,
                         testing::Values(InactiveCase{"own window in front", false, false},
                                         InactiveCase{"own window brought forward", false, true},
                                         InactiveCase{"owner in front", true, false},
                                         InactiveCase{"owner brought forward", true, true}));

// ---------------------------------------------------------------- lost surfaces

TEST_F(D3DWindowFakeTest, ALostPrimaryIsRebuiltOnTheSameDirectDrawAndPicturesAreRestored) {
    ASSERT_TRUE(Make(false, true, 320, 240));
    KGraphicD3D ownerMade;
    // Set by hand to 1; a rebuild that reaches this picture turns it into 2, which the test reads
    // as the sign of being restored.
    ownerMade.restoreState = 1;
    // The script keeps its fakes after their last release, so the old pointers stay readable and
    // their counts can be checked for zero.
    FakeDevice *oldDevice = script.LastDevice();
    FakeSurface *oldPrimary = script.Surface("primary");
    FakeSurface *oldBack = script.Surface("back");
    oldPrimary->lost = DDERR_SURFACELOST;
    script.calls.clear();

    window->FlipFrame(false, true);
    // The surfaces and the device are made anew, but the DirectDraw object is kept.
    EXPECT_EQ(script.Count("DirectDrawCreateEx"), 0);
    EXPECT_EQ(script.Count("CreateSurface primary"), 1);
    EXPECT_EQ(script.Count("CreateSurface back"), 1);
    ASSERT_NE(script.LastDevice(), oldDevice);
    EXPECT_EQ(oldDevice->refs, 0u);
    EXPECT_EQ(oldPrimary->refs, 0u);
    EXPECT_EQ(oldBack->refs, 0u);
    EXPECT_EQ(KGraphicD3D::device, static_cast<IDirect3DDevice7 *>(script.LastDevice()));
    EXPECT_EQ(script.LastDevice()->inScene, 1);
    EXPECT_EQ(ownerMade.restoreState, 2);

    // Once rebuilt, nothing more happens on the next frames.
    script.calls.clear();
    // The new primary is not marked lost, so this frame must present normally without another
    // rebuild.
    window->FlipFrame(false, true);
    EXPECT_EQ(script.Count("CreateSurface primary"), 0);
}

// Once Terminate has asked for the end, a rebuild would be wasted work, so the lost primary is
// left as it is and the device keeps its one reference.
TEST_F(D3DWindowFakeTest, ALostPrimaryIsLeftAloneWhileQuitIsRequested) {
    ASSERT_TRUE(Make(false, false, 320, 240));
    FakeDevice *device = script.LastDevice();
    script.Surface("primary")->lost = DDERR_SURFACELOST;
    window->Terminate();
    script.calls.clear();
    window->FlipFrame(false, true);
    window->FlipFrame(false, true);
    EXPECT_EQ(script.Count("CreateSurface primary"), 0);
    EXPECT_EQ(script.LastDevice(), device);
    EXPECT_EQ(device->refs, 1u);
}

// Repeats FlipFrame until done() or the time is up; true when done.
template <typename Done> bool FlipUntil(KRenderWindowD3D *window, DWORD milliseconds, Done done) {
    const DWORD start = GetTickCount();
    // The condition is tested before each frame, so one that already holds presents nothing.
    while (!done()) {
        if (GetTickCount() - start > milliseconds)
            return false;
        window->FlipFrame(false, true);
    }
    return true;
}

// Runs a loss through its whole course: the first rebuild is refused, the window goes on without a
// device, no attempt is made while DirectDraw refuses, and the rebuild succeeds once it agrees.
TEST_F(D3DWindowFakeTest, AFailedRebuildLeavesAQuietWindowAndIsRetriedWhenDirectDrawAllows) {
    ASSERT_TRUE(Make(false, false, 320, 240));
    KGraphicD3D ownerMade;
    ownerMade.restoreState = 1;
    FakeDevice *oldDevice = script.LastDevice();
    script.Surface("primary")->lost = DDERR_SURFACELOST;
    // Another program holds the screen: exclusive mode is refused.
    script.cooperativeLevelResult = DDERR_EXCLUSIVEMODEALREADYSET;
    // Two separate answers: the one above meets an attempt to rebuild, while this one meets the
    // question asked before a retry.
    script.testCooperativeLevelResult = DDERR_NOEXCLUSIVEMODE;
    script.calls.clear();

    window->FlipFrame(false, true);
    // The first rebuild is tried at once and without asking, so exactly one attempt is recorded.
    EXPECT_EQ(script.Matching("SetCooperativeLevel").size(), 1u);
    // Nothing released stays within the pictures' reach, nothing half made stays.
    EXPECT_EQ(oldDevice->refs, 0u);
    EXPECT_EQ(KGraphicD3D::device, nullptr);
    EXPECT_EQ(KGraphicD3D::directDraw, nullptr);
    EXPECT_EQ(KGraphicD3D::backBuffer, nullptr);
    for (const auto &s : script.surfaces) {
        if (s->name != "chain") {
            EXPECT_EQ(s->refs, 0u) << s->name;
        }
    }
    // Without a new device there is nothing to restore to, so the picture must not have been
    // called yet.
    EXPECT_EQ(ownerMade.restoreState, 1);

    // The window does nothing but stays responsive: views, clips, saves and
    // pictures draw nothing, messages are still handled.
    window->SetView(0, 0, 0, 1, true);
    window->SetClipRect(0, 0, 10, 10);
    EXPECT_FALSE(window->SaveScreen("never.bmp", 0, 0, 0));
    // Drawing a picture must return quietly too, as the shared device pointer is null.
    ownerMade.Blit(0, 0, 4, 4, 0, 0, false, false);
    // The close message is just posted, so it takes a FlipFrame that still handles messages to
    // turn it into a quit request.
    PostMessageA(window->GetWindowHandle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(FlipUntil(window, 2000, [&] { return window->IsQuitRequested(); }));
    // Taken back because a requested quit stops the retries, which would make the rest of the test
    // meaningless.
    window->SetQuitRequested(false);

    // While DirectDraw says no, no attempt is made, however long it waits.
    const uint32_t since = KClock::Milliseconds();
    script.calls.clear();
    // Runs past two retry intervals, so at least one retry falls due. The limit of 2000 ms has to
    // stay above that span, or the loop would end early unnoticed.
    FlipUntil(window, 2000, [&] {
        return KClock::Milliseconds() - since > 2 * KRenderWindowD3D::kRebuildRetryMs;
    });
    EXPECT_TRUE(script.Matching("SetCooperativeLevel").empty());
    // The question was asked, so the missing attempts come from its answer and not from a retry
    // that never fell due.
    EXPECT_GT(script.Count("TestCooperativeLevel"), 0);

    // Once it allows, the rebuild is made again and the pictures come back.
    script.cooperativeLevelResult = DD_OK;
    // Both answers have to change: this one lets the retry start, the one above lets it succeed.
    script.testCooperativeLevelResult = DD_OK;
    EXPECT_TRUE(FlipUntil(window, 3000, [] { return KGraphicD3D::device != nullptr; }));
    EXPECT_EQ(KGraphicD3D::device, static_cast<IDirect3DDevice7 *>(script.LastDevice()));
    EXPECT_NE(script.LastDevice(), oldDevice);
    EXPECT_EQ(script.LastDevice()->inScene, 1);
    EXPECT_EQ(ownerMade.restoreState, 2);
    EXPECT_EQ(script.Count("DirectDrawCreateEx"), 0);
}

TEST_F(D3DWindowFakeTest, RetriesAreSpacedByTheRetryInterval) {
    ASSERT_TRUE(Make(false, false, 320, 240));
    script.Surface("primary")->lost = DDERR_SURFACELOST;
    // DirectDraw allows, but the mode keeps being refused.
    script.displayModeResult = DDERR_INVALIDMODE;
    // Forgets the mode set by Create, so that the count below holds rebuild attempts alone.
    script.calls.clear();
    const uint32_t start = KClock::Milliseconds();
    window->FlipFrame(false, true);
    FlipUntil(window, 3000, [&] {
        return KClock::Milliseconds() - start > 3 * KRenderWindowD3D::kRebuildRetryMs + 100;
    });
    // The first attempt, then one per interval.
    const size_t attempts = script.Matching("SetDisplayMode").size();
    // Attempts can fall at 0, 1, 2 and 3 intervals, which makes four within the time. Three are
    // accepted, since slow frames push each attempt a little later.
    EXPECT_GE(attempts, 3u);
    EXPECT_LE(attempts, 4u);
    EXPECT_EQ(KGraphicD3D::device, nullptr);
}

TEST_F(D3DWindowFakeTest, NoRetryWhileQuitIsRequested) {
    ASSERT_TRUE(Make(false, false, 320, 240));
    script.Surface("primary")->lost = DDERR_SURFACELOST;
    script.displayModeResult = DDERR_INVALIDMODE;
    window->FlipFrame(false, true);
    // The first rebuild must really have failed, or there would be no retry to hold back.
    ASSERT_EQ(KGraphicD3D::device, nullptr);
    window->Terminate();
    // The display mode would be accepted now, so the quit request is the one thing that can keep
    // the rebuild away.
    script.displayModeResult = DD_OK;
    script.calls.clear();
    const uint32_t start = KClock::Milliseconds();
    FlipUntil(window, 3000, [&] {
        return KClock::Milliseconds() - start > 2 * KRenderWindowD3D::kRebuildRetryMs;
    });
    EXPECT_TRUE(script.Matching("SetDisplayMode").empty());
    EXPECT_EQ(KGraphicD3D::device, nullptr);
}

// ---------------------------------------------------------------- switch and release

TEST_F(D3DWindowFakeTest, SetFullscreenReleasesEverythingAndMakesNewObjectsOnANewWindow) {
    ASSERT_TRUE(Make(false, true, 320, 240));
    KGraphicD3D ownerMade;
    ownerMade.restoreState = 1;
    HWND first = window->GetWindowHandle();
    FakeDirectDraw *firstDirectDraw = script.directDraws[0].get();

    // A switch differs from a rebuild after a loss: the window handle and the DirectDraw object
    // are replaced as well.
    EXPECT_TRUE(window->SetFullscreen(true));
    EXPECT_EQ(firstDirectDraw->refs, 0u);
    // Nothing was cleared since Create, so this counts its call and the one of the switch.
    EXPECT_EQ(script.Count("DirectDrawCreateEx"), 2);
    EXPECT_NE(window->GetWindowHandle(), first);
    EXPECT_EQ(script.directDraws[1]->window, window->GetWindowHandle());
    // The window was made with depth -1, which full screen turns into 16. Windowed creation set no
    // mode, so this is the one entry.
    EXPECT_EQ(script.Matching("SetDisplayMode"), Calls{"SetDisplayMode 320 240 16 0 0"});
    EXPECT_EQ(KGraphicD3D::device, static_cast<IDirect3DDevice7 *>(script.LastDevice()));
    EXPECT_EQ(ownerMade.restoreState, 2);
    // Destroying the old window during the switch must not be taken for the user closing it.
    EXPECT_FALSE(window->IsQuitRequested());

    script.calls.clear();
    // Asking for the mode already in use succeeds without a single DirectDraw or Direct3D call.
    EXPECT_TRUE(window->SetFullscreen(true));
    EXPECT_TRUE(script.calls.empty());
}

TEST_F(D3DWindowFakeTest, ASwitchWhoseNewObjectsAreRefusedIsRetriedLikeALostRebuild) {
    ASSERT_TRUE(Make(false, true, 320, 240));
    script.displayModeResult = DDERR_INVALIDMODE;
    // The switch reports success although no device came of it; the missing device is left to the
    // retries in FlipFrame.
    EXPECT_TRUE(window->SetFullscreen(true));
    EXPECT_EQ(KGraphicD3D::device, nullptr);
    EXPECT_NE(window->GetWindowHandle(), nullptr);
    script.displayModeResult = DD_OK;
    EXPECT_TRUE(FlipUntil(window, 3000, [] { return KGraphicD3D::device != nullptr; }));
    // Create and the switch made one each. The retry went on with the second object and made no
    // third.
    EXPECT_EQ(script.Count("DirectDrawCreateEx"), 2);
}

struct BetweenDevicesCase {
    const char *name;
    // Takes the window's device away with the next one refused.
    void (*lose)(KRenderWindowD3D *window, FakeScript *script);
};

class D3DBetweenDevicesTest : public D3DWindowFakeTest,
                              public testing::WithParamInterface<BetweenDevicesCase> {};

// Loads pictures of three kinds, takes the device away, asks for three more loads that must fail,
// and then lets the rebuild succeed. All six have to come back from their files with their own
// settings.
TEST_P(D3DBetweenDevicesTest, FilePicturesComeBackWithTheNextDevice) {
    ASSERT_TRUE(Make(false, true, 320, 240));
    d3dtest::TempFolder folder;
    const std::string file = folder.Path("picture.bmp");
    const std::string mask = folder.Path("mask.bmp");
    ASSERT_TRUE(
        d3dtest::WritePicture(file, K_IMAGE_BMP, Pixels(8, 4, Rgba{0, 255, 0, 255}), false));
    ASSERT_TRUE(d3dtest::WritePicture(mask, K_IMAGE_BMP, Pixels(8, 4, Rgba{0, 0, 99, 255}), false));
    Probe plain, keyed, masked;
    ASSERT_TRUE(plain.LoadPicture(file.c_str(), true, true));
    ASSERT_TRUE(keyed.LoadKeyedPicture(file.c_str(), 1, 2));
    ASSERT_TRUE(masked.LoadPictureWithMask(file.c_str(), mask.c_str(), true));

    GetParam().lose(window, &script);
    ASSERT_EQ(KGraphicD3D::device, nullptr);
    // Loads asked for while the window is between devices come back too.
    Probe latePlain, lateKeyed, lateMasked;
    // A load without a device reports failure but keeps what was asked for, which is what the
    // rebuild works from.
    EXPECT_FALSE(latePlain.LoadPicture(file.c_str(), false, true));
    EXPECT_FALSE(lateKeyed.LoadKeyedPicture(file.c_str(), 3, 1));
    EXPECT_FALSE(lateMasked.LoadPictureWithMask(file.c_str(), mask.c_str(), true));

    // Each case refuses one of these two answers. Resetting both lets the same code serve either.
    script.displayModeResult = DD_OK;
    script.primaryResult = DD_OK;
    ASSERT_TRUE(FlipUntil(window, 3000, [] { return KGraphicD3D::device != nullptr; }));
    struct Case {
        const char *name;
        Probe *picture;
        bool keyed;
        bool masked;
    };
    const Case cases[] = {
        {"plain", &plain, false, false},
        {"keyed", &keyed, true, false},
        {"masked", &masked, false, true},
        {"plain, asked between devices", &latePlain, false, false},
        {"keyed, asked between devices", &lateKeyed, true, false},
        {"masked, asked between devices", &lateMasked, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(c.picture->surface, nullptr);
        // The expectation above does not stop the test, so a null surface must not be followed
        // here.
        if (c.picture->surface) {
            EXPECT_EQ(static_cast<FakeSurface *>(c.picture->surface)->name,
                      c.keyed ? "keyed" : "texture");
        }
        EXPECT_EQ(c.picture->fileName, file);
        EXPECT_EQ(c.picture->isKeyed, c.keyed);
        EXPECT_EQ(c.picture->hasMask, c.masked);
        // Pictures without a mask must come back with an empty mask name, not with one taken over
        // from another picture.
        EXPECT_EQ(c.picture->maskFileName, c.masked ? mask : std::string());
        EXPECT_EQ(c.picture->GetWidth(), 8.0f);
    }
    // The key positions differ between the two pictures, 1,2 and 3,1, so a mix-up between them
    // would show.
    EXPECT_EQ(keyed.keyX, 1);
    EXPECT_EQ(keyed.keyY, 2);
    EXPECT_EQ(lateKeyed.keyX, 3);
    EXPECT_EQ(lateKeyed.keyY, 1);
    // The flags passed to the failed load, false and true, must have survived until the rebuild.
    EXPECT_FALSE(latePlain.trueColour);
    EXPECT_TRUE(latePlain.hasAlpha);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, D3DBetweenDevicesTest,
    testing::Values(BetweenDevicesCase{"a switch whose new display mode is refused",
                                       [](KRenderWindowD3D *window, FakeScript *script) {
                                           script->displayModeResult = DDERR_INVALIDMODE;
                                           // Still true with the display mode refused; the test
                                           // then checks that the device is gone.
                                           EXPECT_TRUE(window->SetFullscreen(true));
                                       }},
                    BetweenDevicesCase{"a lost primary whose rebuild is refused",
                                       [](KRenderWindowD3D *window, FakeScript *script) {
                                           script->Surface("primary")->lost = DDERR_SURFACELOST;
                                           script->primaryResult = DDERR_OUTOFVIDEOMEMORY;
                                           // The loss is noticed when a frame is presented, so one
                                           // call is needed to drop the device and meet the
                                           // refusal.
                                           window->FlipFrame(false, true);
                                       }}));

// Here DirectDraw is made but gives no Direct3D object. Such a DirectDraw object is not kept for
// the next try, so each retry makes a new one, unlike after a refused display mode.
TEST_F(D3DWindowFakeTest, ASwitchThatGotNoDirect3DObjectMakesBothObjectsAgainOnRetry) {
    ASSERT_TRUE(Make(false, true, 320, 240));
    script.direct3DResult = E_NOINTERFACE;
    EXPECT_TRUE(window->SetFullscreen(true));
    EXPECT_EQ(KGraphicD3D::device, nullptr);
    // One object from Create and one from the failed switch; reaching 4 below therefore takes two
    // retries.
    ASSERT_EQ(script.Count("DirectDrawCreateEx"), 2);

    // While Direct3D stays refused, every retry fails without a device.
    EXPECT_TRUE(FlipUntil(window, 5000, [&] { return script.Count("DirectDrawCreateEx") >= 4; }));
    EXPECT_EQ(KGraphicD3D::device, nullptr);
    // The one entry is from Create: the retries fail before they come to making a device.
    EXPECT_EQ(script.Matching("CreateDevice").size(), 1u);

    script.direct3DResult = DD_OK;
    EXPECT_TRUE(FlipUntil(window, 3000, [] { return KGraphicD3D::device != nullptr; }));
    EXPECT_EQ(KGraphicD3D::device, static_cast<IDirect3DDevice7 *>(script.LastDevice()));
    // Each DirectDraw object that came without its Direct3D object is gone.
    for (size_t i = 1; i + 1 < script.directDraws.size(); i++)
        EXPECT_EQ(script.directDraws[i]->refs, 0u) << i;
    // Deleted here so that the final check also covers the last DirectDraw object, which was in
    // use until now.
    delete window;
    window = nullptr;
    ExpectAllReleased();
}

TEST_F(D3DWindowFakeTest, DeletingTheWindowReleasesEveryObjectAndThePicturesForgetThem) {
    ASSERT_TRUE(Make(true, true, 320, 240));
    // A callback is installed so that the deletion is also tried with one in place.
    window->SetEventCallback([](KWindowEvent *) { return true; });
    delete window;
    window = nullptr;
    ExpectAllReleased();
    EXPECT_EQ(KGraphicD3D::device, nullptr);
    EXPECT_EQ(KGraphicD3D::directDraw, nullptr);
    EXPECT_EQ(KGraphicD3D::backBuffer, nullptr);

    // The second round releases a flip chain, where the first released a separate back buffer and
    // a z-buffer. The script still lists the objects of both, so the last check covers them
    // together.
    ASSERT_TRUE(Make(false, false, 320, 240));
    delete window;
    window = nullptr;
    ExpectAllReleased();
}

// The device pointer is shared by all windows and belongs to the one created last. Deleting
// another window must leave it alone, or the pictures would lose a device that still works.
TEST_F(D3DWindowFakeTest, DeletingOneWindowLeavesThePicturesWithTheOthersDevice) {
    ASSERT_TRUE(Make(false, true, 160, 120));
    // Kept aside because the fixture holds one window: the second takes its place and is deleted
    // by TearDown.
    KRenderWindowD3D *first = window;
    window = new KRenderWindowD3D(false);
    ASSERT_TRUE(window->Create(160, 120, -1, true, "second"));
    IDirect3DDevice7 *second = KGraphicD3D::device;
    delete first;
    EXPECT_EQ(KGraphicD3D::device, second);
}

} // namespace
