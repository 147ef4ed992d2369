// The program's own resources as the user layer finds them: menus and icons by name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/base.h"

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

// Named lookups, case-insensitive as on the original platform; null when absent.
const MenuResource* FindMenuResource(LPCSTR name);
const IconResource* FindIconResource(LPCSTR name);

}  // namespace win32

// The tables themselves, defined with the program's resources.
namespace res {
extern const win32::MenuResource kMenus[];
extern const std::size_t kMenuCount;
extern const win32::IconResource kIcons[];
extern const std::size_t kIconCount;
}  // namespace res
