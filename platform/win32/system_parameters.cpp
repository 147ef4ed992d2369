// SystemParametersInfoA: only font smoothing, and only for this process.
#include "platform/win32/kernel.h"
#include "platform/win32/user.h"
#include "platform/win32/window.h"

BOOL SystemParametersInfoA(UINT action, UINT uiParam, void*, UINT) {
    if (action != SPI_SETFONTSMOOTHING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The desktop's own setting is left alone; the layer's text drawing reads this one.
    win32::SetFontSmoothing(uiParam != 0);
    return TRUE;
}
