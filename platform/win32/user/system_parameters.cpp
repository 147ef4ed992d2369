// SystemParametersInfoA: only font smoothing, and only for this process.
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "platform/win32/user/system_parameters.h"

namespace {
bool smoothing = false;
}

bool win32::FontSmoothing() { return smoothing; }
void win32::SetFontSmoothing(bool on) { smoothing = on; }

BOOL SystemParametersInfoA(UINT action, UINT uiParam, void*, UINT) {
    if (action != SPI_SETFONTSMOOTHING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The desktop's own setting is left alone; the layer's text drawing reads this one.
    win32::SetFontSmoothing(uiParam != 0);
    return TRUE;
}
