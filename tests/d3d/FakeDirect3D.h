// Recording fakes of the DirectDraw 7 / Direct3D 7 interfaces for the
// picture tests: every method exists (the Stub classes answer E_NOTIMPL), and
// the fakes record what the picture class asks and answer with scripted
// results, so rules that turn on the device's answers can be checked exactly.
#pragma once

#include <windows.h>

#include <d3d.h>
#include <ddraw.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Everything in its own namespace: other test files of the program may have
// fakes of the same interfaces.
namespace picfake {

// ---------------------------------------------------------------- stubs

class StubDirect3DDevice7 : public IDirect3DDevice7 {
public:
    // The out pointer is not written, so a caller has to test the result before it uses what it
    // asked for.
    STDMETHOD_(HRESULT, QueryInterface)(REFIID /*riid*/, void ** /*ppvObject*/) override {
        return E_NOTIMPL;
    }
    // No count is kept, because a stub's lifetime belongs to whoever declared it; the fakes
    // override both methods where the returned number matters.
    STDMETHOD_(ULONG, AddRef)() override { return 0; }
    STDMETHOD_(ULONG, Release)() override { return 0; }
    // FakeDevice does not override this, so the description stays as the caller prepared it and
    // the call reports failure.
    STDMETHOD_(HRESULT, GetCaps)(D3DDEVICEDESC7 * /*desc*/) override { return E_NOTIMPL; }
    // The callback is not called, so a caller that collects formats here ends with an empty list
    // as well as a failure code.
    STDMETHOD_(HRESULT, EnumTextureFormats)
    (LPD3DENUMPIXELFORMATSCALLBACK /*cb*/, void * /*ctx*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, BeginScene)() override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, EndScene)() override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, GetDirect3D)(IDirect3D7 ** /*d3d*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, SetRenderTarget)
    (IDirectDrawSurface7 * /*surface*/, DWORD /*flags*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, GetRenderTarget)(IDirectDrawSurface7 ** /*surface*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, Clear)
    (DWORD /*count*/, D3DRECT * /*rects*/, DWORD /*flags*/, D3DCOLOR /*color*/, D3DVALUE /*z*/,
     DWORD /*stencil*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, SetTransform)
    (D3DTRANSFORMSTATETYPE /*state*/, D3DMATRIX * /*matrix*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, GetTransform)
    (D3DTRANSFORMSTATETYPE /*state*/, D3DMATRIX * /*matrix*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, SetViewport)(D3DVIEWPORT7 * /*data*/) override { return E_NOTIMPL; }
    // FakeDevice leaves this one alone, so its world matrix changes through SetTransform and not
    // through a multiplication on the device.
    STDMETHOD_(HRESULT, MultiplyTransform)
    (D3DTRANSFORMSTATETYPE /*state*/, D3DMATRIX * /*matrix*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, GetViewport)(D3DVIEWPORT7 * /*data*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, SetMaterial)(D3DMATERIAL7 * /*data*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, GetMaterial)(D3DMATERIAL7 * /*data*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, SetLight)(DWORD /*idx*/, D3DLIGHT7 * /*data*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, GetLight)(DWORD /*idx*/, D3DLIGHT7 * /*data*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, SetRenderState)
    (D3DRENDERSTATETYPE /*dwRenderStateType*/, DWORD /*dwRenderState*/) override {
        return E_NOTIMPL;
    }
    // FakeDevice stores the states it is given but does not hand them back through the interface:
    // a test reads renderStates, while the code under test gets E_NOTIMPL here.
    STDMETHOD_(HRESULT, GetRenderState)
    (D3DRENDERSTATETYPE /*dwRenderStateType*/, LPDWORD /*lpdwRenderState*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, BeginStateBlock)() override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, EndStateBlock)(LPDWORD /*lpdwBlockHandle*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, PreLoad)(IDirectDrawSurface7 * /*surface*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, DrawPrimitive)
    (D3DPRIMITIVETYPE /*primitive_type*/, DWORD /*fvf*/, void * /*vertices*/,
     DWORD /*vertex_count*/, DWORD /*flags*/) override {
        return E_NOTIMPL;
    }
    // Of the drawing methods FakeDevice implements DrawPrimitive alone. Drawing by any of the
    // others fails and adds nothing to its list of draws.
    STDMETHOD_(HRESULT, DrawIndexedPrimitive)
    (D3DPRIMITIVETYPE /*primitive_type*/, DWORD /*fvf*/, void * /*vertices*/,
     DWORD /*vertex_count*/, WORD * /*indices*/, DWORD /*index_count*/, DWORD /*flags*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, SetClipStatus)(D3DCLIPSTATUS * /*clip_status*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, GetClipStatus)(D3DCLIPSTATUS * /*clip_status*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, DrawPrimitiveStrided)
    (D3DPRIMITIVETYPE /*primitive_type*/, DWORD /*fvf*/,
     D3DDRAWPRIMITIVESTRIDEDDATA * /*strided_data*/, DWORD /*vertex_count*/,
     DWORD /*flags*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, DrawIndexedPrimitiveStrided)
    (D3DPRIMITIVETYPE /*primitive_type*/, DWORD /*fvf*/,
     D3DDRAWPRIMITIVESTRIDEDDATA * /*strided_data*/, DWORD /*vertex_count*/, WORD * /*indices*/,
     DWORD /*index_count*/, DWORD /*flags*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, DrawPrimitiveVB)
    (D3DPRIMITIVETYPE /*primitive_type*/, struct IDirect3DVertexBuffer7 * /*vb*/,
     DWORD /*start_vertex*/, DWORD /*vertex_count*/, DWORD /*flags*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, DrawIndexedPrimitiveVB)
    (D3DPRIMITIVETYPE /*primitive_type*/, struct IDirect3DVertexBuffer7 * /*vb*/,
     DWORD /*start_vertex*/, DWORD /*vertex_count*/, WORD * /*indices*/, DWORD /*index_count*/,
     DWORD /*flags*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, ComputeSphereVisibility)
    (D3DVECTOR * /*centers*/, D3DVALUE * /*radii*/, DWORD /*sphere_count*/, DWORD /*flags*/,
     DWORD * /*ret*/) override {
        return E_NOTIMPL;
    }
    // Not overridden by FakeDevice either; the binding is visible to a test through the fake's
    // texture field.
    STDMETHOD_(HRESULT, GetTexture)(DWORD /*stage*/, IDirectDrawSurface7 ** /*surface*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, SetTexture)(DWORD /*stage*/, IDirectDrawSurface7 * /*surface*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, GetTextureStageState)
    (DWORD /*dwStage*/, D3DTEXTURESTAGESTATETYPE /*d3dTexStageStateType*/,
     LPDWORD /*lpdwState*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, SetTextureStageState)
    (DWORD /*dwStage*/, D3DTEXTURESTAGESTATETYPE /*d3dTexStageStateType*/,
     DWORD /*dwState*/) override {
        return E_NOTIMPL;
    }
    // The pass count is not written, so it must not be read after this failure.
    STDMETHOD_(HRESULT, ValidateDevice)(LPDWORD /*lpdwPasses*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, ApplyStateBlock)(DWORD /*dwBlockHandle*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, CaptureStateBlock)(DWORD /*dwBlockHandle*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, DeleteStateBlock)(DWORD /*dwBlockHandle*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, CreateStateBlock)
    (D3DSTATEBLOCKTYPE /*d3dsbType*/, LPDWORD /*lpdwBlockHandle*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, Load)
    (IDirectDrawSurface7 * /*dst_surface*/, POINT * /*dst_point*/,
     IDirectDrawSurface7 * /*src_surface*/, RECT * /*src_rect*/, DWORD /*flags*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, LightEnable)(DWORD /*dwLightIndex*/, WINBOOL /*bEnable*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, GetLightEnable)(DWORD /*dwLightIndex*/, WINBOOL * /*pbEnable*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, SetClipPlane)(DWORD /*dwIndex*/, D3DVALUE * /*pPlaneEquation*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, GetClipPlane)(DWORD /*dwIndex*/, D3DVALUE * /*pPlaneEquation*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, GetInfo)(DWORD /*info_id*/, void * /*info*/, DWORD /*info_size*/) override {
        return E_NOTIMPL;
    }
};

// Base of FakeSurface. A surface method that the fake does not override answers with a failure
// code, so code that starts to depend on a further method sees a failed call instead of a made-up
// success.
class StubDirectDrawSurface7 : public IDirectDrawSurface7 {
public:
    STDMETHOD_(HRESULT, QueryInterface)(REFIID /*riid*/, void ** /*ppvObject*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(ULONG, AddRef)() override { return 0; }
    STDMETHOD_(ULONG, Release)() override { return 0; }
    STDMETHOD_(HRESULT, AddAttachedSurface)
    (LPDIRECTDRAWSURFACE7 /*lpDDSAttachedSurface*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, AddOverlayDirtyRect)(LPRECT /*lpRect*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, Blt)
    (LPRECT /*lpDestRect*/, LPDIRECTDRAWSURFACE7 /*lpDDSrcSurface*/, LPRECT /*lpSrcRect*/,
     DWORD /*dwFlags*/, LPDDBLTFX /*lpDDBltFx*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, BltBatch)
    (LPDDBLTBATCH /*lpDDBltBatch*/, DWORD /*dwCount*/, DWORD /*dwFlags*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, BltFast)
    (DWORD /*dwX*/, DWORD /*dwY*/, LPDIRECTDRAWSURFACE7 /*lpDDSrcSurface*/, LPRECT /*lpSrcRect*/,
     DWORD /*dwTrans*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, DeleteAttachedSurface)
    (DWORD /*dwFlags*/, LPDIRECTDRAWSURFACE7 /*lpDDSAttachedSurface*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, EnumAttachedSurfaces)
    (LPVOID /*lpContext*/, LPDDENUMSURFACESCALLBACK7 /*lpEnumSurfacesCallback*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, EnumOverlayZOrders)
    (DWORD /*dwFlags*/, LPVOID /*lpContext*/, LPDDENUMSURFACESCALLBACK7 /*lpfnCallback*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, Flip)
    (LPDIRECTDRAWSURFACE7 /*lpDDSurfaceTargetOverride*/, DWORD /*dwFlags*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, GetAttachedSurface)
    (LPDDSCAPS2 /*lpDDSCaps*/, LPDIRECTDRAWSURFACE7 * /*lplpDDAttachedSurface*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, GetBltStatus)(DWORD /*dwFlags*/) override { return E_NOTIMPL; }
    // The capabilities a surface was created with can still be read from FakeSurface, through
    // GetSurfaceDesc, which copies them from the creation description.
    STDMETHOD_(HRESULT, GetCaps)(LPDDSCAPS2 /*lpDDSCaps*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, GetClipper)(LPDIRECTDRAWCLIPPER * /*lplpDDClipper*/) override {
        return E_NOTIMPL;
    }
    // FakeSurface records the key given to SetColorKey but leaves this getter failing; a test
    // looks at the colorKey field instead.
    STDMETHOD_(HRESULT, GetColorKey)(DWORD /*dwFlags*/, LPDDCOLORKEY /*lpDDColorKey*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, GetDC)(HDC * /*lphDC*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, GetFlipStatus)(DWORD /*dwFlags*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, GetOverlayPosition)(LPLONG /*lplX*/, LPLONG /*lplY*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, GetPalette)(LPDIRECTDRAWPALETTE * /*lplpDDPalette*/) override {
        return E_NOTIMPL;
    }
    // FakeSurface keeps this failing too; its pixel format is reported by GetSurfaceDesc and by
    // Lock.
    STDMETHOD_(HRESULT, GetPixelFormat)(LPDDPIXELFORMAT /*lpDDPixelFormat*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, GetSurfaceDesc)(LPDDSURFACEDESC2 /*lpDDSurfaceDesc*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, Initialize)
    (LPDIRECTDRAW /*lpDD*/, LPDDSURFACEDESC2 /*lpDDSurfaceDesc*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, IsLost)() override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, Lock)
    (LPRECT /*lpDestRect*/, LPDDSURFACEDESC2 /*lpDDSurfaceDesc*/, DWORD /*dwFlags*/,
     HANDLE /*hEvent*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, ReleaseDC)(HDC /*hDC*/) override { return E_NOTIMPL; }
    // FakeSurface overrides IsLost but not this, so a surface marked lost stays lost, and
    // restoring it fails, until the test clears the flag.
    STDMETHOD_(HRESULT, Restore)() override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, SetClipper)(LPDIRECTDRAWCLIPPER /*lpDDClipper*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, SetColorKey)(DWORD /*dwFlags*/, LPDDCOLORKEY /*lpDDColorKey*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, SetOverlayPosition)(LONG /*lX*/, LONG /*lY*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, SetPalette)(LPDIRECTDRAWPALETTE /*lpDDPalette*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, Unlock)(LPRECT /*lpSurfaceData*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, UpdateOverlay)
    (LPRECT /*lpSrcRect*/, LPDIRECTDRAWSURFACE7 /*lpDDDestSurface*/, LPRECT /*lpDestRect*/,
     DWORD /*dwFlags*/, LPDDOVERLAYFX /*lpDDOverlayFx*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, UpdateOverlayDisplay)(DWORD /*dwFlags*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, UpdateOverlayZOrder)
    (DWORD /*dwFlags*/, LPDIRECTDRAWSURFACE7 /*lpDDSReference*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, GetDDInterface)(LPVOID * /*lplpDD*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, PageLock)(DWORD /*dwFlags*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, PageUnlock)(DWORD /*dwFlags*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, SetSurfaceDesc)(LPDDSURFACEDESC2 /*lpDDSD*/, DWORD /*dwFlags*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, SetPrivateData)
    (REFGUID /*tag*/, LPVOID /*pData*/, DWORD /*cbSize*/, DWORD /*dwFlags*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, GetPrivateData)
    (REFGUID /*tag*/, LPVOID /*pBuffer*/, LPDWORD /*pcbBufferSize*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, FreePrivateData)(REFGUID /*tag*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, GetUniquenessValue)(LPDWORD /*pValue*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, ChangeUniquenessValue)() override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, SetPriority)(DWORD /*prio*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, GetPriority)(LPDWORD /*prio*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, SetLOD)(DWORD /*lod*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, GetLOD)(LPDWORD /*lod*/) override { return E_NOTIMPL; }
};

