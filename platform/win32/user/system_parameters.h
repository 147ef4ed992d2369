// The process's system parameters as SystemParametersInfoA switches them.
#pragma once

namespace win32 {

// Font smoothing: a setting of this process only; the desktop's own is never touched.
bool FontSmoothing();
void SetFontSmoothing(bool on);

}  // namespace win32
