// CScreen, the holder of the back buffer and DirectDraw object, and outlined text.
#include "gfx/screen.h"

#include "platform/win32/gdi/gdi.h"

// Holds the context's back buffer as a CSprite beside the DirectDraw object; Release lets go of
// both and clears the pointers, so a second call does nothing.
CScreen* CScreen::Create(ID3DXContext* context) {
    CScreen* screen = new CScreen;
    screen->directDraw = context->GetDD();
    screen->back = new CSprite;
    screen->back->surface = context->GetBackBuffer(0);
    return screen;
}

void CScreen::Release() {
    if (back) {
        back->Release();
        delete back;
        back = nullptr;
    }
    if (directDraw) {
        directDraw->Release();
        directDraw = nullptr;
    }
}

void DrawOutlinedText(HDC dc, int x, int y, const char* text, int length, COLORREF textColor,
                      COLORREF outlineColor) {
    // The dc needs the TRANSPARENT background mode: in OPAQUE mode each pass would paint its
    // background over the copies before it.
    SetTextColor(dc, outlineColor);
    TextOutA(dc, x - 1, y, text, length);
    TextOutA(dc, x, y - 1, text, length);
    TextOutA(dc, x + 1, y, text, length);
    TextOutA(dc, x, y + 1, text, length);
    SetTextColor(dc, textColor);
    TextOutA(dc, x, y, text, length);
}