// Base of FakeDirectDraw, which replaces the reference counting, CreateSurface and
// TestCooperativeLevel; the rest keeps failing in the fake.
class StubDirectDraw7 : public IDirectDraw7 {
public:
    STDMETHOD_(HRESULT, QueryInterface)(REFIID /*riid*/, void ** /*ppvObject*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(ULONG, AddRef)() override { return 0; }
    STDMETHOD_(ULONG, Release)() override { return 0; }
    STDMETHOD_(HRESULT, Compact)() override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, CreateClipper)
    (DWORD /*dwFlags*/, LPDIRECTDRAWCLIPPER * /*lplpDDClipper*/,
     IUnknown * /*pUnkOuter*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, CreatePalette)
    (DWORD /*dwFlags*/, LPPALETTEENTRY /*lpColorTable*/, LPDIRECTDRAWPALETTE * /*lplpDDPalette*/,
     IUnknown * /*pUnkOuter*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, CreateSurface)
    (LPDDSURFACEDESC2 /*lpDDSurfaceDesc*/, LPDIRECTDRAWSURFACE7 * /*lplpDDSurface*/,
     IUnknown * /*pUnkOuter*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, DuplicateSurface)
    (LPDIRECTDRAWSURFACE7 /*lpDDSurface*/, LPDIRECTDRAWSURFACE7 * /*lplpDupDDSurface*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, EnumDisplayModes)
    (DWORD /*dwFlags*/, LPDDSURFACEDESC2 /*lpDDSurfaceDesc*/, LPVOID /*lpContext*/,
     LPDDENUMMODESCALLBACK2 /*lpEnumModesCallback*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, EnumSurfaces)
    (DWORD /*dwFlags*/, LPDDSURFACEDESC2 /*lpDDSD*/, LPVOID /*lpContext*/,
     LPDDENUMSURFACESCALLBACK7 /*lpEnumSurfacesCallback*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, FlipToGDISurface)() override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, GetCaps)(LPDDCAPS /*lpDDDriverCaps*/, LPDDCAPS /*lpDDHELCaps*/) override {
        return E_NOTIMPL;
    }
    // The fake does not answer this either, so the display size and depth have to reach the
    // picture class another way; the fixture passes them to SetDevice.
    STDMETHOD_(HRESULT, GetDisplayMode)(LPDDSURFACEDESC2 /*lpDDSurfaceDesc*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, GetFourCCCodes)(LPDWORD /*lpNumCodes*/, LPDWORD /*lpCodes*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, GetGDISurface)(LPDIRECTDRAWSURFACE7 * /*lplpGDIDDSurface*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, GetMonitorFrequency)(LPDWORD /*lpdwFrequency*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, GetScanLine)(LPDWORD /*lpdwScanLine*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, GetVerticalBlankStatus)(WINBOOL * /*lpbIsInVB*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, Initialize)(GUID * /*lpGUID*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, RestoreDisplayMode)() override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, SetCooperativeLevel)(HWND /*hWnd*/, DWORD /*dwFlags*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, SetDisplayMode)
    (DWORD /*dwWidth*/, DWORD /*dwHeight*/, DWORD /*dwBPP*/, DWORD /*dwRefreshRate*/,
     DWORD /*dwFlags*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, WaitForVerticalBlank)(DWORD /*dwFlags*/, HANDLE /*hEvent*/) override {
        return E_NOTIMPL;
    }
    // Neither total nor free memory is written on this failure.
    STDMETHOD_(HRESULT, GetAvailableVidMem)
    (LPDDSCAPS2 /*lpDDCaps*/, LPDWORD /*lpdwTotal*/, LPDWORD /*lpdwFree*/) override {
        return E_NOTIMPL;
    }
    STDMETHOD_(HRESULT, GetSurfaceFromDC)(HDC /*hdc*/, LPDIRECTDRAWSURFACE7 * /*pSurf*/) override {
        return E_NOTIMPL;
    }
    // Surfaces held by FakeDirectDraw are not touched by this; each one's lost flag is set and
    // cleared by the test.
    STDMETHOD_(HRESULT, RestoreAllSurfaces)() override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, TestCooperativeLevel)() override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, GetDeviceIdentifier)
    (LPDDDEVICEIDENTIFIER2 /*pDDDI*/, DWORD /*dwFlags*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, StartModeTest)
    (LPSIZE /*pModes*/, DWORD /*dwNumModes*/, DWORD /*dwFlags*/) override { return E_NOTIMPL; }
    STDMETHOD_(HRESULT, EvaluateMode)(DWORD /*dwFlags*/, DWORD * /*pTimeout*/) override {
        return E_NOTIMPL;
    }
};

