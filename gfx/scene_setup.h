// InitScene: the one-time set-up of everything the scene draws with and plays.
#pragma once

#include "platform/win32/base.h"

// 1 on success, 0 on failure (reported in a message box owned by the window).
int InitScene(HWND mainWindow);
