// D3DXCreateTexture for the software device: power-of-two sides and the nearest format
// the device samples.
#include "platform/d3dx/d3dx.h"
#include "platform/d3dx/texture_formats.h"
#include "platform/ddraw/factories.h"
#include "platform/ddraw/surface.h"

namespace d3dx {

// Creates textures by first settling what the device can grant: each side becomes a power of two,
// and the format is replaced by the nearest supported one. That format is then translated to a
// pixel format for the surface. The caller's values are overwritten only once the surface exists.
win32::PixelFormat PixelFormatOf(D3DX_SURFACEFORMAT format) {
    switch (format) {
    case D3DX_SF_R8G8B8: return win32::PixelFormat::B8G8R8;
    case D3DX_SF_A8R8G8B8: return win32::PixelFormat::A8R8G8B8;
    case D3DX_SF_X8R8G8B8: return win32::PixelFormat::X8R8G8B8;
    case D3DX_SF_R5G6B5: return win32::PixelFormat::R5G6B5;
    case D3DX_SF_A1R5G5B5: return win32::PixelFormat::A1R5G5B5;
    case D3DX_SF_A4R4G4B4: return win32::PixelFormat::A4R4G4B4;
    default: return win32::PixelFormat::Unknown;
    }
}

// Each result must have a case in PixelFormatOf, or the surface would be requested with an Unknown
// format.
D3DX_SURFACEFORMAT NearestTextureFormat(D3DX_SURFACEFORMAT requested) {
    switch (requested) {
    case D3DX_SF_R8G8B8:
    case D3DX_SF_A8R8G8B8:
    case D3DX_SF_X8R8G8B8:
    case D3DX_SF_R5G6B5:
    case D3DX_SF_A1R5G5B5:
    case D3DX_SF_A4R4G4B4: return requested;
    case D3DX_SF_R5G5B5: return D3DX_SF_A1R5G5B5;
    case D3DX_SF_X4R4G4B4: return D3DX_SF_A4R4G4B4;
    default: return D3DX_SF_R5G6B5;  // palettes and no preference: the device's own 16-bit format
    }
}

}  // namespace d3dx

namespace {

// Zero and D3DX_DEFAULT mean 256; otherwise 300 gives 512 and 256 stays. The limit also ends the
// loop for huge requests, where the shift would otherwise reach zero.
DWORD PowerOfTwoSide(DWORD requested) {
    if (requested == 0 || requested == D3DX_DEFAULT) return 256;
    DWORD side = 1;
    while (side < requested && side < DWORD(ddraw::kLargestSide)) side <<= 1;
    return side;
}

}  // namespace

HRESULT D3DXCreateTexture(IDirect3DDevice7* device, DWORD* flags, DWORD* width, DWORD* height,
                          D3DX_SURFACEFORMAT* format, PALETTEENTRY* palette, IDirectDrawSurface7** texture,
                          DWORD* mipMapCount) {
    if (!texture) return D3DXERR_INVALIDPARAMETER;
    *texture = nullptr;
    // The result is already null here, so a caller such as CSprite::Load can test the pointer
    // instead of the return code. Palettes are refused because no granted format uses one.
    if (!device || palette) return D3DXERR_INVALIDPARAMETER;
    (void)flags;
    // A null pointer counts as zero and so gives a side of 256.
    DWORD w = PowerOfTwoSide(width ? *width : 0);
    DWORD h = PowerOfTwoSide(height ? *height : 0);
    D3DX_SURFACEFORMAT granted = d3dx::NearestTextureFormat(format ? *format : D3DX_SF_UNKNOWN);
    IDirectDrawSurface7* surface = ddraw::CreateSurface(int(w), int(h), d3dx::PixelFormatOf(granted));
    if (!surface) return E_OUTOFMEMORY;
    if (width) *width = w;
    if (height) *height = h;
    if (format) *format = granted;
    if (mipMapCount) *mipMapCount = 1;
    *texture = surface;
    return S_OK;
}
