// What other families need to know of a window handle.
#pragma once

#include <string>

#include "platform/host/host.h"
#include "platform/win32/base.h"

namespace win32 {

// The host window behind a top-level window handle; host::kNoWindow for any other handle.
host::WindowId HostWindowOf(HWND window);

// Font smoothing as switched by SystemParametersInfoA: a setting of this process only.
bool FontSmoothing();
void SetFontSmoothing(bool on);

// Code page 932 bytes as UTF-8; a byte that is no character becomes U+FFFD.
std::string Cp932ToUtf8(const char* text);
std::string Cp932ToUtf8(const char* text, std::size_t length);

// True while a WM_QUIT waits in the queue; its exit code in *exitCode when given.
bool QuitPending(int* exitCode = nullptr);

// Destroys every window, the newest first, each through its own WM_DESTROY: how the
// layer ends the game when the process is asked to end.
void DestroyAllWindows();

// Forgets every window, window class and queued message without sending anything: a
// fresh start for a new host (tests, the simulator).
void ResetWindows();

// Provided by the dialog manager: true when window is a dialog or one of its controls,
// in which case the change is applied and *previous holds whether it was disabled.
// EnableWindow asks it first; only code that calls EnableWindow links it.
bool EnableDialogWindow(HWND window, BOOL enable, BOOL* previous);

}  // namespace win32
