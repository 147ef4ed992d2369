// Menus, icons, dialog templates and the stock cursor, found in the program's resources.
#include <map>
#include <strings.h>

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/resource.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_record.h"

namespace win32 {

// Looks up menus, icons and dialog templates in the static res tables and builds the handles the
// program holds for them. LoadMenuA and LoadIconA go through the lookups here, then keep one
// record per table entry in a map of their own, so loading a name again returns the same handle.
// SetMenu stores that handle in the window's record and passes the menu inside it to the host.
const MenuResource* FindMenuResource(LPCSTR name) {
    // A value below 0x10000 is a number packed into the pointer, which strcasecmp would read as an
    // address.
    if (!name || IS_INTRESOURCE(name)) return nullptr;  // the program names its resources
    for (std::size_t i = 0; i < res::kMenuCount; ++i)
        if (strcasecmp(res::kMenus[i].name, name) == 0) return &res::kMenus[i];
    return nullptr;
}

const IconResource* FindIconResource(LPCSTR name) {
    if (!name || IS_INTRESOURCE(name)) return nullptr;
    for (std::size_t i = 0; i < res::kIconCount; ++i)
        if (strcasecmp(res::kIcons[i].name, name) == 0) return &res::kIcons[i];
    return nullptr;
}

const DialogTemplate* FindDialogResource(int resourceId) {
    for (std::size_t i = 0; i < res::kDialogCount; ++i)
        if (res::kDialogs[i].resourceId == resourceId) return &res::kDialogs[i];
    return nullptr;
}

namespace {
// Anything but a hexadecimal digit counts as 0, so the result is always a valid index into 16
// palette entries.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}
}  // namespace

}  // namespace win32

// Resources are loaded once and live as long as the process, as shared resources do.
HMENU LoadMenuA(HINSTANCE, LPCSTR name) {
    static std::map<const win32::MenuResource*, win32::MenuRecord> loaded;
    const win32::MenuResource* r = win32::FindMenuResource(name);
    if (!r) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Keyed by table entry, so names differing only in case share a record. Map nodes never move,
    // so handles stay valid as later loads insert more.
    auto [it, fresh] = loaded.try_emplace(r);
    if (fresh) {
        it->second.menu.popupTitle = r->popupTitle;
        for (std::size_t i = 0; i < r->itemCount; ++i)
            it->second.menu.items.push_back({r->items[i].command, r->items[i].text});
    }
    return &it->second;
}

BOOL SetMenu(HWND window, HMENU menu) {
    win32::WindowRecord* w = win32::FindWindow(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    w->menu = menu;
    // The cast needs a handle made by LoadMenuA; null stays null and reaches the host as no menu.
    auto* m = static_cast<win32::MenuRecord*>(menu);
    host::Current().SetMenu(w->hostId, m ? &m->menu : nullptr);
    return TRUE;
}

HICON LoadIconA(HINSTANCE, LPCSTR name) {
    static std::map<const win32::IconResource*, win32::IconRecord> loaded;
    const win32::IconResource* r = win32::FindIconResource(name);
    if (!r) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    auto [it, fresh] = loaded.try_emplace(r);
    if (fresh) {
        host::Icon& icon = it->second.icon;
        icon.width = r->width;
        icon.height = r->height;
        // Row by row, so pixel (x, y) lands at y * width + x. Digit 'A' picks palette[10], and
        // 0xFF000000 makes it opaque. Each row needs at least width characters.
        for (int y = 0; y < r->height; ++y)
            for (int x = 0; x < r->width; ++x)
                icon.argb.push_back(0xFF000000u | r->palette[win32::HexDigit(r->rows[y][x])]);
    }
    return &it->second;
}

// Only the system's arrow exists; the host shows its own pointer.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    static win32::IconRecord arrow;
    // IDC_ARROW is a number in a pointer, so it is compared by value, not as text.
    if (instance || name != IDC_ARROW) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return &arrow;
}
