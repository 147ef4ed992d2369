// The D3DX utility library: library start, render context, texture creation, matrix
// helpers, device caps and the enumeration of video modes and surface formats.
#pragma once

#include "platform/ddraw/ddraw.h"
#include "platform/win32/base.h"

constexpr DWORD D3DX_DEFAULT = 0xFFFFFFFF;
constexpr DWORD D3DX_CONTEXT_FULLSCREEN = 0x00000001;
constexpr DWORD D3DX_UPDATE_NOVSYNC = 0x00000001;
constexpr DWORD D3DX_GVM_REFRESHRATE = 0x00000001;
constexpr DWORD D3DX_SC_COLORTEXTURE = 0x00000004;

constexpr HRESULT D3DXERR_NODIRECT3DAVAILABLE = HRESULT(0x88760B5E);
constexpr HRESULT D3DXERR_INVALIDPARAMETER = E_INVALIDARG;

enum D3DX_SURFACEFORMAT : DWORD {
    D3DX_SF_UNKNOWN = 0,
    D3DX_SF_R8G8B8 = 1,
    D3DX_SF_A8R8G8B8 = 2,
    D3DX_SF_X8R8G8B8 = 3,
    D3DX_SF_R5G6B5 = 4,
    D3DX_SF_R5G5B5 = 5,
    D3DX_SF_PALETTE4 = 6,
    D3DX_SF_PALETTE8 = 7,
    D3DX_SF_A1R5G5B5 = 8,
    D3DX_SF_X4R4G4B4 = 9,
    D3DX_SF_A4R4G4B4 = 10,
};

struct D3DXVECTOR3 {
    float x, y, z;
};

struct D3DXMATRIX : D3DMATRIX {};

struct D3DX_VIDMODEDESC {
    DWORD width;
    DWORD height;
    DWORD bpp;
    DWORD refreshRate;
};

struct D3DDEVICEDESC7 {
    DWORD dwDevCaps;
};

struct DDCAPS {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwVidMemTotal;
    DWORD dwVidMemFree;
};

struct ID3DXContext : IUnknown {
    // Each hands out the object with one reference, which the caller releases.
    virtual IDirectDraw7* GetDD() = 0;
    virtual IDirect3D7* GetD3D() = 0;
    virtual IDirect3DDevice7* GetD3DDevice() = 0;
    virtual IDirectDrawSurface7* GetBackBuffer(DWORD which) = 0;
    virtual HRESULT Clear(DWORD flags) = 0;
    virtual HRESULT UpdateFrame(DWORD flags) = 0;
};

HRESULT D3DXInitialize();
HRESULT D3DXUninitialize();

HRESULT D3DXCreateContextEx(DWORD deviceIndex, DWORD flags, HWND window, HWND focusWindow, DWORD colorBits,
                            DWORD alphaBits, DWORD depthBits, DWORD stencilBits, DWORD backBuffers,
                            DWORD width, DWORD height, DWORD refreshRate, ID3DXContext** context);

// Sides are rounded up to powers of two; the format is the one asked for when the
// device supports it, else the nearest. Width, height and format report what was granted.
HRESULT D3DXCreateTexture(IDirect3DDevice7* device, DWORD* flags, DWORD* width, DWORD* height,
                          D3DX_SURFACEFORMAT* format, PALETTEENTRY* palette, IDirectDrawSurface7** texture,
                          DWORD* mipMapCount);

D3DXMATRIX* D3DXMatrixLookAt(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                             const D3DXVECTOR3* up);
D3DXMATRIX* D3DXMatrixPerspectiveFov(D3DXMATRIX* out, float fovy, float aspect, float zNear, float zFar);
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll);

HRESULT D3DXGetDeviceCaps(DWORD deviceIndex, D3DX_VIDMODEDESC* mode, D3DDEVICEDESC7* device, DDCAPS* halCaps,
                          DDCAPS* helCaps);
DWORD D3DXGetMaxSurfaceFormats(DWORD deviceIndex, D3DX_VIDMODEDESC* mode, DWORD surfaceClass);
HRESULT D3DXGetSurfaceFormat(DWORD deviceIndex, D3DX_VIDMODEDESC* mode, DWORD surfaceClass, DWORD index,
                             D3DX_SURFACEFORMAT* format);
DWORD D3DXGetMaxNumVideoModes(DWORD deviceIndex, DWORD flags);
HRESULT D3DXGetVideoMode(DWORD deviceIndex, DWORD flags, DWORD index, D3DX_VIDMODEDESC* mode);