// ---------------------------------------------------------------- fakes

// One call to a fake, in order: the method and its first arguments.
struct FakeCall {
    // The bare method name, which FakeDevice::Count compares as a whole string, so spelling and
    // case have to match.
    std::string name;
    // The numeric arguments in call order, 0 where the method has fewer. SetTextureStageState(0,
    // type, value) gives a = 0, b = type, c = value; DrawPrimitive gives the primitive type, the
    // vertex format and the vertex count.
    DWORD a = 0;
    DWORD b = 0;
    DWORD c = 0;
    // The surface passed to SetTexture or PreLoad, null for the other calls. It is kept for
    // comparing addresses and holds no reference.
    const void *pointer = nullptr;
};

// A surface with real memory behind Lock, described by the description it
// was created with. The fake DirectDraw object owns it; Release only counts.
class FakeSurface : public StubDirectDrawSurface7 {
public:
    // Width and height are taken from the description without looking at their flags, so both must
    // be filled in by whoever creates the surface.
    explicit FakeSurface(const DDSURFACEDESC2 &created) : desc(created) {
        // The structure size is set here whatever the creator put in, so later copies of the
        // description carry a valid one.
        desc.dwSize = sizeof desc;
        if (!(desc.dwFlags & DDSD_PIXELFORMAT)) {
            // Plain surfaces without a format take the display's: 32-bit XRGB.
            memset(&desc.ddpfPixelFormat, 0, sizeof desc.ddpfPixelFormat);
            // Only the local copy of the format is filled in; the creation flags in desc stay as
            // they were, so a test can still see that no format was asked for.
            desc.ddpfPixelFormat.dwSize = sizeof desc.ddpfPixelFormat;
            desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
            desc.ddpfPixelFormat.dwRGBBitCount = 32;
            desc.ddpfPixelFormat.dwRBitMask = 0x00FF0000;
            desc.ddpfPixelFormat.dwGBitMask = 0x0000FF00;
            desc.ddpfPixelFormat.dwBBitMask = 0x000000FF;
        }
        // Must follow the default format above, since it reads the bit count: 16 bits give 2
        // bytes, 32 bits give 4.
        bytesPerPixel = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount / 8);
        // Rows padded past their pixels, so a pitch taken as width * bytes shows.
        pitch = static_cast<int>(desc.dwWidth) * bytesPerPixel + 16;
        // Padding is filled with the marker as well, so a write past the end of a row's pixels can
        // be detected. A 64 x 64 surface of 16 bits has a pitch of 64 * 2 + 16 = 144 and 144 * 64
        // = 9216 bytes.
        memory.assign(static_cast<size_t>(pitch) * desc.dwHeight, kUnwritten);
    }

    // Marks bytes that nobody has written. A texel written with exactly this value in each byte,
    // such as 0xCDCDCDCD at 32 bits, looks untouched, so test colours should avoid it.
    static constexpr uint8_t kUnwritten = 0xCD;

    // The count starts at 1 for the creator, so the first call returns 2.
    STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(++references); }
    // Does not delete the object even when the count reaches 0, so a test can inspect the surface
    // after the picture has let go of it. One release of a fresh surface returns 0.
    STDMETHOD_(ULONG, Release)() override {
        ++releases;
        // The lock and the device context are checked separately, so one release with both
        // outstanding raises both counters.
        if (locked)
            ++releasesWhileLocked;
        if (inDC)
            ++releasesWhileInDC;
        return static_cast<ULONG>(--references);
    }
    // The answer depends solely on the flag a test sets; no other method of the fake changes it.
    STDMETHOD_(HRESULT, IsLost)() override { return lost ? DDERR_SURFACELOST : DD_OK; }
    // Count, flags and rectangle are noted before the scripted result is looked at, so a refused
    // lock leaves its trace too. The rectangle does not shift the result: the memory handed out
    // starts at the first texel.
    STDMETHOD_(HRESULT, Lock)(LPRECT rect, LPDDSURFACEDESC2 out, DWORD flags, HANDLE) override {
        ++locks;
        lockFlags = flags;
        // The pointer is stored, not the rectangle behind it. Once the caller has returned, it is
        // good for telling null from non-null but must not be followed.
        lockRect = rect;
        // A refusal leaves the caller's description unwritten and the surface not locked, so no
        // Unlock is owed.
        if (lockResult != DD_OK)
            return lockResult;
        // Overwrites the whole description and clears its memory pointer, which is why the pointer
        // is filled in afterwards.
        Describe(out);
        if (!lockWithoutMemory)
            out->lpSurface = memory.data();
        // Set even when no memory was handed out: the lock succeeded, so the caller still has to
        // give it back. It is a flag and not a depth, so nested locks show up only by comparing
        // locks with unlocks.
        locked = true;
        return DD_OK;
    }
    // Succeeds without a lock as well; an extra call shows as unlocks being larger than locks.
    STDMETHOD_(HRESULT, Unlock)(LPRECT) override {
        ++unlocks;
        locked = false;
        return DD_OK;
    }
    // Reports size, pitch and format with a null memory pointer, even while the surface is locked.
    STDMETHOD_(HRESULT, GetSurfaceDesc)(LPDDSURFACEDESC2 out) override {
        Describe(out);
        return DD_OK;
    }
    // Keeps the arguments of the latest call and counts them all; no attachment is modelled.
    STDMETHOD_(HRESULT, DeleteAttachedSurface)
    (DWORD flags, LPDIRECTDRAWSURFACE7 attached) override {
        ++deleteAttached;
        deleteAttachedFlags = flags;
        deleteAttachedSurface = attached;
        return DD_OK;
    }
    // A memory device context: what is drawn into it does not reach the
    // surface's memory, which keeps what the test put there.
    STDMETHOD_(HRESULT, GetDC)(HDC *dc) override {
        // Refused attempts are counted too, so getDCs can exceed releaseDCs without anything being
        // left open.
        ++getDCs;
        *dc = nullptr;
        if (dcResult != DD_OK)
            return dcResult;
        // Each context made here is a real GDI object that ReleaseDC has to delete, so a test in
        // which a successful GetDC is not matched leaks one.
        if (!dcWithoutHandle)
            *dc = CreateCompatibleDC(nullptr);
        // As with Lock, success without a handle still counts as held until ReleaseDC.
        inDC = true;
        return DD_OK;
    }
    // Deletes the context created by GetDC. A null handle is accepted, which is what a caller has
    // to return after dcWithoutHandle.
    STDMETHOD_(HRESULT, ReleaseDC)(HDC dc) override {
        ++releaseDCs;
        inDC = false;
        if (dc)
            DeleteDC(dc);
        return DD_OK;
    }
    // The key is copied, so the caller's structure may go away afterwards; the key pointer must
    // not be null. Nothing is keyed out of the memory.
    STDMETHOD_(HRESULT, SetColorKey)(DWORD flags, LPDDCOLORKEY key) override {
        colorKeyFlags = flags;
        colorKey = *key;
        hasColorKey = true;
        return DD_OK;
    }
    // No texels are copied; each request is appended in order, so a test can check a whole series
    // of copies.
    STDMETHOD_(HRESULT, BltFast)
    (DWORD x, DWORD y, LPDIRECTDRAWSURFACE7 source, LPRECT rect, DWORD flags) override {
        FastCopy copy;
        copy.x = x;
        copy.y = y;
        copy.source = source;
        // A null rectangle is stored as four zeros, so it cannot be told from a passed rectangle
        // of zeros.
        copy.rect = rect ? *rect : RECT{0, 0, 0, 0};
        copy.flags = flags;
        fastCopies.push_back(copy);
        return DD_OK;
    }
    // Unlike BltFast this keeps only the latest request, plus a count. The arguments are recorded
    // even when the scripted result is a failure, and no texels move.
    STDMETHOD_(HRESULT, Blt)
    (LPRECT destination, LPDIRECTDRAWSURFACE7 source, LPRECT sourceRect, DWORD flags,
     LPDDBLTFX) override {
        ++blts;
        bltDestination = destination ? *destination : RECT{0, 0, 0, 0};
        bltSourceRect = sourceRect ? *sourceRect : RECT{0, 0, 0, 0};
        bltSource = source;
        bltFlags = flags;
        return bltResult;
    }

    // The surface must be 32-bit and the coordinates inside it, as nothing is checked here. With a
    // width of 64 the pitch is 272, so texel (3, 2) is read at byte 2 * 272 + 3 * 4 = 556.
    uint32_t Texel32(int x, int y) const {
        uint32_t v;
        // Copying bytes avoids reading a byte buffer through a pointer of another type.
        memcpy(&v, &memory[static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4], 4);
        return v;
    }
    // The 16-bit counterpart, for surfaces of 2 bytes a texel. With a width of 64 the pitch is
    // 144, so texel (3, 2) is at byte 2 * 144 + 3 * 2 = 294.
    uint16_t Texel16(int x, int y) const {
        uint16_t v;
        memcpy(&v, &memory[static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 2], 2);
        return v;
    }
    // Writes straight into the memory without a lock and without touching the counters, so a test
    // can prepare contents and still check the locks of the code under test.
    void SetPixel32(int x, int y, uint32_t v) {
        memcpy(&memory[static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4], &v, 4);
    }
    void SetPixel16(int x, int y, uint16_t v) {
        memcpy(&memory[static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 2], &v, 2);
    }
    // True when no byte of the texel was written since creation.
    bool Unwritten(int x, int y) const {
        // Uses the surface's own texel size, so it works for either depth, unlike the accessors
        // above.
        const size_t at = static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * bytesPerPixel;
        for (int i = 0; i < bytesPerPixel; ++i) {
            // One differing byte is enough to call the texel written: bytes CD CD 00 CD make the
            // result false.
            if (memory[at + static_cast<size_t>(i)] != kUnwritten)
                return false;
        }
        return true;
    }
    // Looks at the row padding as well as the texels, so a stray write beyond a row's width also
    // makes it false.
    bool NothingWritten() const {
        for (uint8_t b : memory) {
            if (b != kUnwritten)
                return false;
        }
        return true;
    }

    // One recorded BltFast request: destination position, source surface, source rectangle and
    // flags. The source is an address for comparison, with no reference taken.
    struct FastCopy {
        DWORD x, y;
        IDirectDrawSurface7 *source;
        RECT rect;
        DWORD flags;
    };

    // The creation description with its size, and if needed its format, completed. The pitch is
    // kept apart and merged in by Describe.
    DDSURFACEDESC2 desc;
    int bytesPerPixel = 4;
    int pitch = 0;
    std::vector<uint8_t> memory;
    // Starts at 1 because creating a surface hands the caller one reference.
    int references = 1;
    int releases = 0;
    // Releases while a lock, or a GetDC that succeeded, was not given back.
    int releasesWhileLocked = 0;
    int releasesWhileInDC = 0;
    bool inDC = false;
    bool lost = false;
    // Any value other than DD_OK makes Lock fail with it; it stays in force until the test changes
    // it.
    HRESULT lockResult = DD_OK;
    // Lock succeeds but hands out no memory.
    bool lockWithoutMemory = false;
    HRESULT bltResult = DD_OK;
    int locks = 0;
    int unlocks = 0;
    bool locked = false;
    DWORD lockFlags = 0;
    // Null both before any lock and after a lock of the whole surface, so check locks first.
    LPRECT lockRect = nullptr;
    int deleteAttached = 0;
    // Starts at a value other than 0, so a recorded call with flags 0 differs from no call.
    DWORD deleteAttachedFlags = 0xFFFFFFFF;
    LPDIRECTDRAWSURFACE7 deleteAttachedSurface = nullptr;
    int getDCs = 0;
    int releaseDCs = 0;
    HRESULT dcResult = DD_OK;
    // GetDC succeeds but hands out no device context.
    bool dcWithoutHandle = false;
    bool hasColorKey = false;
    DWORD colorKeyFlags = 0;
    DDCOLORKEY colorKey = {0, 0};
    std::vector<FastCopy> fastCopies;
    int blts = 0;
    RECT bltDestination = {0, 0, 0, 0};
    RECT bltSourceRect = {0, 0, 0, 0};
    IDirectDrawSurface7 *bltSource = nullptr;
    DWORD bltFlags = 0;

