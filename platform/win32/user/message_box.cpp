// MessageBoxA: a modal box of the host, owned by the window, with code page 932 texts.
#include "platform/host/host.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "platform/win32/user/window.h"
#include "platform/win32/kernel/code_page.h"

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    constexpr UINT kButtonsMask = 0x0000000F;
    constexpr UINT kIconMask = 0x000000F0;
    UINT buttons = type & kButtonsMask;
    UINT icon = type & kIconMask;
    if ((buttons != MB_OK && buttons != MB_YESNO) || (icon != 0 && icon != MB_ICONQUESTION && icon != MB_ICONERROR)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Asked to end, the box is not shown, or is given up, as if dismissed with Escape.
    const int dismissed = buttons == MB_YESNO ? IDNO : IDOK;
    if (host::EndRequested()) return dismissed;
    host::BoxAnswer answer = host::Current().MessageBox(
        win32::HostWindowOf(owner), win32::Cp932ToUtf8(text), win32::Cp932ToUtf8(caption),
        buttons == MB_YESNO ? host::BoxButtons::YesNo : host::BoxButtons::Ok,
        icon == MB_ICONQUESTION ? host::BoxIcon::Question
        : icon == MB_ICONERROR  ? host::BoxIcon::Error
                                : host::BoxIcon::None);
    if (host::EndRequested()) return dismissed;
    switch (answer) {
        case host::BoxAnswer::Yes: return IDYES;
        case host::BoxAnswer::No: return IDNO;
        case host::BoxAnswer::Ok: return IDOK;
    }
    return IDOK;
}
