// DirectDraw 7 and Direct3D 7: the interfaces, records and constants the game uses.
#pragma once

#include "platform/win32/base.h"

// ---- DirectDraw -----------------------------------------------------------------

constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_GENERIC = E_FAIL;
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
// The low word is the DirectDraw error number, here 0x1C2 or 450. The cast turns a value with the
// top bit set into a negative HRESULT, which is what a FAILED test looks for.
constexpr HRESULT DDERR_SURFACELOST = HRESULT(0x887601C2);
constexpr HRESULT DDERR_NOTLOCKED = HRESULT(0x887601E6);
constexpr HRESULT DDERR_SURFACEBUSY = HRESULT(0x887601AE);

// A key is a range with both ends included; a single colour is given by setting both ends to the
// same value.
struct DDCOLORKEY {
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};

// dwFlags tells which of the other fields count. For X8R8G8B8 that is DDPF_RGB with 32 bits and
// the masks 0x00FF0000, 0x0000FF00 and 0x000000FF.
struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount;
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
};

struct DDSCAPS2 {
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCaps3;
    DWORD dwCaps4;
};

// The game fills dwSize with 124, the record's size on the original platform.
constexpr DWORD kDDSurfaceDesc2Size = 124;
// With a 4-byte pointer the fields add up to 124 bytes: 36 before lpSurface, 4 for it, 32 of
// colour keys, 32 of pixel format, 16 of caps and 4 at the end. With an 8-byte pointer, padding
// included, sizeof is 136, so dwSize has to be compared with kDDSurfaceDesc2Size and not with
// sizeof.
struct DDSURFACEDESC2 {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    // Bytes from one row to the next, which may be more than the width times the bytes of a pixel.
    LONG lPitch;
    DWORD dwBackBufferCount;
    DWORD dwMipMapCount;
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    void* lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS2 ddsCaps;
    DWORD dwTextureStage;
};

// Just two fields are kept, so the record is 8 bytes long while dwSize says 100. Never use dwSize
// as a byte count to copy or clear, as that would run past the end.
struct DDBLTFX {
    DWORD dwSize;  // 100 on the original platform
    DWORD dwFillColor;
};

constexpr DWORD DDSD_CAPS = 0x00000001;
constexpr DWORD DDSD_HEIGHT = 0x00000002;
constexpr DWORD DDSD_WIDTH = 0x00000004;
constexpr DWORD DDSD_PITCH = 0x00000008;
constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;
constexpr DWORD DDSD_LPSURFACE = 0x00000800;
constexpr DWORD DDPF_ALPHAPIXELS = 0x00000001;
constexpr DWORD DDPF_RGB = 0x00000040;
constexpr DWORD DDPF_PALETTEINDEXED8 = 0x00000020;

constexpr DWORD DDLOCK_WAIT = 0x00000001;
constexpr DWORD DDBLT_COLORFILL = 0x00000400;
constexpr DWORD DDBLT_WAIT = 0x01000000;
constexpr DWORD DDCKEY_SRCBLT = 0x00000008;
constexpr DWORD DDWAITVB_BLOCKBEGIN = 0x00000001;
constexpr DWORD DDWAITVB_BLOCKEND = 0x00000004;

// A subset of the real interface, so the vtable slots differ from the platform's own; these
// objects work just with code built against this header.
struct IDirectDrawSurface7 : IUnknown {
    virtual HRESULT Blt(RECT* destRect, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags,
                        DDBLTFX* fx) = 0;
    virtual HRESULT GetDC(HDC* dc) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
    virtual HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE event) = 0;
    virtual HRESULT Unlock(RECT* rect) = 0;
    virtual HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) = 0;
};

struct DDDEVICEIDENTIFIER2 {
    char szDriver[512];
    char szDescription[512];
    // DirectDraw packs four 16-bit parts here, from the top: product, version, subversion and
    // build.
    LARGE_INTEGER liDriverVersion;
    DWORD dwVendorId;
    DWORD dwDeviceId;
    DWORD dwSubSysId;
    DWORD dwRevision;
    GUID guidDeviceIdentifier;
    DWORD dwWHQLLevel;
};
constexpr DWORD DDGDI_GETHOSTIDENTIFIER = 0x00000001;

struct IDirectDraw7 : IUnknown {
    virtual HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) = 0;
    virtual HRESULT GetMonitorFrequency(DWORD* hertz) = 0;
    virtual HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2* identifier, DWORD flags) = 0;
};

// ---- Direct3D 7 -----------------------------------------------------------------