private:
    // Builds what both Lock and GetSurfaceDesc report, so the two cannot disagree on size, pitch
    // or format.
    void Describe(LPDDSURFACEDESC2 out) const {
        *out = desc;
        out->dwSize = sizeof *out;
        // The flags are replaced, not added to: the caller learns of these fields only, even if
        // the creation description had others flagged.
        out->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
        out->lPitch = pitch;
        // Lock is the one place that gives out the memory, so the pointer starts null here.
        out->lpSurface = nullptr;
    }
};

// Creates fake surfaces (and keeps them, so tests can look at released ones)
// and answers TestCooperativeLevel as scripted.
class FakeDirectDraw : public StubDirectDraw7 {
public:
    // Constant counts, so taking and releasing references has no effect on the object; its owner,
    // in the fixture a member, decides when it ends.
    STDMETHOD_(ULONG, AddRef)() override { return 1; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD_(HRESULT, CreateSurface)
    (LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE7 *out, IUnknown *) override {
        // Noted before the rule decides, so refused requests are listed too. If the first of two
        // requests is refused, requests has two entries and surfaces one, and their indexes no
        // longer match.
        requests.push_back(*desc);
        const HRESULT result = createRule ? createRule(*desc) : DD_OK;
        // A refusal leaves the caller's pointer unwritten and creates no surface, which lets a
        // test force a fallback to another format.
        if (result != DD_OK)
            return result;
        // Each surface is allocated on its own, so the raw pointer handed out stays valid when the
        // list grows.
        surfaces.emplace_back(new FakeSurface(*desc));
        // Runs before the caller sees the surface, so it can script the results of its very first
        // Lock or GetDC. Anything it writes to the memory counts as written.
        if (onCreate)
            onCreate(*surfaces.back());
        *out = surfaces.back().get();
        return DD_OK;
    }
    // Counts the questions and returns the scripted level. The level has no influence on
    // CreateSurface, which follows createRule alone.
    STDMETHOD_(HRESULT, TestCooperativeLevel)() override {
        ++cooperativeTests;
        return cooperativeLevel;
    }

    // The most recently created surface, even if it has been released since; null before the first
    // successful creation.
    FakeSurface *Last() { return surfaces.empty() ? nullptr : surfaces.back().get(); }

    // Answers CreateSurface (DD_OK when unset); onCreate may fill a new surface.
    std::function<HRESULT(const DDSURFACEDESC2 &)> createRule;
    std::function<void(FakeSurface &)> onCreate;
    std::vector<DDSURFACEDESC2> requests;
    // Owns the surfaces until this object is destroyed, so it has to outlive the pictures that
    // point to them.
    std::vector<std::unique_ptr<FakeSurface>> surfaces;
    HRESULT cooperativeLevel = DD_OK;
    int cooperativeTests = 0;
};

// Records render states, stage states, bindings, transforms and primitives.
class FakeDevice : public StubDirect3DDevice7 {
public:
    // A snapshot of one DrawPrimitive call. The transform and the texture are those in force at
    // that moment, so later changes to the device do not alter it.
    struct Draw {
        D3DPRIMITIVETYPE type;
        DWORD fvf;
        DWORD flags;
        std::vector<D3DLVERTEX> vertices;
        D3DMATRIX world;
        IDirectDrawSurface7 *texture;
    };

