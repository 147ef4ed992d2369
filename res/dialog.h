// The program's dialog templates: window styles, size in dialog units, caption, font
// and controls in creation order. Texts are code page 932.
#pragma once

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

namespace res {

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

// The template of a dialog resource, or null.
const DialogTemplate* FindDialog(int resourceId);

}  // namespace res
