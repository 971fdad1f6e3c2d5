// Recording stand-ins for the DirectDraw 7 and Direct3D 7 objects a
// KRenderWindowD3D makes, for the rules that turn on what the platform
// answers. The window gets them through KRenderWindowD3D::SetDirectDrawCreator.
// Every object logs its interesting calls into one FakeScript, takes its
// answers from it, and is owned by it (a Release to zero deletes nothing, so
// the test can still count references afterwards).
#pragma once

#include <windows.h>

#include <d3d.h>
#include <ddraw.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Its own namespace: the picture tests of the same program have fakes of
// these interfaces too.
namespace winfake {

// Do-nothing bases: every method answers DD_OK, references are counted.
class DirectDrawStub : public IDirectDraw7 {
public:
    // Release never deletes, so an object goes away only when the FakeScript that owns it is
    // destroyed. COM interfaces declare no virtual destructor, hence this one.
    virtual ~DirectDrawStub() {}
    // Starts at 1, the reference that the maker hands to its caller. Release only counts: at 0 the
    // object stays readable, and one Release too many wraps to 4294967295, which a test can see.
    ULONG refs = 1;
    // Refuses without writing the out pointer. FakeDirectDraw overrides this for the one interface
    // it can supply.
    STDMETHOD(QueryInterface)(REFIID, void **) override { return E_NOINTERFACE; }
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    STDMETHOD_(ULONG, Release)() override { return --refs; }
    STDMETHOD(Compact)() override { return DD_OK; }
    STDMETHOD(CreateClipper)(DWORD, LPDIRECTDRAWCLIPPER *, IUnknown *) override { return DD_OK; }
    STDMETHOD(CreatePalette)(DWORD, LPPALETTEENTRY, LPDIRECTDRAWPALETTE *, IUnknown *) override {
        return DD_OK;
    }
    // Reports success but leaves the out pointer untouched, so a fake that is really asked for a
    // surface has to override it, as FakeDirectDraw does. The same holds for the other stub
    // methods that hand something back through a pointer.
    STDMETHOD(CreateSurface)(LPDDSURFACEDESC2, LPDIRECTDRAWSURFACE7 *, IUnknown *) override {
        return DD_OK;
    }
    STDMETHOD(DuplicateSurface)(LPDIRECTDRAWSURFACE7, LPDIRECTDRAWSURFACE7 *) override {
        return DD_OK;
    }
    STDMETHOD(EnumDisplayModes)(DWORD, LPDDSURFACEDESC2, LPVOID, LPDDENUMMODESCALLBACK2) override {
        return DD_OK;
    }
    STDMETHOD(EnumSurfaces)(DWORD, LPDDSURFACEDESC2, LPVOID, LPDDENUMSURFACESCALLBACK7) override {
        return DD_OK;
    }
    STDMETHOD(FlipToGDISurface)() override { return DD_OK; }
    STDMETHOD(GetCaps)(LPDDCAPS, LPDDCAPS) override { return DD_OK; }
    STDMETHOD(GetDisplayMode)(LPDDSURFACEDESC2) override { return DD_OK; }
    STDMETHOD(GetFourCCCodes)(LPDWORD, LPDWORD) override { return DD_OK; }
    STDMETHOD(GetGDISurface)(LPDIRECTDRAWSURFACE7 *) override { return DD_OK; }
    STDMETHOD(GetMonitorFrequency)(LPDWORD) override { return DD_OK; }
    STDMETHOD(GetScanLine)(LPDWORD) override { return DD_OK; }
    STDMETHOD(GetVerticalBlankStatus)(WINBOOL *) override { return DD_OK; }
    STDMETHOD(Initialize)(GUID *) override { return DD_OK; }
    STDMETHOD(RestoreDisplayMode)() override { return DD_OK; }
    STDMETHOD(SetCooperativeLevel)(HWND, DWORD) override { return DD_OK; }
    STDMETHOD(SetDisplayMode)(DWORD, DWORD, DWORD, DWORD, DWORD) override { return DD_OK; }
    STDMETHOD(WaitForVerticalBlank)(DWORD, HANDLE) override { return DD_OK; }
    STDMETHOD(GetAvailableVidMem)(LPDDSCAPS2, LPDWORD, LPDWORD) override { return DD_OK; }
    STDMETHOD(GetSurfaceFromDC)(HDC, LPDIRECTDRAWSURFACE7 *) override { return DD_OK; }
    STDMETHOD(RestoreAllSurfaces)() override { return DD_OK; }
    STDMETHOD(TestCooperativeLevel)() override { return DD_OK; }
    STDMETHOD(GetDeviceIdentifier)(LPDDDEVICEIDENTIFIER2, DWORD) override { return DD_OK; }
    STDMETHOD(StartModeTest)(LPSIZE, DWORD, DWORD) override { return DD_OK; }
    STDMETHOD(EvaluateMode)(DWORD, DWORD *) override { return DD_OK; }
};

class SurfaceStub : public IDirectDrawSurface7 {
public:
    virtual ~SurfaceStub() {}
    ULONG refs = 1;
    STDMETHOD(QueryInterface)(REFIID, void **) override { return E_NOINTERFACE; }
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    STDMETHOD_(ULONG, Release)() override { return --refs; }
    STDMETHOD(AddAttachedSurface)(LPDIRECTDRAWSURFACE7) override { return DD_OK; }
    STDMETHOD(AddOverlayDirtyRect)(LPRECT) override { return DD_OK; }
    STDMETHOD(Blt)(LPRECT, LPDIRECTDRAWSURFACE7, LPRECT, DWORD, LPDDBLTFX) override {
        return DD_OK;
    }
    STDMETHOD(BltBatch)(LPDDBLTBATCH, DWORD, DWORD) override { return DD_OK; }
    STDMETHOD(BltFast)(DWORD, DWORD, LPDIRECTDRAWSURFACE7, LPRECT, DWORD) override { return DD_OK; }
    STDMETHOD(DeleteAttachedSurface)(DWORD, LPDIRECTDRAWSURFACE7) override { return DD_OK; }
    STDMETHOD(EnumAttachedSurfaces)(LPVOID, LPDDENUMSURFACESCALLBACK7) override { return DD_OK; }
    STDMETHOD(EnumOverlayZOrders)(DWORD, LPVOID, LPDDENUMSURFACESCALLBACK7) override {
        return DD_OK;
    }
    STDMETHOD(Flip)(LPDIRECTDRAWSURFACE7, DWORD) override { return DD_OK; }
    // Succeeds without writing the out pointer. FakeSurface overrides it to give the flip chain's
    // back buffer or DDERR_NOTFOUND.
    STDMETHOD(GetAttachedSurface)(LPDDSCAPS2, LPDIRECTDRAWSURFACE7 *) override { return DD_OK; }
    STDMETHOD(GetBltStatus)(DWORD) override { return DD_OK; }
    STDMETHOD(GetCaps)(LPDDSCAPS2) override { return DD_OK; }
    STDMETHOD(GetClipper)(LPDIRECTDRAWCLIPPER *) override { return DD_OK; }
    STDMETHOD(GetColorKey)(DWORD, LPDDCOLORKEY) override { return DD_OK; }
    STDMETHOD(GetDC)(HDC *) override { return DD_OK; }
    STDMETHOD(GetFlipStatus)(DWORD) override { return DD_OK; }
    STDMETHOD(GetOverlayPosition)(LPLONG, LPLONG) override { return DD_OK; }
    STDMETHOD(GetPalette)(LPDIRECTDRAWPALETTE *) override { return DD_OK; }
    STDMETHOD(GetPixelFormat)(LPDDPIXELFORMAT) override { return DD_OK; }
    STDMETHOD(GetSurfaceDesc)(LPDDSURFACEDESC2) override { return DD_OK; }
    STDMETHOD(Initialize)(LPDIRECTDRAW, LPDDSURFACEDESC2) override { return DD_OK; }
    STDMETHOD(IsLost)() override { return DD_OK; }
    STDMETHOD(Lock)(LPRECT, LPDDSURFACEDESC2, DWORD, HANDLE) override { return DD_OK; }
    STDMETHOD(ReleaseDC)(HDC) override { return DD_OK; }
    STDMETHOD(Restore)() override { return DD_OK; }
    STDMETHOD(SetClipper)(LPDIRECTDRAWCLIPPER) override { return DD_OK; }
    STDMETHOD(SetColorKey)(DWORD, LPDDCOLORKEY) override { return DD_OK; }
    STDMETHOD(SetOverlayPosition)(LONG, LONG) override { return DD_OK; }
    STDMETHOD(SetPalette)(LPDIRECTDRAWPALETTE) override { return DD_OK; }
    STDMETHOD(Unlock)(LPRECT) override { return DD_OK; }
    STDMETHOD(UpdateOverlay)(LPRECT, LPDIRECTDRAWSURFACE7, LPRECT, DWORD, LPDDOVERLAYFX) override {
        return DD_OK;
    }
    STDMETHOD(UpdateOverlayDisplay)(DWORD) override { return DD_OK; }
    STDMETHOD(UpdateOverlayZOrder)(DWORD, LPDIRECTDRAWSURFACE7) override { return DD_OK; }
    STDMETHOD(GetDDInterface)(LPVOID *) override { return DD_OK; }
    STDMETHOD(PageLock)(DWORD) override { return DD_OK; }
    STDMETHOD(PageUnlock)(DWORD) override { return DD_OK; }
    STDMETHOD(SetSurfaceDesc)(LPDDSURFACEDESC2, DWORD) override { return DD_OK; }
    STDMETHOD(SetPrivateData)(REFGUID, LPVOID, DWORD, DWORD) override { return DD_OK; }
    STDMETHOD(GetPrivateData)(REFGUID, LPVOID, LPDWORD) override { return DD_OK; }
    STDMETHOD(FreePrivateData)(REFGUID) override { return DD_OK; }
    STDMETHOD(GetUniquenessValue)(LPDWORD) override { return DD_OK; }
    STDMETHOD(ChangeUniquenessValue)() override { return DD_OK; }
    STDMETHOD(SetPriority)(DWORD) override { return DD_OK; }
    STDMETHOD(GetPriority)(LPDWORD) override { return DD_OK; }
    STDMETHOD(SetLOD)(DWORD) override { return DD_OK; }
    STDMETHOD(GetLOD)(LPDWORD) override { return DD_OK; }
};

class ClipperStub : public IDirectDrawClipper {
public:
    virtual ~ClipperStub() {}
    ULONG refs = 1;
    STDMETHOD(QueryInterface)(REFIID, void **) override { return E_NOINTERFACE; }
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    STDMETHOD_(ULONG, Release)() override { return --refs; }
    STDMETHOD(GetClipList)(LPRECT, LPRGNDATA, LPDWORD) override { return DD_OK; }
    STDMETHOD(GetHWnd)(HWND *) override { return DD_OK; }
    STDMETHOD(Initialize)(LPDIRECTDRAW, DWORD) override { return DD_OK; }
    STDMETHOD(IsClipListChanged)(WINBOOL *) override { return DD_OK; }
    STDMETHOD(SetClipList)(LPRGNDATA, DWORD) override { return DD_OK; }
    STDMETHOD(SetHWnd)(DWORD, HWND) override { return DD_OK; }
};

class Direct3DStub : public IDirect3D7 {
public:
    virtual ~Direct3DStub() {}
    ULONG refs = 1;
    STDMETHOD(QueryInterface)(REFIID, void **) override { return E_NOINTERFACE; }
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    STDMETHOD_(ULONG, Release)() override { return --refs; }
    // Never calls the callback, so to the caller the enumeration succeeds and finds nothing.
    STDMETHOD(EnumDevices)(LPD3DENUMDEVICESCALLBACK7, void *) override { return DD_OK; }
    STDMETHOD(CreateDevice)(REFCLSID, IDirectDrawSurface7 *, struct IDirect3DDevice7 **) override {
        return DD_OK;
    }
    STDMETHOD(CreateVertexBuffer)
    (D3DVERTEXBUFFERDESC *, struct IDirect3DVertexBuffer7 **, DWORD) override { return DD_OK; }
    STDMETHOD(EnumZBufferFormats)(REFCLSID, LPD3DENUMPIXELFORMATSCALLBACK, void *) override {
        return DD_OK;
    }
    STDMETHOD(EvictManagedTextures)() override { return DD_OK; }
};

class DeviceStub : public IDirect3DDevice7 {
public:
    virtual ~DeviceStub() {}
    ULONG refs = 1;
    STDMETHOD(QueryInterface)(REFIID, void **) override { return E_NOINTERFACE; }
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    STDMETHOD_(ULONG, Release)() override { return --refs; }
    // The caller's structure keeps whatever it held before the call; no capabilities are filled
    // in.
    STDMETHOD(GetCaps)(D3DDEVICEDESC7 *) override { return DD_OK; }
    STDMETHOD(EnumTextureFormats)(LPD3DENUMPIXELFORMATSCALLBACK, void *) override { return DD_OK; }
    STDMETHOD(BeginScene)() override { return DD_OK; }
    STDMETHOD(EndScene)() override { return DD_OK; }
    STDMETHOD(GetDirect3D)(IDirect3D7 **) override { return DD_OK; }
    STDMETHOD(SetRenderTarget)(IDirectDrawSurface7 *, DWORD) override { return DD_OK; }
    STDMETHOD(GetRenderTarget)(IDirectDrawSurface7 **) override { return DD_OK; }
    STDMETHOD(Clear)(DWORD, D3DRECT *, DWORD, D3DCOLOR, D3DVALUE, DWORD) override { return DD_OK; }
    STDMETHOD(SetTransform)(D3DTRANSFORMSTATETYPE, D3DMATRIX *) override { return DD_OK; }
    STDMETHOD(GetTransform)(D3DTRANSFORMSTATETYPE, D3DMATRIX *) override { return DD_OK; }
    STDMETHOD(SetViewport)(D3DVIEWPORT7 *) override { return DD_OK; }
    STDMETHOD(MultiplyTransform)(D3DTRANSFORMSTATETYPE, D3DMATRIX *) override { return DD_OK; }
    STDMETHOD(GetViewport)(D3DVIEWPORT7 *) override { return DD_OK; }
    STDMETHOD(SetMaterial)(D3DMATERIAL7 *) override { return DD_OK; }
    STDMETHOD(GetMaterial)(D3DMATERIAL7 *) override { return DD_OK; }
    STDMETHOD(SetLight)(DWORD, D3DLIGHT7 *) override { return DD_OK; }
    STDMETHOD(GetLight)(DWORD, D3DLIGHT7 *) override { return DD_OK; }
    STDMETHOD(SetRenderState)(D3DRENDERSTATETYPE, DWORD) override { return DD_OK; }
    STDMETHOD(GetRenderState)(D3DRENDERSTATETYPE, LPDWORD) override { return DD_OK; }
    STDMETHOD(BeginStateBlock)() override { return DD_OK; }
    STDMETHOD(EndStateBlock)(LPDWORD) override { return DD_OK; }
    STDMETHOD(PreLoad)(IDirectDrawSurface7 *) override { return DD_OK; }
    STDMETHOD(DrawPrimitive)(D3DPRIMITIVETYPE, DWORD, void *, DWORD, DWORD) override {
        return DD_OK;
    }
    STDMETHOD(DrawIndexedPrimitive)
    (D3DPRIMITIVETYPE, DWORD, void *, DWORD, WORD *, DWORD, DWORD) override { return DD_OK; }
    STDMETHOD(SetClipStatus)(D3DCLIPSTATUS *) override { return DD_OK; }
    STDMETHOD(GetClipStatus)(D3DCLIPSTATUS *) override { return DD_OK; }
    STDMETHOD(DrawPrimitiveStrided)
    (D3DPRIMITIVETYPE, DWORD, D3DDRAWPRIMITIVESTRIDEDDATA *, DWORD, DWORD) override {
        return DD_OK;
    }
    STDMETHOD(DrawIndexedPrimitiveStrided)
    (D3DPRIMITIVETYPE, DWORD, D3DDRAWPRIMITIVESTRIDEDDATA *, DWORD, WORD *, DWORD, DWORD) override {
        return DD_OK;
    }
    STDMETHOD(DrawPrimitiveVB)
    (D3DPRIMITIVETYPE, struct IDirect3DVertexBuffer7 *, DWORD, DWORD, DWORD) override {
        return DD_OK;
    }
    STDMETHOD(DrawIndexedPrimitiveVB)
    (D3DPRIMITIVETYPE, struct IDirect3DVertexBuffer7 *, DWORD, DWORD, WORD *, DWORD,
     DWORD) override {
        return DD_OK;
    }
    STDMETHOD(ComputeSphereVisibility)(D3DVECTOR *, D3DVALUE *, DWORD, DWORD, DWORD *) override {
        return DD_OK;
    }
    STDMETHOD(GetTexture)(DWORD, IDirectDrawSurface7 **) override { return DD_OK; }
    STDMETHOD(SetTexture)(DWORD, IDirectDrawSurface7 *) override { return DD_OK; }
    STDMETHOD(GetTextureStageState)(DWORD, D3DTEXTURESTAGESTATETYPE, LPDWORD) override {
        return DD_OK;
    }
    STDMETHOD(SetTextureStageState)(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override {
        return DD_OK;
    }
    STDMETHOD(ValidateDevice)(LPDWORD) override { return DD_OK; }
    STDMETHOD(ApplyStateBlock)(DWORD) override { return DD_OK; }
    STDMETHOD(CaptureStateBlock)(DWORD) override { return DD_OK; }
    STDMETHOD(DeleteStateBlock)(DWORD) override { return DD_OK; }
    STDMETHOD(CreateStateBlock)(D3DSTATEBLOCKTYPE, LPDWORD) override { return DD_OK; }
    STDMETHOD(Load)(IDirectDrawSurface7 *, POINT *, IDirectDrawSurface7 *, RECT *, DWORD) override {
        return DD_OK;
    }
    STDMETHOD(LightEnable)(DWORD, WINBOOL) override { return DD_OK; }
    STDMETHOD(GetLightEnable)(DWORD, WINBOOL *) override { return DD_OK; }
    STDMETHOD(SetClipPlane)(DWORD, D3DVALUE *) override { return DD_OK; }
    STDMETHOD(GetClipPlane)(DWORD, D3DVALUE *) override { return DD_OK; }
    STDMETHOD(GetInfo)(DWORD, void *, DWORD) override { return DD_OK; }
};

// The four device types, in the order the window searches them.
enum FakeDeviceType { FAKE_TNLHAL = 0, FAKE_HAL = 1, FAKE_MMX = 2, FAKE_RGB = 3, FAKE_TYPES = 4 };

// Turns a device GUID into the index used for deviceRefused and zFormats. Any other GUID gives -1,
// so callers must test the result before they index with it.
inline int FakeTypeOf(REFCLSID id) {
    if (IsEqualGUID(id, IID_IDirect3DTnLHalDevice))
        return FAKE_TNLHAL;
    if (IsEqualGUID(id, IID_IDirect3DHALDevice))
        return FAKE_HAL;
    if (IsEqualGUID(id, IID_IDirect3DMMXDevice))
        return FAKE_MMX;
    if (IsEqualGUID(id, IID_IDirect3DRGBDevice))
        return FAKE_RGB;
    return -1;
}

// Accepts any int, because the callers log the name before they reject an unknown type. For
// example -1 gives "other", and the log then reads "CreateDevice other".
inline const char *FakeTypeName(int type) {
    static const char *const names[] = {"TnLHal", "HAL", "MMX", "RGB"};
    return type >= 0 && type < FAKE_TYPES ? names[type] : "other";
}

// FakeScript needs only these names, since it holds the objects through pointers, while the
// classes below need the complete FakeScript for their logging. A script must still be created and
// destroyed where the classes are complete, because unique_ptr deletes them there.
class FakeSurface;
class FakeDevice;
class FakeDirect3D;
class FakeDirectDraw;
class FakeClipper;

// The answers the fakes give and the calls they saw.
struct FakeScript {
    // DirectDrawCreateEx
    HRESULT createResult = DD_OK;
    // QueryInterface of a DirectDraw object for IDirect3D7.
    HRESULT direct3DResult = DD_OK;
    // The answers are read at the moment of each call, so a test can change them between two
    // calls. SetCooperativeLevel logs and keeps its window even when this is a failure.
    HRESULT cooperativeLevelResult = DD_OK;
    HRESULT displayModeResult = DD_OK;
    HRESULT testCooperativeLevelResult = DD_OK;
    // CreateSurface for the primary surface.
    HRESULT primaryResult = DD_OK;
    // One answer for all surfaces, whichever one is being attached to.
    HRESULT addAttachedResult = DD_OK;
    // IsLost of every primary surface made from now on.
    HRESULT primaryLost = DD_OK;
    // Indexed by FakeDeviceType. With only the first entry true, CreateDevice for TnLHal answers
    // DDERR_INVALIDPARAMS and HAL is still granted. The refused try is logged too, so the search
    // order can be read from the log.
    bool deviceRefused[FAKE_TYPES] = {false, false, false, false};
    // Pixel formats EnumZBufferFormats offers per device type.
    std::vector<DDPIXELFORMAT> zFormats[FAKE_TYPES];

