// What other families need to know of windows and the message queue.
#pragma once

#include "platform/host/host.h"
#include "platform/win32/base.h"

namespace win32 {

// The host window behind a top-level window handle; host::kNoWindow for any other handle.
host::WindowId HostWindowOf(HWND window);

// True while a WM_QUIT waits in the queue; its exit code in *exitCode when given.
bool QuitPending(int* exitCode = nullptr);

// Destroys every window, the newest first, each through its own WM_DESTROY: how the
// layer ends the game when the process is asked to end.
void DestroyAllWindows();

// Forgets every window, window class and queued message without sending anything: a
// fresh start for a new host (tests, the simulator).
void ResetWindows();

// Told by the render context each time it shows a frame: an idle message loop plans its
// waits from when frames come.
void FrameShown();

// Provided by the dialog manager: true when window is a dialog or one of its controls,
// in which case the change is applied and *previous holds whether it was disabled.
// EnableWindow asks it first; only code that calls EnableWindow links it.
bool EnableDialogWindow(HWND window, BOOL enable, BOOL* previous);

}  // namespace win32
