// What other families need to know of a window handle.
#pragma once

#include "platform/host/host.h"
#include "platform/win32/base.h"

namespace win32 {

// The host window behind a top-level window handle; host::kNoWindow for any other handle.
host::WindowId HostWindowOf(HWND window);

// Font smoothing as switched by SystemParametersInfoA: a setting of this process only.
bool FontSmoothing();
void SetFontSmoothing(bool on);

}  // namespace win32