    // The world matrix begins as identity, so code that saves it before setting its own gets a
    // usable matrix.
    FakeDevice() { world = Identity(); }

    static D3DMATRIX Identity() {
        D3DMATRIX m;
        // Clears the off-diagonal entries, leaving only the four diagonal ones to set.
        memset(&m, 0, sizeof m);
        m._11 = m._22 = m._33 = m._44 = 1.0f;
        return m;
    }

    STDMETHOD_(ULONG, AddRef)() override { return 1; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    // The value is logged and stored before the result is chosen, so a refused alpha blend state
    // still appears in renderStates. No other state can be made to fail.
    STDMETHOD_(HRESULT, SetRenderState)(D3DRENDERSTATETYPE state, DWORD value) override {
        Log("SetRenderState", state, value);
        renderStates[state] = value;
        if (state == D3DRENDERSTATE_ALPHABLENDENABLE)
            return alphaBlendResult;
        return DD_OK;
    }
    // Each stage is logged, but the map has no stage in its key, so values for stages above 0 are
    // found in calls and cannot overwrite those of stage 0.
    STDMETHOD_(HRESULT, SetTextureStageState)
    (DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
        Log("SetTextureStageState", stage, type, value);
        if (stage == 0)
            stageStates[type] = value;
        return DD_OK;
    }
    STDMETHOD_(HRESULT, SetTexture)(DWORD stage, IDirectDrawSurface7 *surface) override {
        calls.push_back(FakeCall{"SetTexture", stage, 0, 0, surface});
        // A refused texture is logged but leaves the previous binding in place, and later draws
        // record that previous one.
        if (setTextureResult != DD_OK)
            return setTextureResult;
        if (stage == 0)
            texture = surface;
        return DD_OK;
    }
    // Not logged, so reading the transform does not appear in Names or Count. Transforms other
    // than the world one are not kept and cannot be read back.
    STDMETHOD_(HRESULT, GetTransform)(D3DTRANSFORMSTATETYPE state, D3DMATRIX *m) override {
        if (state != D3DTRANSFORMSTATE_WORLD)
            return E_NOTIMPL;
        *m = world;
        return DD_OK;
    }
    // The log holds the kind of transform and not the matrix; the world matrix is seen in world or
    // in a draw's copy. Other kinds succeed without being stored.
    STDMETHOD_(HRESULT, SetTransform)(D3DTRANSFORMSTATETYPE state, D3DMATRIX *m) override {
        Log("SetTransform", state);
        if (state == D3DTRANSFORMSTATE_WORLD)
            world = *m;
        return DD_OK;
    }
    // Vertices are read as D3DLVERTEX whatever the format argument says, so the caller must pass
    // at least count vertices of that layout.
    STDMETHOD_(HRESULT, DrawPrimitive)
    (D3DPRIMITIVETYPE type, DWORD fvf, void *vertices, DWORD count, DWORD flags) override {
        Log("DrawPrimitive", type, fvf, count);
        Draw draw;
        draw.type = type;
        draw.fvf = fvf;
        draw.flags = flags;
        const D3DLVERTEX *v = static_cast<const D3DLVERTEX *>(vertices);
        // Copied, because the caller's array may be a local that is gone by the time the test
        // looks.
        draw.vertices.assign(v, v + count);
        draw.world = world;
        draw.texture = texture;
        draws.push_back(draw);
        return DD_OK;
    }
    STDMETHOD_(HRESULT, PreLoad)(IDirectDrawSurface7 *surface) override {
        calls.push_back(FakeCall{"PreLoad", 0, 0, 0, surface});
        return DD_OK;
    }
    // Pairing with EndScene is not enforced; a test checks the order through Names.
    STDMETHOD_(HRESULT, BeginScene)() override {
        Log("BeginScene");
        return DD_OK;
    }
    STDMETHOD_(HRESULT, EndScene)() override {
        Log("EndScene");
        return DD_OK;
    }

    // Each comparison adds 0 or 1. Draws are counted under "DrawPrimitive", the same name they are
    // logged with.
    int Count(const std::string &name) const {
        int n = 0;
        for (const FakeCall &call : calls)
            n += call.name == name;
        return n;
    }
    // The names of the calls in order, for sequence checks.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const FakeCall &call : calls)
            names.push_back(call.name);
        return names;
    }
    // Clears the history only: states, binding, world matrix and scripted results stay. The
    // fixture calls it after SetDevice, so set-up calls do not count in a test while the states
    // they set can still be read.
    void Forget() {
        calls.clear();
        draws.clear();
    }

    std::vector<FakeCall> calls;
    std::vector<Draw> draws;
    // The latest value for each state. A missing key means it was not set; look it up with find or
    // count, since indexing would insert a 0.
    std::map<DWORD, DWORD> renderStates;
    std::map<DWORD, DWORD> stageStates;
    D3DMATRIX world;
    // The surface bound to stage 0, null when none is; no reference is taken.
    IDirectDrawSurface7 *texture = nullptr;
    HRESULT setTextureResult = DD_OK;
    HRESULT alphaBlendResult = DD_OK;

private:
    // Appends a call without a surface. Calls that carry one build their entry directly, so their
    // pointer is recorded.
    void Log(const char *name, DWORD a = 0, DWORD b = 0, DWORD c = 0) {
        calls.push_back(FakeCall{name, a, b, c, nullptr});
    }
};

} // namespace picfake