    // One log shared by all objects of the script, so the order of calls across different objects
    // can be compared by index.
    std::vector<std::string> calls;
    // One copy for each CreateSurface call, in call order, including a primary that was then
    // refused. The nth entry therefore belongs to the nth "CreateSurface" line in calls.
    std::vector<DDSURFACEDESC2> surfaceDescs;

    // These lists own the objects until the script dies, even those released to zero. Growing a
    // list moves only the unique_ptrs, so raw pointers given out stay valid. Each object also
    // points back at its script, so the script must stay at its address and outlive the objects'
    // users.
    std::vector<std::unique_ptr<FakeDirectDraw>> directDraws;
    std::vector<std::unique_ptr<FakeDirect3D>> direct3Ds;
    std::vector<std::unique_ptr<FakeSurface>> surfaces;
    std::vector<std::unique_ptr<FakeDevice>> devices;
    std::vector<std::unique_ptr<FakeClipper>> clippers;

    void Log(const std::string &call) { calls.push_back(call); }
    // Compares whole lines: Count("CreateSurface back") finds such calls, while
    // Count("CreateSurface") gives 0. Use Matching for a prefix.
    int Count(const std::string &call) const {
        int n = 0;
        for (const std::string &c : calls)
            n += c == call;
        return n;
    }
    // Calls that start with prefix, in order.
    std::vector<std::string> Matching(const std::string &prefix) const {
        std::vector<std::string> out;
        for (const std::string &c : calls) {
            // compare cuts the range at the end of the call, so a call shorter than the prefix
            // cannot match. An empty prefix matches all calls.
            if (c.compare(0, prefix.size(), prefix) == 0)
                out.push_back(c);
        }
        return out;
    }
    // Gives the index of the first exact match at or after from, or -1. To find the next
    // occurrence, pass the last index plus one. A negative from becomes a huge size_t and finds
    // nothing, but a missed result of -1 plus one is 0 and searches from the start again.
    int IndexOf(const std::string &call, int from = 0) const {
        for (size_t i = from; i < calls.size(); i++) {
            if (calls[i] == call)
                return static_cast<int>(i);
        }
        return -1;
    }

