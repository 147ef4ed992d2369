// Modal dialogs from the program's templates: DialogBoxParamA builds the dialog and its
// controls, sends WM_INITDIALOG before anything is shown, and lets the host run it until
// EndDialog; a pressed button reaches the procedure as WM_COMMAND.
#include "platform/win32/user/dialog.h"

#include <memory>
#include <vector>

#include "platform/dmusic/dmusic.h"
#include "platform/host/host.h"
#include "platform/win32/user/resource.h"
#include "platform/win32/user/user.h"
#include "platform/win32/user/window.h"
#include "platform/win32/kernel/code_page.h"

namespace {

// Ties a program's dialog procedure to the host through one shared model: calls on a dialog or
// control change that model, and the host runs the dialog from the same object. Handles are the
// addresses of records found through the list of running dialogs, so they resolve only while
// DialogBoxParamA has the dialog on that list. A command travels from the host through the model's
// onCommand to the procedure. EndDialog only marks the dialog, and the stored result is returned
// once the host's run is over.
struct DialogRecord;

struct ItemRecord : HWND__ {
    DialogRecord* dialog = nullptr;
    // An index rather than a pointer, because the controls vector may move its elements as it
    // grows.
    std::size_t index = 0;  // in the model's controls
    int id = -1;
};

struct DialogRecord : HWND__ {
    host::DialogModel model;
    DLGPROC procedure = nullptr;
    // Held by pointer so that each record's address, which is the control's handle, stays fixed
    // while the vector grows.
    std::vector<std::unique_ptr<ItemRecord>> items;
    INT_PTR result = 0;
    bool ended = false;
    bool enabled = true;
};

// Dialogs currently running, innermost last.
std::vector<DialogRecord*> running;

// Compares addresses without reading through the handle, so null or the handle of a finished
// dialog simply gives null.
DialogRecord* DialogOf(HWND window) {
    for (DialogRecord* d : running)
        if (d == window) return d;
    return nullptr;
}

ItemRecord* ItemOf(HWND window) {
    for (DialogRecord* d : running)
        for (auto& item : d->items)
            if (item.get() == window) return item.get();
    return nullptr;
}

std::string Utf8FromCp932(const char* text) { return text ? win32::Cp932ToUtf8(text) : std::string(); }

host::DialogControl::Kind KindOf(const win32::DialogItemTemplate& item) {
    using Kind = host::DialogControl::Kind;
    // Any class other than Static is treated as a button, and button types not listed below become
    // plain push buttons.
    if (item.windowClass == win32::ControlClass::Static) return (item.style & SS_SUNKEN) ? Kind::ValueField : Kind::Label;
    switch (item.style & BS_TYPEMASK) {
    case BS_GROUPBOX:
        return Kind::GroupBox;
    case BS_DEFPUSHBUTTON:
        return Kind::DefaultPushButton;
    default:
        return Kind::PushButton;
    }
}

}  // namespace

// Works bytewise on UTF-8, where '&' never occurs inside a longer character. "A&&B" gives "A&B",
// "&Yes" gives "Yes", and a lone '&' at the end is dropped.
std::string win32::WithoutMnemonics(const std::string& text) {
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            shown += text[i];
        } else if (i + 1 < text.size()) {
            shown += text[++i];  // "&&" shows "&"; "&x" shows "x", underlined there
        }
    }
    return shown;
}

