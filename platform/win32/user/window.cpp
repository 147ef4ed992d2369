// Window classes and top-level windows, each backed by one host window.
#include <algorithm>
#include <strings.h>
#include <vector>

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_record.h"
#include "platform/win32/kernel/code_page.h"

namespace win32 {
namespace {

// Keeps the lists of classes and windows and passes changes to them on to the host windows.
// CreateWindowExA copies the procedure of a registered class into a new WindowRecord, whose
// address is the handle; later calls look that handle up in the list before using it. The record
// holds the style and outer geometry last asked for, and DestroyWindow frees it after the
// procedure has seen WM_DESTROY.
struct ClassRecord {
    std::string name;
    WNDPROC procedure;
    HICON icon;
    ATOM atom;
};

std::vector<ClassRecord> classes;
// Held by pointer so that a record's address, which is the window's handle, survives growth of the
// vector.
std::vector<std::unique_ptr<WindowRecord>> windows;
ATOM nextAtom = 0xC000;

// The result points into the classes vector, so it is good only until the next registration or
// reset.
ClassRecord* FindClass(LPCSTR name) {
    if (!name) return nullptr;
    if (IS_INTRESOURCE(name)) {
        ATOM atom = ATOM(reinterpret_cast<std::uintptr_t>(name));
        for (auto& c : classes)
            if (c.atom == atom) return &c;
        return nullptr;
    }
    for (auto& c : classes)
        if (strcasecmp(c.name.c_str(), name) == 0) return &c;
    return nullptr;
}

// WS_POPUP wins over a caption: WS_POPUP | WS_CAPTION gives Popup, WS_OVERLAPPEDWINDOW gives
// Overlapped, and a plain 0 gives Popup for want of a caption.
host::WindowStyle HostStyle(DWORD style) {
    return (style & WS_POPUP) || !(style & WS_CAPTION) ? host::WindowStyle::Popup : host::WindowStyle::Overlapped;
}

}  // namespace

// The handle is compared with the listed addresses and not dereferenced, so an unlisted one just
// gives null.
WindowRecord* FindWindow(HWND window) {
    if (!window) return nullptr;
    for (auto& w : windows)
        if (w.get() == window) return w.get();
    return nullptr;
}

WindowRecord* FindHostWindow(host::WindowId id) {
    for (auto& w : windows)
        if (w->hostId == id) return w.get();
    return nullptr;
}

host::WindowId HostWindowOf(HWND window) {
    WindowRecord* w = FindWindow(window);
    return w ? w->hostId : host::kNoWindow;
}

void DestroyAllWindows() {
    // A window procedure may destroy others; take the newest still there each time.
    while (!windows.empty()) {
        // DestroyWindow refuses a window already being destroyed and the count stays the same;
        // without this check a call from a WM_DESTROY handler would loop forever.
        std::size_t before = windows.size();
        DestroyWindow(windows.back().get());
        if (windows.size() == before) break;  // one in the middle of its own destruction
    }
}

void ResetWindows() {
    windows.clear();
    classes.clear();
    ResetQueue();
}

}  // namespace win32

