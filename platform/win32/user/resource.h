// The program's own resources as the user layer finds them: menus and icons by name, dialog
// templates by number.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/base.h"

// Template style bits, as the original platform's dialog manager reads them.
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD DS_SETFONT = 0x00000040;
constexpr DWORD DS_MODALFRAME = 0x00000080;
constexpr DWORD DS_CENTER = 0x00000800;
constexpr DWORD SS_LEFT = 0x00000000;
constexpr DWORD SS_SUNKEN = 0x00001000;
constexpr DWORD BS_PUSHBUTTON = 0x00000000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x00000001;
constexpr DWORD BS_GROUPBOX = 0x00000007;
constexpr DWORD BS_TYPEMASK = 0x0000000F;

namespace win32 {

struct MenuItemResource {
    UINT command;
    const char* text;  // UTF-8
};
struct MenuResource {
    const char* name;
    const char* popupTitle;  // UTF-8
    const MenuItemResource* items;
    std::size_t itemCount;
};

// A picture of 16 colours: one hexadecimal digit a pixel, rows top-down.
struct IconResource {
    const char* name;
    int width, height;
    const std::uint32_t* palette;  // 0xRRGGBB, 16 entries
    const char* const* rows;
};

// A dialog template: window styles, size in dialog units, caption, font and controls in
// creation order. Texts are code page 932.
enum class ControlClass { Button, Static };
struct DialogItemTemplate {
    ControlClass windowClass;
    DWORD style;
    int id;            // -1 for none
    const char* text;  // code page 932
    int x, y, cx, cy;  // dialog units
};
struct DialogTemplate {
    int resourceId;
    WORD language;
    DWORD style;
    int x, y, cx, cy;     // dialog units
    const char* caption;  // code page 932
    int pointSize;
    const char* faceName;  // code page 932
    const DialogItemTemplate* items;
    int itemCount;
};

// Named lookups, case-insensitive as on the original platform; null when absent.
const MenuResource* FindMenuResource(LPCSTR name);
const IconResource* FindIconResource(LPCSTR name);
// The dialog template of a resource number; null when absent.
const DialogTemplate* FindDialogResource(int resourceId);

}  // namespace win32

// The tables themselves, defined with the program's resources.
namespace res {
extern const win32::MenuResource kMenus[];
extern const std::size_t kMenuCount;
extern const win32::IconResource kIcons[];
extern const std::size_t kIconCount;
extern const win32::DialogTemplate kDialogs[];
extern const std::size_t kDialogCount;
}  // namespace res
