// Making the DirectDraw and Direct3D objects: what the D3DX library and the probe build on.
#pragma once

#include "platform/ddraw/ddraw.h"
#include "platform/host/host.h"
#include "platform/pixels/pixels.h"

namespace ddraw {

// A surface of the given size and format, its pixels zero; one reference. Null when
// the format is not one the device handles or the size is absurd.
IDirectDrawSurface7* CreateSurface(int width, int height, win32::PixelFormat format);

// The pixels of a surface made by CreateSurface (for presenting and for tests), with
// whatever a device had pending for it drawn.
win32::PixelView ViewOf(IDirectDrawSurface7* surface);
// A number that changes whenever the surface's pixels do, never the same for two
// surfaces and never 0; 0 for a surface not made by CreateSurface.
std::uint64_t VersionOf(IDirectDrawSurface7* surface);

// The DirectDraw object of a window's context: vertical blank, refresh rate, adapter.
IDirectDraw7* CreateDirectDraw(host::WindowId window);

IDirect3D7* CreateDirect3D();

// The software device, drawing into renderTarget (X8R8G8B8); holds one reference on it.
// What it is asked to draw lands when the scene ends or the target is read.
IDirect3DDevice7* CreateDevice(IDirectDrawSurface7* renderTarget);

// Fills the whole render target of a device made by CreateDevice with 0x00RRGGBB, in
// order with what the device draws.
void ClearTarget(IDirect3DDevice7* device, std::uint32_t colour);

}  // namespace ddraw
