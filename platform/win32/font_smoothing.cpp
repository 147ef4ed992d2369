// The process's font-smoothing setting; the desktop's own setting is never touched.
#include "platform/win32/window.h"

namespace {
bool smoothing = false;
}

bool win32::FontSmoothing() { return smoothing; }
void win32::SetFontSmoothing(bool on) { smoothing = on; }