struct D3DMATRIX {
    // Row-vector layout: a point is multiplied from the left and the translation sits in _41, _42
    // and _43. The device walks the record as 16 floats in a row from _11, so keep the order and
    // add nothing between.
    float _11, _12, _13, _14;
    float _21, _22, _23, _24;
    float _31, _32, _33, _34;
    float _41, _42, _43, _44;
};

struct D3DCOLORVALUE {
    float r, g, b, a;
};

struct D3DMATERIAL7 {
    D3DCOLORVALUE diffuse;
    D3DCOLORVALUE ambient;
    D3DCOLORVALUE specular;
    D3DCOLORVALUE emissive;
    float power;
};

// The values double as indices into the device's render state array, which has 256 places; a new
// state must stay below that.
enum D3DRENDERSTATETYPE : DWORD {
    D3DRENDERSTATE_ZENABLE = 7,
    D3DRENDERSTATE_SHADEMODE = 9,
    D3DRENDERSTATE_SRCBLEND = 19,
    D3DRENDERSTATE_DESTBLEND = 20,
    D3DRENDERSTATE_CULLMODE = 22,
    D3DRENDERSTATE_ALPHABLENDENABLE = 27,
    D3DRENDERSTATE_COLORKEYENABLE = 41,
    D3DRENDERSTATE_LIGHTING = 137,
    D3DRENDERSTATE_AMBIENT = 139,
};

// These index the device's stage state array of 32 places.
enum D3DTEXTURESTAGESTATETYPE : DWORD {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_ADDRESS = 12,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
};

enum D3DTRANSFORMSTATETYPE : DWORD {
    D3DTRANSFORMSTATE_WORLD = 1,
    D3DTRANSFORMSTATE_VIEW = 2,
    D3DTRANSFORMSTATE_PROJECTION = 3,
};

enum D3DPRIMITIVETYPE : DWORD {
    // Each vertex after the second adds a triangle with the two before it, so 4 vertices make 2
    // triangles.
    D3DPT_TRIANGLESTRIP = 5,
};

constexpr DWORD D3DBLEND_ZERO = 1;
constexpr DWORD D3DBLEND_ONE = 2;
constexpr DWORD D3DBLEND_SRCALPHA = 5;
constexpr DWORD D3DBLEND_INVSRCALPHA = 6;
constexpr DWORD D3DSHADE_FLAT = 1;
constexpr DWORD D3DSHADE_GOURAUD = 2;
// The mode names the winding that is thrown away, not the one that is kept.
constexpr DWORD D3DCULL_NONE = 1;
constexpr DWORD D3DCULL_CW = 2;
constexpr DWORD D3DCULL_CCW = 3;
constexpr DWORD D3DZB_FALSE = 0;
constexpr DWORD D3DTOP_DISABLE = 1;
constexpr DWORD D3DTOP_MODULATE = 4;
constexpr DWORD D3DTOP_SELECTARG1 = 2;
constexpr DWORD D3DTOP_BLENDDIFFUSEALPHA = 12;
constexpr DWORD D3DTA_DIFFUSE = 0;
constexpr DWORD D3DTA_CURRENT = 1;
constexpr DWORD D3DTA_TEXTURE = 2;
constexpr DWORD D3DTFN_POINT = 1;
constexpr DWORD D3DTFG_POINT = 1;
constexpr DWORD D3DTADDRESS_WRAP = 1;
constexpr DWORD D3DTADDRESS_CLAMP = 3;

// The bits say which fields a vertex has, in a fixed order. XYZRHW, DIFFUSE, SPECULAR and TEX1
// give 4 + 1 + 1 + 2 = 8 values of 4 bytes, and XYZ, NORMAL and TEX1 give 3 + 3 + 2 = 8 as well.
constexpr DWORD D3DFVF_XYZ = 0x002;
constexpr DWORD D3DFVF_XYZRHW = 0x004;
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
constexpr DWORD D3DFVF_TEX1 = 0x100;

constexpr DWORD D3DCLEAR_TARGET = 0x00000001;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x00000002;

constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000;
constexpr DWORD D3DDEVCAPS_HWRASTERIZATION = 0x00080000;

constexpr HRESULT D3DERR_SCENE_IN_SCENE = HRESULT(0x88760B56);
constexpr HRESULT D3DERR_SCENE_NOT_IN_SCENE = HRESULT(0x88760B57);

struct IDirect3D7 : IUnknown {};

struct IDirect3DDevice7 : IUnknown {
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
    virtual HRESULT SetMaterial(D3DMATERIAL7* material) = 0;
    virtual HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture) = 0;
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, void* vertices, DWORD count,
                                  DWORD flags) = 0;
};
