// Dialog 102, "Infomation": the start-up information dialog's template. Data.
#include <iterator>

#include "platform/win32/user/resource.h"
#include "platform/win32/user/user.h"

namespace {

// Builds one dialog template from compile-time constants: the shared styles go into the control
// list, the list and the font name into kInfoDialog, and that into kDialogs, where
// FindDialogResource searches by number. Captions have id -1, while the sunken fields start empty
// and carry ids through which their text can be set.
constexpr WORD kJapanese = 0x0411;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kLabel = kChild | WS_GROUP | SS_LEFT;
// SS_SUNKEN is the only difference from a label: 0x50020000 becomes 0x50021000.
constexpr DWORD kValue = kChild | WS_GROUP | SS_LEFT | SS_SUNKEN;
// The button type is a value in the low four bits, not a set of flags, so no second BS_ type may
// be combined with this one.
constexpr DWORD kGroupBox = kChild | BS_GROUPBOX;
// Leaves the type bits at zero; each button adds its own, giving 0x50010001 for OK.
constexpr DWORD kButton = kChild | WS_TABSTOP;

using win32::ControlClass;

// Creation order is not screen order, and nothing links a caption to its field but position:
// "Video Memory :" at y 107 goes with id 1005 at x 75, y 108. When moving a row, move both
// entries.
constexpr win32::DialogItemTemplate kInfoItems[] = {
    {ControlClass::Static, kLabel, -1, "DirectX Version :", 11, 47, 51, 8},
    {ControlClass::Static, kLabel, -1, "Display Driver :", 11, 59, 46, 8},
    {ControlClass::Static, kLabel, -1, "Driver Version :", 11, 71, 47, 8},
    {ControlClass::Static, kLabel, -1, "Driver File :", 11, 83, 35, 8},
    {ControlClass::Static, kLabel, -1, "System Memory :", 11, 119, 51, 8},
    {ControlClass::Static, kLabel, -1, "Video Memory :", 11, 107, 46, 8},
    {ControlClass::Static, kLabel, -1, "Now Display Mode :", 11, 132, 59, 8},
    {ControlClass::Static, kLabel, -1, "Direct3D Device :", 11, 96, 52, 8},
    {ControlClass::Static, kLabel, -1, "A8R8G8B8", 9, 180, 33, 8},
    {ControlClass::Static, kLabel, -1, "R5G6B5", 77, 180, 25, 8},
    {ControlClass::Static, kLabel, -1, "Monitor Frequency :", 11, 144, 59, 8},
    {ControlClass::Button, kGroupBox, -1, "Texture Format", 7, 170, 185, 34},
    {ControlClass::Button, kGroupBox, -1, "Infomation", 7, 13, 185, 152},
    {ControlClass::Static, kValue, 1000, "", 75, 59, 111, 9},
    {ControlClass::Static, kValue, 1002, "", 75, 83, 111, 9},
    {ControlClass::Static, kValue, 1003, "", 75, 71, 111, 9},
    {ControlClass::Static, kValue, 1004, "", 75, 96, 111, 9},
    {ControlClass::Static, kValue, 1005, "", 75, 108, 111, 9},
    {ControlClass::Static, kValue, 1001, "", 12, 190, 25, 9},
    {ControlClass::Static, kValue, 1008, "", 77, 190, 25, 9},
    {ControlClass::Static, kValue, 1013, "", 75, 132, 111, 9},
    {ControlClass::Static, kValue, 1014, "", 75, 144, 111, 9},
    {ControlClass::Static, kValue, 1015, "", 75, 120, 111, 9},
    {ControlClass::Static, kValue, 1016, "", 75, 47, 111, 9},
    {ControlClass::Button, kButton | BS_DEFPUSHBUTTON, IDOK, "OK", 80, 211, 54, 15},
    {ControlClass::Button, kButton | BS_PUSHBUTTON, IDCANCEL, "CANCEL", 138, 211, 54, 15},
    {ControlClass::Static, kLabel, -1, "R8G8B8", 46, 180, 25, 8},
    {ControlClass::Static, kValue, 1006, "", 45, 190, 25, 9},
    {ControlClass::Static, kLabel, -1, "A1R5G5B5", 106, 180, 33, 8},
    {ControlClass::Static, kValue, 1009, "", 109, 190, 25, 9},
    {ControlClass::Static, kLabel, -1, "A4R4G4B4", 140, 180, 33, 8},
    {ControlClass::Static, kValue, 1010, "", 144, 190, 25, 9},
    {ControlClass::Static, kLabel, -1, "CPU :", 11, 36, 18, 8},
    {ControlClass::Static, kValue, 1017, "", 75, 36, 111, 9},
    {ControlClass::Static, kLabel, -1, "OS :", 11, 25, 13, 8},
    {ControlClass::Static, kValue, 1018, "", 75, 24, 111, 9},
};

// "ＭＳ Ｐゴシック"
constexpr char kFace[] = "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E";

// Position is 0, 0 because DS_CENTER has the dialog centred. DS_SETFONT goes with the point size
// and face name given below. The size is 199 by 233 units, which leaves 7 units to the right of
// the group boxes, as on their left.
constexpr win32::DialogTemplate kInfoDialog = {
    102,  kJapanese, WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER | DS_SETFONT,
    0,    0,         199,
    233,  "Infomation", 9,
    kFace, kInfoItems, int(std::size(kInfoItems)),
};

}  // namespace

namespace res {
// The copy still points to the control list and font name above, which last as long as the
// program. The extern declaration in resource.h gives this const array external linkage.
const win32::DialogTemplate kDialogs[] = {kInfoDialog};
// Taken from the array, so the count follows when a template is added.
const std::size_t kDialogCount = std::size(kDialogs);
}  // namespace res