// False means the handle is neither a running dialog nor one of its controls; previous is then
// left untouched. Otherwise previous receives TRUE if the window was disabled before.
bool win32::EnableDialogWindow(HWND window, BOOL enable, BOOL* previous) {
    BOOL wasDisabled = FALSE;
    if (ItemRecord* item = ItemOf(window)) {
        host::DialogControl& control = item->dialog->model.controls[item->index];
        wasDisabled = !control.enabled;
        control.enabled = enable != FALSE;
    } else if (DialogRecord* dialog = DialogOf(window)) {
        wasDisabled = !dialog->enabled;
        dialog->enabled = enable != FALSE;
    } else {
        return false;
    }
    if (previous) *previous = wasDisabled;
    return true;
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure, LPARAM param) {
    (void)instance;  // every template is the program's own
    if (!procedure || !IS_INTRESOURCE(templateName)) return -1;
    const win32::DialogTemplate* source = win32::FindDialogResource(int(reinterpret_cast<std::uintptr_t>(templateName)));
    if (!source) return -1;

    win32::DialogFont font = win32::ResolveDialogFont(source->faceName, source->pointSize);
    // Labels keep their whole text: their widths were chosen for another face.
    std::vector<win32::FixedText> labels;
    for (int i = 0; i < source->itemCount; ++i) {
        const win32::DialogItemTemplate& item = source->items[i];
        if (KindOf(item) == host::DialogControl::Kind::Label)
            labels.push_back({win32::WithoutMnemonics(Utf8FromCp932(item.text)), item.cx});
    }
    // Must be settled before the conversions below, so that positions and widths all scale alike:
    // 50 units are 75 pixels at base 6 and 88 at base 7.
    font.baseX = win32::FittingBaseX(font, labels);
    auto dialog = std::make_unique<DialogRecord>();
    dialog->procedure = procedure;
    host::DialogModel& model = dialog->model;
    model.title = Utf8FromCp932(source->caption);
    model.width = win32::DialogUnitsToPixelsX(source->cx, font.baseX);
    model.height = win32::DialogUnitsToPixelsY(source->cy, font.baseY);
    model.fontFamily = font.family;
    model.fontPixelSize = font.pixelSize;
    for (int i = 0; i < source->itemCount; ++i) {
        const win32::DialogItemTemplate& item = source->items[i];
        host::DialogControl control;
        control.kind = KindOf(item);
        control.id = item.id;
        control.text = win32::WithoutMnemonics(Utf8FromCp932(item.text));
        control.x = win32::DialogUnitsToPixelsX(item.x, font.baseX);
        control.y = win32::DialogUnitsToPixelsY(item.y, font.baseY);
        control.width = win32::DialogUnitsToPixelsX(item.cx, font.baseX);
        control.height = win32::DialogUnitsToPixelsY(item.cy, font.baseY);
        control.enabled = !(item.style & WS_DISABLED);
        model.controls.push_back(control);
        auto record = std::make_unique<ItemRecord>();
        record->dialog = dialog.get();
        // Control and record are added in pairs, so both share the template item's index.
        record->index = model.controls.size() - 1;
        record->id = item.id;
        dialog->items.push_back(std::move(record));
    }

    host::Current().PrepareDialog(model);
    win32::PrepareClasses();
    DialogRecord* d = dialog.get();
    // Listed before WM_INITDIALOG, or the procedure's own GetDlgItem, SetDlgItemTextA and
    // EndDialog calls would not find the dialog.
    running.push_back(d);
    // The first tab stop is the control offered the focus.
    HWND focus = nullptr;
    for (std::size_t i = 0; i < d->items.size() && !focus; ++i)
        if (source->items[i].style & WS_TABSTOP) focus = d->items[i].get();
    procedure(d, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param);

    // A procedure that calls EndDialog during WM_INITDIALOG ends the dialog without it ever being
    // run.
    if (!d->ended && !host::EndRequested()) {
        model.onCommand = [d](int id) {
            HWND control = nullptr;
            for (auto& item : d->items)
                if (item->id == id) {
                    control = item.get();
                    break;
                }
            // A disabled control's command is dropped, while an id without a control still reaches
            // the procedure, with a null handle.
            if (control && !d->model.controls[static_cast<ItemRecord*>(control)->index].enabled) return;
            d->procedure(d, WM_COMMAND, WPARAM(WORD(id)), reinterpret_cast<LPARAM>(control));
        };
        host::Current().RunDialog(win32::HostWindowOf(owner), model);
        // The callback holds a bare pointer to the record, so it does not outlast the run.
        model.onCommand = nullptr;
    }
    // Asked to end, the dialog is cancelled as its Escape key would.
    if (!d->ended && host::EndRequested())
        d->procedure(d, WM_COMMAND, WPARAM(IDCANCEL), reinterpret_cast<LPARAM>(GetDlgItem(d, IDCANCEL)));
    // Dialogs opened by the procedure finish inside its calls, so the last entry is this one
    // again.
    running.pop_back();
    // A host that gave the dialog back without its end (a headless script that pressed
    // nothing) leaves the call failed.
    return d->ended ? d->result : -1;
}

// Returns to the procedure at once; a second call replaces the first result.
BOOL EndDialog(HWND window, INT_PTR result) {
    DialogRecord* dialog = DialogOf(window);
    if (!dialog) return FALSE;
    dialog->result = result;
    dialog->ended = true;
    dialog->model.ended = true;
    return TRUE;
}

HWND GetDlgItem(HWND window, int id) {
    DialogRecord* dialog = DialogOf(window);
    if (!dialog) return nullptr;
    // When several controls share an id, only the first in template order is reachable.
    for (auto& item : dialog->items)
        if (item->id == id) return item.get();
    return nullptr;
}

BOOL SetDlgItemTextA(HWND window, int id, LPCSTR text) {
    HWND control = GetDlgItem(window, id);
    if (!control) return FALSE;
    ItemRecord* item = static_cast<ItemRecord*>(control);
    // Null text empties the control.
    item->dialog->model.controls[item->index].text = win32::WithoutMnemonics(Utf8FromCp932(text));
    return TRUE;
}
