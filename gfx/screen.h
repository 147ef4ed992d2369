// CScreen: holder of the render context's DirectDraw object and back buffer, and the
// outlined text drawn onto that back buffer.
#pragma once

#include "gfx/sprite.h"
#include "platform/d3dx/d3dx.h"

class CScreen {
public:
    static CScreen* Create(ID3DXContext* context);
    IDirectDraw7* GetDirectDraw() { return directDraw; }  // no extra reference
    CSprite* GetBack() { return back; }                    // the caller uses its surface
    void Release();

    IDirectDraw7* directDraw = nullptr;
    CSprite* back = nullptr;
};

// Shift-JIS text with a one-pixel outline: left, up, right, down, then the text itself.
void DrawOutlinedText(HDC dc, int x, int y, const char* text, int length, COLORREF textColor,
                      COLORREF outlineColor);
