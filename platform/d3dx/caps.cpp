// D3DXGetDeviceCaps and the enumeration of surface formats and video modes for the one
// device there is: the software rasteriser. It claims no hardware capability.
#include "platform/d3dx/caps.h"

#include <algorithm>
#include <cstring>

#include "platform/ddraw/adapter.h"
#include "platform/ddraw/factories.h"
#include "platform/host/host.h"

namespace {

// Answers the D3DX queries either from the injected facts, when a test has set them, or from lists
// worked out afresh on each call. Formats and modes are each served by a pair of functions: one
// gives the count, the other the entry at an index below that count. Both halves of a pair choose
// their source in the same way, so facts must not be switched between counting and reading.
// TextureFormats and FullScreenModes themselves never look at the injected facts.
const d3dx::DeviceFacts* injected = nullptr;

// There is one device, number 0, and D3DX_DEFAULT also selects it.
bool IsDefaultDevice(DWORD deviceIndex) { return deviceIndex == D3DX_DEFAULT || deviceIndex == 0; }

struct Candidate {
    D3DX_SURFACEFORMAT code;
    win32::PixelFormat format;
};
// The rows stand in ascending order of their codes, and TextureFormats keeps that order, which the
// header promises.
constexpr Candidate kCandidates[] = {
    {D3DX_SF_R8G8B8, win32::PixelFormat::B8G8R8},     {D3DX_SF_A8R8G8B8, win32::PixelFormat::A8R8G8B8},
    {D3DX_SF_X8R8G8B8, win32::PixelFormat::X8R8G8B8}, {D3DX_SF_R5G6B5, win32::PixelFormat::R5G6B5},
    {D3DX_SF_A1R5G5B5, win32::PixelFormat::A1R5G5B5}, {D3DX_SF_A4R4G4B4, win32::PixelFormat::A4R4G4B4},
};

}  // namespace

// Only the pointer is kept, so the facts must stay alive until another call replaces them or
// passes null.
void d3dx::SetDeviceFacts(const DeviceFacts* facts) { injected = facts; }

std::vector<D3DX_SURFACEFORMAT> d3dx::TextureFormats() {
    // A format is accepted when the device makes surfaces of it: it textures from every
    // format it makes surfaces of.
    std::vector<D3DX_SURFACEFORMAT> formats;
    for (const Candidate& c : kCandidates) {
        // A one-texel surface is enough to learn whether the format is supported; it is released
        // at once.
        IDirectDrawSurface7* surface = ddraw::CreateSurface(1, 1, c.format);
        if (!surface) continue;
        surface->Release();
        formats.push_back(c.code);
    }
    return formats;
}

std::vector<D3DX_VIDMODEDESC> d3dx::FullScreenModes(bool withRefreshRate) {
    const host::ScreenInfo screen = host::Current().Screen();
    // The rate stays 0 when it wasn't asked for or the host gives no positive one.
    const DWORD refresh = withRefreshRate && screen.refreshHz > 0 ? DWORD(screen.refreshHz) : 0;
    std::vector<D3DX_VIDMODEDESC> modes;
    auto add = [&](int width, int height) {
        for (DWORD bpp : {16u, 32u}) {
            D3DX_VIDMODEDESC mode{DWORD(width), DWORD(height), bpp, refresh};
            // A desktop of exactly 800x600 comes up twice, as a fixed size and as the screen's
            // own, and must be listed once. The refresh rate is left out because it is the same
            // for the whole list.
            const bool known = std::any_of(modes.begin(), modes.end(), [&](const D3DX_VIDMODEDESC& m) {
                return m.width == mode.width && m.height == mode.height && m.bpp == mode.bpp;
            });
            if (!known) modes.push_back(mode);
        }
    };
    for (auto [width, height] : {std::pair{320, 240}, std::pair{640, 480}, std::pair{800, 600}})
        if (width <= screen.width && height <= screen.height) add(width, height);
    // A 1024x768 desktop ends with four sizes and eight modes; a screen without a size gives an
    // empty list.
    if (screen.width > 0 && screen.height > 0) add(screen.width, screen.height);
    // This order decides which mode an index means in D3DXGetVideoMode.
    std::sort(modes.begin(), modes.end(), [](const D3DX_VIDMODEDESC& a, const D3DX_VIDMODEDESC& b) {
        if (a.width != b.width) return a.width < b.width;
        if (a.height != b.height) return a.height < b.height;
        return a.bpp < b.bpp;
    });
    return modes;
}

