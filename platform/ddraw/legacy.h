// The older DirectDraw interfaces that name the generations before DirectDraw 7: the
// first DirectDraw object with its second interface, a primary surface with its third and
// fourth interfaces, and the two creation entry points that DDRAW.DLL exports.
#pragma once

#include "platform/ddraw/ddraw.h"

constexpr DWORD DDSCL_NORMAL = 0x00000008;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
constexpr HRESULT CLASS_E_NOAGGREGATION = HRESULT(0x80040110);

struct DDSCAPS {
    DWORD dwCaps;
};

// The game fills dwSize with 108, the record's size on the original platform (this
// platform's pointers make the record itself larger).
constexpr DWORD kDDSurfaceDescSize = 108;
struct DDSURFACEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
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
    DDSCAPS ddsCaps;
};

inline constexpr IID IID_IDirectDraw2 = {0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
inline constexpr IID IID_IDirectDrawSurface3 = {
    0xDA044E00, 0x69B2, 0x11D0, {0xA1, 0xD5, 0x00, 0xAA, 0x00, 0xB8, 0xDF, 0xBB}};
inline constexpr IID IID_IDirectDrawSurface4 = {
    0x0B2B8630, 0xAD35, 0x11D0, {0x8E, 0xA6, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
inline constexpr IID IID_IDirectDraw7 = {0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};

// The later surface and DirectDraw interfaces are asked for only to learn that they
// exist; nothing is called on them but Release.
struct IDirectDrawSurface : IUnknown {};
struct IDirectDrawSurface3 : IUnknown {};
struct IDirectDrawSurface4 : IUnknown {};
struct IDirectDraw2 : IUnknown {};

struct IDirectDraw : IUnknown {
    // Only the normal level is offered: no exclusive mode, no display change.
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    // Only the primary surface (DDSD_CAPS with DDSCAPS_PRIMARYSURFACE): the screen.
    virtual HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, IUnknown* outer) = 0;
};

// DDRAW.DLL's entry points, reached through GetProcAddress. Only the active display
// driver (a null GUID) and no outer object are offered.
using LPDIRECTDRAWCREATE = HRESULT (*)(GUID* driver, IDirectDraw** directDraw, IUnknown* outer);
using LPDIRECTDRAWCREATEEX = HRESULT (*)(GUID* driver, void** directDraw, REFIID iid, IUnknown* outer);
HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** directDraw, IUnknown* outer);
HRESULT DirectDrawCreateEx(GUID* driver, void** directDraw, REFIID iid, IUnknown* outer);

namespace ddraw {
// Objects of these interfaces not yet released (the first DirectDraw object and its
// primary surfaces).
int LiveLegacyObjects();
}  // namespace ddraw
