// The screen's device context, its capabilities from the host, and the stock brush.
#include "platform/host/host.h"
#include "platform/win32/gdi/dc.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "platform/win32/gdi/gdi.h"

namespace {
// Draws nowhere: only its capabilities are asked for.
HDC__ screenDc;
struct StockBrush : HGDIOBJ__ {
    COLORREF color;
    explicit StockBrush(COLORREF c) : color(c) {}
};
StockBrush blackBrush(RGB(0, 0, 0));
}  // namespace

HDC GetDC(HWND window) {
    if (window) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return &screenDc;
}

int ReleaseDC(HWND, HDC dc) { return dc == &screenDc ? 1 : 0; }

// Every context answers with the screen's figures: no other is ever asked.
int GetDeviceCaps(HDC, int index) {
    host::ScreenInfo s = host::Current().Screen();
    switch (index) {
        case HORZRES: return s.width;
        case VERTRES: return s.height;
        case BITSPIXEL: return s.bitsPerPixel;
        case PLANES: return s.planes;
    }
    return 0;
}

HGDIOBJ GetStockObject(int object) { return object == BLACK_BRUSH ? &blackBrush : nullptr; }
