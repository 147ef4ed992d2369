// What the software device reports about itself: its caps, the texture formats it
// accepts and the full-screen modes it can show.
#pragma once

#include <vector>

#include "platform/d3dx/d3dx.h"

namespace d3dx {

// The full-screen modes: 320x240, 640x480 and 800x600 where they fit the desktop, and the
// desktop's own size, each at 16 and 32 bits, ordered by size then depth. A full-screen
// context shows them scaled onto the desktop, whose mode never changes; the refresh rate
// is the screen's (0 unless withRefreshRate).
std::vector<D3DX_VIDMODEDESC> FullScreenModes(bool withRefreshRate);

// The texture formats the device accepts, in the order of their codes.
std::vector<D3DX_SURFACEFORMAT> TextureFormats();

// What the D3DX queries report instead of the device's own answers, for tests; null puts
// the device's answers back. The two lists above always hold the device's own answers.
struct DeviceFacts {
    DWORD devCaps = 0;
    unsigned long long videoMemoryBytes = 0;
    std::vector<D3DX_SURFACEFORMAT> textureFormats;
    std::vector<D3DX_VIDMODEDESC> modes;
};
void SetDeviceFacts(const DeviceFacts* facts);

}  // namespace d3dx