// Each output record is optional, and a wrong device index leaves them all untouched.
HRESULT D3DXGetDeviceCaps(DWORD deviceIndex, D3DX_VIDMODEDESC* mode, D3DDEVICEDESC7* device, DDCAPS* halCaps,
                          DDCAPS* helCaps) {
    (void)mode;  // the software device's caps are the same in every mode
    if (!IsDefaultDevice(deviceIndex)) return D3DXERR_INVALIDPARAMETER;
    // No hardware rasterisation, no hardware transform and lighting.
    if (device) device->dwDevCaps = injected ? injected->devCaps : 0;
    const unsigned long long videoMemory = injected ? injected->videoMemoryBytes : ddraw::VideoMemoryBytes();
    if (halCaps) {
        // The caller's dwSize is saved because the memset would wipe it; the other fields start
        // from zero.
        const DWORD size = halCaps->dwSize;
        std::memset(halCaps, 0, sizeof *halCaps);
        halCaps->dwSize = size;
        // The record counts bytes in 32 bits: an adapter with more shows 4 GB less one byte.
        halCaps->dwVidMemTotal = videoMemory > 0xFFFFFFFFull ? 0xFFFFFFFFu : DWORD(videoMemory);
    }
    // Apart from its size, this record is reported as all zero.
    if (helCaps) {
        const DWORD size = helCaps->dwSize;
        std::memset(helCaps, 0, sizeof *helCaps);
        helCaps->dwSize = size;
    }
    return S_OK;
}

DWORD D3DXGetMaxSurfaceFormats(DWORD deviceIndex, D3DX_VIDMODEDESC* mode, DWORD surfaceClass) {
    (void)mode;
    if (!IsDefaultDevice(deviceIndex) || surfaceClass != D3DX_SC_COLORTEXTURE) return 0;
    return DWORD(injected ? injected->textureFormats.size() : d3dx::TextureFormats().size());
}

HRESULT D3DXGetSurfaceFormat(DWORD deviceIndex, D3DX_VIDMODEDESC* mode, DWORD surfaceClass, DWORD index,
                             D3DX_SURFACEFORMAT* format) {
    (void)mode;
    // Once the pointer is known to be good, the result is set to unknown, so later failures don't
    // leave an old value in it.
    if (!format) return D3DXERR_INVALIDPARAMETER;
    *format = D3DX_SF_UNKNOWN;
    if (!IsDefaultDevice(deviceIndex) || surfaceClass != D3DX_SC_COLORTEXTURE) return D3DXERR_INVALIDPARAMETER;
    // Both branches yield a vector of its own, so the injected list is copied and not changed.
    const auto formats = injected ? injected->textureFormats : d3dx::TextureFormats();
    if (index >= formats.size()) return D3DXERR_INVALIDPARAMETER;
    *format = formats[index];
    return S_OK;
}

DWORD D3DXGetMaxNumVideoModes(DWORD deviceIndex, DWORD flags) {
    if (!IsDefaultDevice(deviceIndex)) return 0;
    // The flag affects only the refresh rate, not the number of modes; an injected list ignores
    // it.
    return DWORD(injected ? injected->modes.size() : d3dx::FullScreenModes((flags & D3DX_GVM_REFRESHRATE) != 0).size());
}

// On failure the caller's record is left as it was, unlike in D3DXGetSurfaceFormat.
HRESULT D3DXGetVideoMode(DWORD deviceIndex, DWORD flags, DWORD index, D3DX_VIDMODEDESC* mode) {
    if (!mode || !IsDefaultDevice(deviceIndex)) return D3DXERR_INVALIDPARAMETER;
    const auto modes = injected ? injected->modes : d3dx::FullScreenModes((flags & D3DX_GVM_REFRESHRATE) != 0);
    if (index >= modes.size()) return D3DXERR_INVALIDPARAMETER;
    *mode = modes[index];
    return S_OK;
}
