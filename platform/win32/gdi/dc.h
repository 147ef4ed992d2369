// The record behind an HDC: the pixels it draws on and the GDI state the game sets.
#pragma once

#include "platform/win32/base.h"
#include "platform/pixels/pixels.h"

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

struct HDC__ {
    virtual ~HDC__() = default;
    win32::PixelView target;       // empty for a memory DC with no bitmap selected
    HGDIOBJ selectedBitmap = nullptr;
    COLORREF textColor = 0;        // black, as a fresh GDI context
    int backgroundMode = OPAQUE;
};
