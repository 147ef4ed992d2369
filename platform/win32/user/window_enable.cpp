// EnableWindow: dialogs and their controls belong to the dialog manager; a top-level
// window only keeps the flag.
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_record.h"

BOOL EnableWindow(HWND window, BOOL enable) {
    BOOL previous = FALSE;
    if (win32::EnableDialogWindow(window, enable, &previous)) return previous;
    win32::WindowRecord* w = win32::FindWindow(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    previous = w->enabled ? FALSE : TRUE;
    w->enabled = enable != FALSE;
    return previous;
}