    // Defined after the classes, because making an object needs its complete type. Each returns a
    // raw pointer to an object that the script keeps owning.
    FakeDirectDraw *NewDirectDraw();
    FakeSurface *NewSurface(const char *name);
    FakeDevice *NewDevice(int type, FakeSurface *target);
    FakeClipper *NewClipper();
    // The latest made; null before.
    FakeDevice *LastDevice() const { return devices.empty() ? nullptr : devices.back().get(); }
    // The latest surface made with this name, or null if there is none. A surface that was
    // released to zero is still found.
    FakeSurface *Surface(const char *name) const;
};

// Builds one log line with printf rules. The text is cut at 255 characters, and a std::string has
// to be passed through c_str(), since class objects do not belong in a variable argument list.
inline std::string FakeFormat(const char *format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

class FakeClipper : public ClipperStub {
public:
    explicit FakeClipper(FakeScript *script) : script(script) {}
    // Keeps the window so that a test can check which one the clipper was tied to; the log line
    // itself does not name it.
    STDMETHOD(SetHWnd)(DWORD, HWND window) override {
        this->window = window;
        script->Log("Clipper.SetHWnd");
        return DD_OK;
    }
    FakeScript *script;
    HWND window = nullptr;
};

// Plays all surface roles, and its fields decide how it behaves. Without memory, Lock and GetDC
// fail; without an attached surface, GetAttachedSurface fails. The name starts each of its log
// lines.
class FakeSurface : public SurfaceStub {
public:
    FakeSurface(FakeScript *script, const char *name) : script(script), name(name) {}
    // Answers from this surface's own field, so a test can lose or restore one surface without
    // touching the others.
    STDMETHOD(IsLost)() override { return lost; }
    // Logs only the flags, for example "primary.Flip 1". The target surface argument is ignored,
    // and no contents or pointers are exchanged.
    STDMETHOD(Flip)(LPDIRECTDRAWSURFACE7, DWORD flags) override {
        script->Log(FakeFormat("%s.Flip %lu", name.c_str(), flags));
        return DD_OK;
    }
    // Copies no pixels. A blit to the rectangle 0,0,64,32 of the primary from the back buffer logs
    // "primary.Blt 0,0,64,32 from back". The source has to be a FakeSurface, because it is cast to
    // one to read its name; the source rectangle is not logged.
    STDMETHOD(Blt)
    (LPRECT destination, LPDIRECTDRAWSURFACE7 source, LPRECT, DWORD flags, LPDDBLTFX) override {
        if (destination) {
            script->Log(
                FakeFormat("%s.Blt %ld,%ld,%ld,%ld from %s", name.c_str(), destination->left,
                           destination->top, destination->right, destination->bottom,
                           source ? static_cast<FakeSurface *>(source)->name.c_str() : "none"));
        } else {
            // A null destination means the whole surface and is logged as a fill with its flags
            // only. A source given along with it does not appear in the log.
            script->Log(FakeFormat("%s.Fill %lu", name.c_str(), flags));
        }
        return DD_OK;
    }
    STDMETHOD(GetAttachedSurface)(LPDDSCAPS2, LPDIRECTDRAWSURFACE7 *out) override {
        script->Log(name + ".GetAttachedSurface");
        if (!attached)
            return DDERR_NOTFOUND;
        // The caller gets a counted reference, as COM requires. A chain buffer starts at 0, so the
        // first call brings it to 1 and the matching Release back to 0.
        attached->AddRef();
        *out = attached;
        return DD_OK;
    }
    // Only logs and answers. It neither takes a reference nor sets attached, so reference counts
    // stay as they were and GetAttachedSurface does not return this surface. The argument must be
    // a non-null FakeSurface.
    STDMETHOD(AddAttachedSurface)(LPDIRECTDRAWSURFACE7 surface) override {
        script->Log(name + ".AddAttachedSurface " + static_cast<FakeSurface *>(surface)->name);
        return script->addAttachedResult;
    }
    STDMETHOD(SetClipper)(LPDIRECTDRAWCLIPPER clipper) override {
        script->Log(name + (clipper ? ".SetClipper" : ".SetClipper none"));
        // The new clipper is counted before the old one is released, so setting the same clipper
        // again never takes its count through zero. Null just detaches the old one.
        if (clipper)
            clipper->AddRef();
        if (this->clipper)
            this->clipper->Release();
        this->clipper = clipper;
        return DD_OK;
    }
    STDMETHOD_(ULONG, Release)() override {
        // The last reference also gives up the clipper, as a real surface does.
        if (--refs == 0 && clipper) {
            // Example: a clipper is made with 1, SetClipper raises it to 2, and its maker's
            // Release leaves 1. This call then brings it to 0, so a test can tell that nobody
            // still holds it.
            clipper->Release();
            // Cleared so that the reference is given back only once, even if the surface is
            // counted up and released again.
            clipper = nullptr;
        }
        return refs;
    }
    // Pictures' surfaces have memory behind Lock (32-bit XRGB, whatever was
    // asked) and a memory device context behind GetDC, so the pictures' own
    // loads work on them.
    STDMETHOD(Lock)(LPRECT, LPDDSURFACEDESC2 desc, DWORD, HANDLE) override {
        // Memory is given only to surfaces that CreateSurface takes for pictures, so a primary,
        // back or chain surface cannot be locked. The rectangle argument is ignored: the pointer
        // returned is always the top left pixel of the whole surface.
        if (memory.empty())
            return DDERR_GENERIC;
        desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
        desc->dwWidth = width;
        desc->dwHeight = height;
        // Rows follow each other without padding, 4 bytes a pixel: a width of 64 gives a pitch of
        // 256.
        desc->lPitch = static_cast<LONG>(width * 4);
        desc->lpSurface = memory.data();
        // Clears what the caller's structure held, so no old alpha mask or FourCC code is left
        // beside the RGB masks set below.
        memset(&desc->ddpfPixelFormat, 0, sizeof(desc->ddpfPixelFormat));
        desc->ddpfPixelFormat.dwSize = sizeof(desc->ddpfPixelFormat);
        desc->ddpfPixelFormat.dwFlags = DDPF_RGB;
        desc->ddpfPixelFormat.dwRGBBitCount = 32;
        desc->ddpfPixelFormat.dwRBitMask = 0x00FF0000;
        desc->ddpfPixelFormat.dwGBitMask = 0x0000FF00;
        desc->ddpfPixelFormat.dwBBitMask = 0x000000FF;
        return DD_OK;
    }
    // The context comes from CreateCompatibleDC and is not tied to memory, so what GDI draws into
    // it does not show up in what Lock returns. A surface without memory gives a null context and
    // DDERR_GENERIC.
    STDMETHOD(GetDC)(HDC *dc) override {
        *dc = memory.empty() ? nullptr : CreateCompatibleDC(nullptr);
        return *dc ? DD_OK : DDERR_GENERIC;
    }
    STDMETHOD(ReleaseDC)(HDC dc) override {
        // Each GetDC made a fresh context, so it has to be deleted here or the test would leak GDI
        // objects.
        DeleteDC(dc);
        return DD_OK;
    }

    FakeScript *script;
    std::string name;
    // Set by CreateSurface for pictures only; other surfaces keep 0 for both, and their real
    // request is found in FakeScript::surfaceDescs.
    DWORD width = 0;
    DWORD height = 0;
    // width * height * 4 bytes for a picture, all zero at first. Empty is the mark that Lock and
    // GetDC must fail.
    std::vector<uint8_t> memory;
    // Copied from FakeScript::primaryLost when a primary is made. Changing the script later does
    // not reach a surface that already exists; set this field for that.
    HRESULT lost = DD_OK;
    // Not counted and not owned here: the script's surfaces list owns the chain buffer.
    FakeSurface *attached = nullptr;
    // Holds a counted reference, taken in SetClipper and given back when it is replaced or at the
    // last Release.
    LPDIRECTDRAWCLIPPER clipper = nullptr;
};

class FakeDevice : public DeviceStub {
public:
    FakeDevice(FakeScript *script, int type, FakeSurface *target)
        : script(script), type(type), target(target) {
        // The device holds its render target, as a Direct3D 7 device does, so target must not be
        // null. A back buffer made with 1 goes to 2 here and returns to 1 at the device's last
        // Release.
        target->AddRef();
    }
    STDMETHOD_(ULONG, Release)() override {
        // target is cleared after its release, so the surface's count drops only once.
        if (--refs == 0 && target) {
            target->Release();
            target = nullptr;
        }
        return refs;
    }
    STDMETHOD(BeginScene)() override {
        // Logged before the check, so a refused BeginScene inside an open scene is in the log as
        // well. The log alone does not show whether the call succeeded.
        script->Log("Device.BeginScene");
        if (inScene)
            return D3DERR_SCENE_IN_SCENE;
        inScene = 1;
        return DD_OK;
    }
    STDMETHOD(EndScene)() override {
        script->Log("Device.EndScene");
        // An EndScene without an open scene is refused as the real device does it, which lets a
        // test catch unpaired calls through the result.
        if (!inScene)
            return D3DERR_SCENE_NOT_IN_SCENE;
        inScene = 0;
        return DD_OK;
    }
    STDMETHOD(SetViewport)(D3DVIEWPORT7 *viewport) override {
        script->Log(FakeFormat("Device.SetViewport %lu,%lu,%lu,%lu", viewport->dwX, viewport->dwY,
                               viewport->dwWidth, viewport->dwHeight));
        // The answer belongs to this device, so a test can set it only once the device exists, for
        // example through LastDevice().
        return viewportResult;
    }
    STDMETHOD(Clear)
    (DWORD count, D3DRECT *rects, DWORD flags, D3DCOLOR colour, D3DVALUE z, DWORD) override {
        // Just a single rectangle is spelled out; any other count is logged as "all". Clearing
        // colour and depth (flags 1 and 2) to black at depth 1 with no rectangle logs
        // "Device.Clear all flags 3 colour 00000000 z 1". The stencil value is left out.
        if (count == 1 && rects) {
            script->Log(FakeFormat("Device.Clear %ld,%ld,%ld,%ld flags %lu colour %08lX z %g",
                                   rects[0].x1, rects[0].y1, rects[0].x2, rects[0].y2, flags,
                                   colour, z));
        } else {
            script->Log(
                FakeFormat("Device.Clear all flags %lu colour %08lX z %g", flags, colour, z));
        }
        return DD_OK;
    }
    STDMETHOD(DrawPrimitive)
    (D3DPRIMITIVETYPE primitive, DWORD fvf, void *vertices, DWORD count, DWORD flags) override {
        // Reads the vertices as D3DLVERTEX whatever the fvf says. D3DTLVERTEX has its colour at
        // the same offset, 16 bytes in, so both log correctly; with another layout the logged
        // value need not be a colour.
        const D3DLVERTEX *v = static_cast<const D3DLVERTEX *>(vertices);
        // Logs the colour of the first vertex only. With a count of 0 no vertex is read and the
        // colour is logged as 0.
        script->Log(FakeFormat("Device.DrawPrimitive %d fvf %lX count %lu flags %lu colour %08lX",
                               primitive, fvf, count, flags, count ? v[0].color : 0));
        return DD_OK;
    }

    FakeScript *script;
    // A FakeDeviceType value. CreateDevice turns away unknown types before it makes a device.
    int type;
    // Counted while the device is held, and null after its last Release.
    FakeSurface *target;
    HRESULT viewportResult = DD_OK;
    // A scene is open (BeginScene without its EndScene).
    int inScene = 0;
};

class FakeDirect3D : public Direct3DStub {
public:
    explicit FakeDirect3D(FakeScript *script) : script(script) {}
    STDMETHOD(CreateDevice)
    (REFCLSID type, IDirectDrawSurface7 *surface, IDirect3DDevice7 **out) override {
        const int t = FakeTypeOf(type);
        script->Log(std::string("CreateDevice ") + FakeTypeName(t));
        // The test for a negative type must come first, since it guards the index. On refusal the
        // out pointer is left as it was.
        if (t < 0 || script->deviceRefused[t])
            return DDERR_INVALIDPARAMS;
        *out = script->NewDevice(t, static_cast<FakeSurface *>(surface));
        return DD_OK;
    }
    STDMETHOD(EnumZBufferFormats)
    (REFCLSID type, LPD3DENUMPIXELFORMATSCALLBACK callback, void *context) override {
        const int t = FakeTypeOf(type);
        script->Log(std::string("EnumZBufferFormats ") + FakeTypeName(t));
        if (t < 0)
            return DDERR_INVALIDPARAMS;
        // Iterates over copies, because the callback gets a pointer it may write through, and the
        // script's list has to stay the same for the next enumeration.
        for (DDPIXELFORMAT format : script->zFormats[t]) {
            // The callback ends the search by returning D3DENUMRET_CANCEL, and the result is DD_OK
            // all the same. An empty list also gives DD_OK, with no callback made.
            if (callback(&format, context) == D3DENUMRET_CANCEL)
                break;
        }
        return DD_OK;
    }
    FakeScript *script;
};

class FakeDirectDraw : public DirectDrawStub {
public:
    explicit FakeDirectDraw(FakeScript *script) : script(script) {}
    STDMETHOD(QueryInterface)(REFIID iid, void **out) override {
        // Queries for other interfaces are refused before the log line, so they leave no trace in
        // calls.
        if (!IsEqualGUID(iid, IID_IDirect3D7))
            return E_NOINTERFACE;
        script->Log("QueryInterface Direct3D");
        if (FAILED(script->direct3DResult))
            return script->direct3DResult;
        // Each DirectDraw object has at most one Direct3D object. The first query makes it with a
        // count of 1, and later ones return the same object with one more reference. Since it is
        // never deleted, even a query after its last Release finds it and counts it from 0 to 1.
        if (!direct3D) {
            script->direct3Ds.emplace_back(new FakeDirect3D(script));
            direct3D = script->direct3Ds.back().get();
        } else {
            direct3D->AddRef();
        }
        *out = static_cast<IDirect3D7 *>(direct3D);
        return DD_OK;
    }
    STDMETHOD(SetCooperativeLevel)(HWND window, DWORD flags) override {
        // Kept even when the call is about to fail, so a test can check the window passed in
        // either case.
        this->window = window;
        // Flags are in hexadecimal here, unlike the decimal ones in most other log lines, so
        // expected strings have to be written to match.
        script->Log(FakeFormat("SetCooperativeLevel %lX", flags));
        return script->cooperativeLevelResult;
    }
    STDMETHOD(SetDisplayMode)(DWORD w, DWORD h, DWORD bpp, DWORD rate, DWORD flags) override {
        script->Log(FakeFormat("SetDisplayMode %lu %lu %lu %lu %lu", w, h, bpp, rate, flags));
        return script->displayModeResult;
    }
    STDMETHOD(TestCooperativeLevel)() override {
        script->Log("TestCooperativeLevel");
        return script->testCooperativeLevelResult;
    }
    // Returns at once without waiting, so tests do not depend on a monitor's refresh.
    STDMETHOD(WaitForVerticalBlank)(DWORD flags, HANDLE) override {
        script->Log(FakeFormat("WaitForVerticalBlank %lu", flags));
        return DD_OK;
    }
    STDMETHOD(CreateClipper)(DWORD, LPDIRECTDRAWCLIPPER *out, IUnknown *) override {
        script->Log("CreateClipper");
        *out = script->NewClipper();
        return DD_OK;
    }
    STDMETHOD(CreateSurface)
    (LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE7 *out, IUnknown *) override {
        // Copied before anything can fail, so a refused request can be inspected too.
        script->surfaceDescs.push_back(*desc);
        const DWORD caps = desc->ddsCaps.dwCaps;
        // A picture is a texture, or a plain offscreen surface not meant for 3D. A request with
        // both OFFSCREENPLAIN and 3DDEVICE is a render target, so it gets no memory and is called
        // "back".
        const bool picture = (caps & DDSCAPS_TEXTURE) ||
                             ((caps & DDSCAPS_OFFSCREENPLAIN) && !(caps & DDSCAPS_3DDEVICE));
        // The first match wins, so a primary is "primary" whatever other caps it has. "back" is
        // also the name for anything that no earlier test recognises.
        const char *kind = (caps & DDSCAPS_PRIMARYSURFACE) ? "primary"
                           : (caps & DDSCAPS_ZBUFFER)      ? "zbuffer"
                           : (caps & DDSCAPS_TEXTURE)      ? "texture"
                           : picture                       ? "keyed"
                                                           : "back";
        script->Log(FakeFormat("CreateSurface %s", kind));
        // Only a primary can be refused, and it is refused after logging but before an object is
        // made, so surfaces gains no entry and the out pointer stays untouched.
        if ((caps & DDSCAPS_PRIMARYSURFACE) && FAILED(script->primaryResult)) {
            return script->primaryResult;
        }
        // The kind becomes the name, so several surfaces can share one; FakeScript::Surface then
        // gives the newest.
        FakeSurface *surface = script->NewSurface(kind);
        if (picture) {
            surface->width = desc->dwWidth;
            surface->height = desc->dwHeight;
            // The product is worked out in size_t. A 64 by 32 picture gets 8192 zero bytes. The
            // requested pixel format plays no part in the size.
            surface->memory.assign(static_cast<size_t>(desc->dwWidth) * desc->dwHeight * 4, 0);
        }
        if (caps & DDSCAPS_PRIMARYSURFACE) {
            // Taken at creation, so a test can lose one primary and have the next one come up in
            // order by changing primaryLost in between.
            surface->lost = script->primaryLost;
            if (caps & DDSCAPS_FLIP) {
                // The flip chain's back buffer lives as long as its primary.
                surface->attached = script->NewSurface("chain");
                // Nobody receives the creation reference of a chain buffer, so it starts at 0 and
                // counts only the references that GetAttachedSurface gives out. A test can expect
                // 0 again once the caller has released it.
                surface->attached->refs = 0;
            }
        }
        *out = surface;
        return DD_OK;
    }
    FakeScript *script;
    // Made by the first query and owned by the script; this pointer holds no reference of its own,
    // so it does not disturb the counts a test checks.
    FakeDirect3D *direct3D = nullptr;
    HWND window = nullptr;
};

inline FakeDirectDraw *FakeScript::NewDirectDraw() {
    directDraws.emplace_back(new FakeDirectDraw(this));
    return directDraws.back().get();
}

inline FakeSurface *FakeScript::NewSurface(const char *name) {
    surfaces.emplace_back(new FakeSurface(this, name));
    return surfaces.back().get();
}

// Besides making the device, this raises the count of target by one through the constructor.
inline FakeDevice *FakeScript::NewDevice(int type, FakeSurface *target) {
    devices.emplace_back(new FakeDevice(this, type, target));
    return devices.back().get();
}

inline FakeClipper *FakeScript::NewClipper() {
    clippers.emplace_back(new FakeClipper(this));
    return clippers.back().get();
}

inline FakeSurface *FakeScript::Surface(const char *name) const {
    // Goes from newest to oldest, so after a surface has been made anew under the same name, the
    // new one is found. Older ones can be reached through surfaces.
    for (auto it = surfaces.rbegin(); it != surfaces.rend(); ++it) {
        if ((*it)->name == name)
            return it->get();
    }
    return nullptr;
}

// The script the creator below hands its objects from.
inline FakeScript *&CurrentFakeScript() {
    // One pointer for the whole program, even when several source files include this header. It is
    // returned by reference, so a test sets it with CurrentFakeScript() = &script.
    static FakeScript *script = nullptr;
    return script;
}

// Has the signature and calling convention of DirectDrawCreateEx, which leaves no room for a
// context argument; that is why the script comes from CurrentFakeScript. A test must set the
// script before this runs.
inline HRESULT WINAPI FakeDirectDrawCreate(GUID *, void **out, REFIID iid, IUnknown *) {
    FakeScript *script = CurrentFakeScript();
    script->Log("DirectDrawCreateEx");
    // A wrong interface id is refused whatever createResult says. Both refusals come after the log
    // line and leave the out pointer untouched.
    if (!IsEqualGUID(iid, IID_IDirectDraw7))
        return DDERR_INVALIDPARAMS;
    if (FAILED(script->createResult))
        return script->createResult;
    *out = static_cast<IDirectDraw7 *>(script->NewDirectDraw());
    return DD_OK;
}

} // namespace winfake
