// The records behind the user layer's handles: windows, classes, menus and icons.
#pragma once

#include <memory>
#include <string>

#include "platform/host/host.h"
#include "platform/win32/user/user.h"

namespace win32 {

struct WindowRecord : HWND__ {
    host::WindowId hostId = host::kNoWindow;
    WNDPROC procedure = nullptr;
    DWORD style = 0;
    HMENU menu = nullptr;
    int x = 0, y = 0, width = 0, height = 0;  // outer rectangle as last placed
    bool enabled = true;
    bool destroying = false;
};

struct MenuRecord : HMENU__ {
    host::Menu menu;
};

struct IconRecord : HICON__ {
    host::Icon icon;  // empty for the stock cursor
};

// The live window behind a handle, or null for a handle that is no (longer a) window of
// this layer. Never dereferences the handle itself.
WindowRecord* FindWindow(HWND window);
WindowRecord* FindHostWindow(host::WindowId id);

// The queue side of DestroyWindow: drops what is still queued for the window.
void DropQueuedMessages(HWND window);
void ResetQueue();

}  // namespace win32