using win32::FindWindow;
using win32::WindowRecord;

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    // 48 is the structure's size where the game was built; ours is larger.
    if (!wc || (wc->cbSize != 48 && wc->cbSize != sizeof(WNDCLASSEXA)) || !wc->lpfnWndProc || !wc->lpszClassName ||
        IS_INTRESOURCE(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The lookup ignores case, so "MAIN" is refused once "Main" is registered.
    if (win32::FindClass(wc->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    ATOM atom = win32::nextAtom++;
    win32::classes.push_back({wc->lpszClassName, wc->lpfnWndProc, wc->hIcon, atom});
    return atom;
}

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                     HWND, HMENU menu, HINSTANCE, void*) {
    win32::ClassRecord* cls = win32::FindClass(className);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    host::Host& h = host::Current();
    auto record = std::make_unique<WindowRecord>();
    WindowRecord* w = record.get();
    w->hostId = h.CreateWindow(win32::Cp932ToUtf8(title ? title : ""));
    w->procedure = cls->procedure;
    // WS_VISIBLE is held back until ShowWindow sets it at the end, after icon, menu and geometry
    // are in place.
    w->style = style & ~WS_VISIBLE;
    // Listed before SetMenu and ShowWindow, which look the handle up; the move leaves w valid.
    win32::windows.push_back(std::move(record));

    if (auto* icon = static_cast<win32::IconRecord*>(cls->icon); icon && icon->icon.width > 0)
        h.SetIcon(w->hostId, icon->icon);
    // Sending only a style other than Popup relies on a new host window starting out as Popup.
    if (win32::HostStyle(style) != host::WindowStyle::Popup) h.SetStyle(w->hostId, win32::HostStyle(style));
    if (menu) SetMenu(w, menu);
    // A default position is the screen's top-left corner; a default size stays empty.
    w->x = x == CW_USEDEFAULT ? 0 : x;
    // A default x decides for y too: x = CW_USEDEFAULT with y = 50 gives (0, 0). Height follows
    // width in the same way.
    w->y = x == CW_USEDEFAULT ? 0 : y;
    w->width = width == CW_USEDEFAULT ? 0 : std::max(0, width);
    w->height = width == CW_USEDEFAULT ? 0 : std::max(0, height);
    if (w->x || w->y || w->width || w->height) h.SetOuterGeometry(w->hostId, w->x, w->y, w->width, w->height);
    if (style & WS_VISIBLE) ShowWindow(w, SW_SHOW);
    return w;
}

BOOL DestroyWindow(HWND window) {
    WindowRecord* w = FindWindow(window);
    if (!w || w->destroying) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Set before the procedure runs, so a nested DestroyWindow on this window fails instead of
    // recursing.
    w->destroying = true;
    host::Host& h = host::Current();
    // Hidden first, then told, then gone, as the original platform does it.
    if (w->style & WS_VISIBLE) h.Show(w->hostId, false);
    w->style &= ~WS_VISIBLE;
    if (w->procedure) w->procedure(window, WM_DESTROY, 0, 0);
    h.DestroyWindow(w->hostId);
    // Done after the procedure has run, so messages queued for the window meanwhile go too. A quit
    // message posted there has a null window and stays.
    win32::DropQueuedMessages(window);
    auto& all = win32::windows;
    // Searched for afresh, because the procedure may have created or destroyed other windows and
    // shifted the positions.
    all.erase(std::remove_if(all.begin(), all.end(), [&](const auto& p) { return p.get() == w; }), all.end());
    return TRUE;
}

BOOL ShowWindow(HWND window, int command) {
    WindowRecord* w = FindWindow(window);
    if (!w) return FALSE;
    // The return value is the earlier visibility, not success; an unknown handle gives FALSE as
    // well.
    BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    bool visible = command != SW_HIDE;
    if (visible) {
        w->style |= WS_VISIBLE;
    } else {
        w->style &= ~WS_VISIBLE;
    }
    host::Current().Show(w->hostId, visible);
    return wasVisible;
}

// Nothing is painted through the window procedure: frames are presented directly.
BOOL UpdateWindow(HWND window) { return FindWindow(window) ? TRUE : FALSE; }

LONG SetWindowLongA(HWND window, int index, LONG value) {
    WindowRecord* w = FindWindow(window);
    if (!w || index != GWL_STYLE) {
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    DWORD previous = w->style;
    DWORD style = DWORD(value);
    host::Host& h = host::Current();
    // The host hears only of a change between its two styles; other bits are just recorded, apart
    // from WS_VISIBLE below.
    if (win32::HostStyle(style) != win32::HostStyle(previous)) h.SetStyle(w->hostId, win32::HostStyle(style));
    w->style = style;
    if ((style & WS_VISIBLE) != (previous & WS_VISIBLE)) h.Show(w->hostId, (style & WS_VISIBLE) != 0);
    return LONG(previous);
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
    WindowRecord* w = FindWindow(window);
    if (!w) return FALSE;
    w->x = x;
    w->y = y;
    w->width = std::max(0, width);
    w->height = std::max(0, height);
    host::Current().SetOuterGeometry(w->hostId, w->x, w->y, w->width, w->height);
    return TRUE;
}

BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags) {
    // Every top-level window is at the top already: the insert-after handle changes nothing.
    WindowRecord* w = FindWindow(window);
    if (!w) return FALSE;
    if (!(flags & SWP_NOMOVE)) {
        w->x = x;
        w->y = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        w->width = std::max(0, width);
        w->height = std::max(0, height);
    }
    // The host takes the whole rectangle, so parts held by the flags come from the record: a 640
    // by 480 window moved to (10, 20) with SWP_NOSIZE sends 10, 20, 640, 480.
    host::Current().SetOuterGeometry(w->hostId, w->x, w->y, w->width, w->height);
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    WindowRecord* w = FindWindow(window);
    if (!w || !rect) return FALSE;
    int width = 0, height = 0;
    // Asked of the host, since the record holds only the outer size.
    host::Current().GetClientSize(w->hostId, width, height);
    *rect = {0, 0, width, height};
    return TRUE;
}
