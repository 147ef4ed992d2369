// The texture formats the software device samples, as D3DX names them.
#pragma once

#include "platform/d3dx/d3dx.h"
#include "platform/pixels/pixels.h"

namespace d3dx {

// Unknown for a format the device has no surface for.
win32::PixelFormat PixelFormatOf(D3DX_SURFACEFORMAT format);
// The requested format when the device samples it, else the nearest one it does.
D3DX_SURFACEFORMAT NearestTextureFormat(D3DX_SURFACEFORMAT requested);

}  // namespace d3dx
