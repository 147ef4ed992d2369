// Making the DirectDraw and Direct3D objects: what the D3DX library and the probe build on.
#pragma once

#include "platform/ddraw/ddraw.h"
#include "platform/host/host.h"
#include "platform/pixels/pixels.h"

namespace ddraw {

// A surface of the given size and format, its pixels zero; one reference. Null when
// the format is not one the device handles or the size is absurd.
IDirectDrawSurface7* CreateSurface(int width, int height, win32::PixelFormat format);

// The pixels of a surface made by CreateSurface (for presenting and for tests).
win32::PixelView ViewOf(IDirectDrawSurface7* surface);

// The DirectDraw object of a window's context: vertical blank, refresh rate, adapter.
IDirectDraw7* CreateDirectDraw(host::WindowId window);

IDirect3D7* CreateDirect3D();

// The software device, drawing into renderTarget (X8R8G8B8); holds one reference on it.
IDirect3DDevice7* CreateDevice(IDirectDrawSurface7* renderTarget);

}  // namespace ddraw
